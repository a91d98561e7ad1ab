/*
 * Checks read_table_rows, which splits a text into rows of fields on a given delimiter with
 * spreadsheet-style quoting, records the line each row starts on, and sets open_quote_line when a
 * quote is never closed. Also checks table_delimiter, which is decided by the first line alone,
 * and is_utf16, which reports true for an FF FE start or for interleaved zero bytes.
 */
#include "text/table_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sjis_text.h"

using namespace velmora;

namespace {

using rows = std::vector<std::vector<std::string>>;

// Drops the line numbers so the quoting cases compare fields only.
rows fields_of(const table_rows& table) {
  rows out;
  for (const table_row& row : table.rows) out.push_back(row.fields);
  return out;
}

// Quoting as spreadsheets and R's write.csv save a table; unquoted fields as before.
TEST(ReadTableRows, QuotedFieldsAsSpreadsheetsWriteThem) {
  struct rows_case {
    const char* what;
    std::string text;
    char delimiter;
    rows expected;
  };
  // An empty line gives no row, an unquoted quote stays literal, and blanks before an opening
  // quote are dropped.
  const rows_case cases[] = {
      {"plain TAB", "id\tstatus\nP1\t1\n", '\t', {{"id", "status"}, {"P1", "1"}}},
      {"quoted", "\"id\",\"status\"\n\"P1\",\"1\"\n", ',', {{"id", "status"}, {"P1", "1"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x\n", ',', {{"say \"hi\"", "x"}}},
      {"delimiter inside quotes", "\"a,b\",c\n", ',', {{"a,b", "c"}}},
      {"line feed inside quotes", "\"two\nlines\",x\ny,z\n", ',', {{"two\nlines", "x"}, {"y", "z"}}},
      {"CR LF, last line without LF", "a,\"b\"\r\nc,d", ',', {{"a", "b"}, {"c", "d"}}},
      {"CR inside quotes kept", "\"a\r\nb\",c\r\n", ',', {{"a\r\nb", "c"}}},
      {"blanks before a quote", "a, \"b\"\n", ',', {{"a", "b"}}},
      {"quote inside an unquoted field", "5\" disk,x\n", ',', {{"5\" disk", "x"}}},
      {"empty fields and lines", "a,,\n\n\"\",b\n", ',', {{"a", "", ""}, {"", "b"}}},
      {"code page 932", sjis("患者,1\n"), ',', {{"患者", "1"}}},
  };
  for (const rows_case& c : cases) {
    const table_rows table = read_table_rows(c.text, c.delimiter);
    EXPECT_EQ(fields_of(table), c.expected) << c.what;
    EXPECT_EQ(table.open_quote_line, 0) << c.what;
  }
}

TEST(ReadTableRows, RowsKeepTheLineTheyStartOn) {
  const table_rows table = read_table_rows("h\n\n\"a\nb\"\nc\n\"open\nrest\n", ',');
  std::vector<int> lines;
  for (const table_row& row : table.rows) lines.push_back(row.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 3, 5, 6}));
  EXPECT_EQ(table.open_quote_line, 6);
  EXPECT_EQ(table.rows.back().fields, (std::vector<std::string>{"open\nrest\n"}));
}

TEST(TableText, DelimiterAndUtf16) {
  // Each text mixes both delimiters, and the one on the first line wins.
  EXPECT_EQ(table_delimiter("id\tstatus\nP1,x\n"), '\t');
  EXPECT_EQ(table_delimiter("id,status\nP1\t1\n"), ',');
  EXPECT_TRUE(is_utf16("\xFF\xFEi\0d\0"));
  EXPECT_TRUE(is_utf16(std::string("i\0d\0\t\0", 6)));
  EXPECT_FALSE(is_utf16("id\tstatus\n"));
}

}  // namespace
