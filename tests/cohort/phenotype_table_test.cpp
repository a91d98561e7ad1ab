/*
 * Tests parse_phenotype_table, which reads an ID column and a status column from a TAB- or
 * comma-separated table into a phenotype_table of IDs with status 1, 0 or -1. The table may be in
 * UTF-8, with or without a BOM, or in code page 932. Every accepted spelling is compared against
 * one expected table, so all must yield the same four IDs and statuses. A refusal carries an
 * import_fault and the file. Some cases also check the 1-based line blamed, and the status and
 * column cases check a |-separated detail.
 */
#include "cohort/phenotype_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "records/faults.h"
#include "sjis_text.h"

using namespace velmora;

namespace {

TEST(ParsePhenotypeTable, TabOrCommaUtf8OrCp932ColumnsByName) {
  struct table_case {
    const char* what;
    std::string bytes, id_column, status_column;
  };
  const phenotype_table expected = {{"患者1", 1}, {"P2", 0}, {"P3", -1}, {"P4", -1}};
  // The blank line is skipped, and both 9 and an empty cell read as unknown under the default
  // coding.
  const std::string tsv = "id\tstatus\n患者1\t1\nP2\t0\n\nP3\t9\nP4\t\n";
  // -9 and NA are also unknown. Columns are chosen by header name, or by 1-based number: 3 is name
  // and 2 is case.
  const std::string by_name = "age\tcase\tname\n40\t1\t患者1\n50\t0\tP2\n60\t-9\tP3\n70\tNA\tP4\n";
  // Blanks around cells and CR LF line ends are dropped, and a BOM is skipped. Header names match
  // regardless of case and surrounding spaces. A quoted cell may span lines, and a doubled quote
  // stands for one quote.
  const table_case cases[] = {
      {"TAB, default columns", tsv, "", ""},
      {"comma, CR LF, blanks", "id,status\r\n 患者1 , 1\r\nP2,0\r\nP3,NA\r\nP4,\r\n", "", ""},
      {"code page 932", sjis(tsv), "", ""},
      {"BOM", "\xEF\xBB\xBF" + tsv, "", ""},
      {"columns by name", by_name, "name", "case"},
      {"columns by number", by_name, "3", "2"},
      {"quoted as R writes it, names in another case",
       "\"\",\"Sample ID\",\" Status \"\n\"1\",\"患者1\",\"1\"\n\"2\",\"P2\",\"0\"\n\"3\",\"P3\",NA\n\"4\",\"P4\",\"\"\n",
       "sample id", "STATUS"},
      {"a note over two lines", "id,status,note\n患者1,1,\"two\nlines\"\nP2,0,\"a \"\"quote\"\"\"\nP3,9,\nP4,,\n", "", ""},
  };
  for (const table_case& c : cases)
    EXPECT_EQ(parse_phenotype_table(c.bytes, "t.tsv", c.id_column, c.status_column), expected) << c.what;
  // PLINK coding: 2 is affected, 1 unaffected, and 0 or NA unknown.
  EXPECT_EQ(parse_phenotype_table("id\tstatus\n患者1\t2\nP2\t1\nP3\t0\nP4\tNA\n", "t.tsv", "", "",
                                  status_coding::plink),
            expected);
  // Words for affected and unaffected match in any case, while 9 and NA stay unknown.
  EXPECT_EQ(parse_phenotype_table("id,group\n患者1,Case\nP2,CONTROL\nP3,9\nP4,NA\n", "t.csv", "", "",
                                  status_coding::ones_zeros, {"case", "control"}),
            expected);
  EXPECT_EQ(parse_phenotype_table("id,group\n患者1,TRUE\nP2,false\nP3,\nP4,-9\n", "t.csv", "", "",
                                  status_coding::ones_zeros, {"true", "false"}),
            expected);
}

// A status outside the coding is refused, never read as unknown: the values seen (at most five,
// each once) and the other coding when every value fits it.
TEST(ParsePhenotypeTable, StatusOutsideTheCodingIsRefusedWithItsValues) {
  struct coding_case {
    const char* what;
    std::string statuses;  // one a row
    status_coding coding;
    std::string detail;
    int line;
  };
  // detail is the coding given, then the other coding if every value fits it (else empty), then
  // the values outside the coding. line is the first such row, where row k sits on line k + 1.
  // Under PLINK coding 9 is refused, but it fits 1/0 coding, so "01" is offered.
  const coding_case cases[] = {
      {"PLINK's 2/1 read as 1/0", "2 1 2 -9", status_coding::ones_zeros, "01|plink|2", 2},
      {"words", "case control case", status_coding::ones_zeros, "01||case|control", 2},
      {"1/0 with 9 read as PLINK's", "1 0 9", status_coding::plink, "plink|01|9", 4},
      {"five values at most", "a b c d e f 1", status_coding::ones_zeros, "01||a|b|c|d|e", 2},
  };
  try {
    parse_phenotype_table("id,status\nP1,case\nP2,1\n", "t.csv", "", "", status_coding::ones_zeros, {"case", ""});
    ADD_FAILURE() << "a 1 beside the word for affected accepted";
  } catch (const import_error& e) {
    EXPECT_EQ(e.detail(), "words:case/||1");
    EXPECT_EQ(e.line(), 3);
  }
  for (const coding_case& c : cases) {
    std::string table = "id\tstatus\n";
    std::size_t row = 0;
    // Splits statuses at spaces into rows P1, P2 and so on, one value each.
    for (std::size_t at = 0; at < c.statuses.size();) {
      const std::size_t blank = std::min(c.statuses.find(' ', at), c.statuses.size());
      table += "P" + std::to_string(++row) + "\t" + c.statuses.substr(at, blank - at) + "\n";
      at = blank + 1;
    }
    try {
      parse_phenotype_table(table, "t.tsv", "", "", c.coding);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), import_fault::status_values) << c.what;
      EXPECT_EQ(e.detail(), c.detail) << c.what;
      EXPECT_EQ(e.line(), c.line) << c.what;
    }
  }
}

TEST(ParsePhenotypeTable, RefusesNamingTheLine) {
  struct refusal {
    const char* what;
    std::string bytes, id_column;
    import_fault fault;
    int line;
  };
  const refusal cases[] = {
      {"empty", "", "", import_fault::malformed, 0},
      {"one column", "id\nP1\n", "", import_fault::missing_column, 1},
      {"unknown column", "id\tstatus\nP1\t1\n", "sample", import_fault::missing_column, 1},
      {"UTF-16", std::string("\xFF\xFEi\0d\0", 6), "", import_fault::malformed, 0},
      {"quote never closed", "id,status\nP1,1\n\"P2,0\nP3,1\n", "", import_fault::malformed, 3},
      {"column number beyond the header", "id\tstatus\nP1\t1\n", "3", import_fault::missing_column, 1},
      {"short row", "id\tstatus\nP1\t1\nP2\n", "", import_fault::malformed, 3},
      {"empty ID", "id\tstatus\n \t1\n", "", import_fault::malformed, 2},
      {"duplicate ID", "id\tstatus\nP1\t1\n\nP1\t0\n", "", import_fault::duplicate_table_id, 4},
  };
  for (const refusal& c : cases) {
    try {
      parse_phenotype_table(c.bytes, "t.tsv", c.id_column, "");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what;
      EXPECT_EQ(e.line(), c.line) << c.what;
      EXPECT_EQ(e.file(), "t.tsv") << c.what;
    }
  }
}

// A column not found is named with the header's columns, so a ;-separated table shows as one.
TEST(ParsePhenotypeTable, MissingColumnListsTheHeader) {
  struct column_case {
    const char* what;
    std::string bytes, status_column, detail;
  };
  // detail is the column asked for, or "column 2" for the default status column, then the header's
  // cells, trimmed and joined by ", ". The ;-separated header stays one cell and is shown whole.
  const column_case cases[] = {
      {"by name", "ID\t Status \nP1\t1\n", "affected", "affected|ID, Status"},
      {"semicolons", "id;status\nP1;1\n", "", "column 2|id;status"},
  };
  for (const column_case& c : cases) {
    try {
      parse_phenotype_table(c.bytes, "t.csv", "", c.status_column);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), import_fault::missing_column) << c.what;
      EXPECT_EQ(e.detail(), c.detail) << c.what;
    }
  }
}

}  // namespace
