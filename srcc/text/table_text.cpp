/*
 * Turns hand-written or spreadsheet tables into UTF-8 once through table_text, then
 * read_table_rows walks that text byte by byte with quote state to build numbered rows, while
 * table_lines only cuts it into numbered lines. split_fields and trim_blanks return views into the
 * caller's text, which must outlive them. table_delimiter and is_utf16 look at the raw bytes,
 * before any decoding.
 */
#include "text/table_text.h"

#include "text/cp932.h"

namespace velmora {

namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The table's text in UTF-8: a BOM skipped, code page 932 where the bytes are not UTF-8.
std::string table_text(std::string_view bytes) {
  if (bytes.starts_with(utf8_bom)) bytes.remove_prefix(utf8_bom.size());
  return is_valid_utf8(bytes) ? std::string(bytes) : cp932_to_utf8(bytes);
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_fields(std::string_view line, char delimiter) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = line.find(delimiter, start);
    // A delimiter as the last byte adds an empty field, and an empty line gives one empty field.
    fields.push_back(line.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) return fields;
    start = cut + 1;
  }
}

table_rows read_table_rows(std::string_view bytes, char delimiter) {
  const std::string text = table_text(bytes);
  table_rows table;
  table_row row{1, {}};
  std::string field;
  bool quoted = false, in_quotes = false;
  int line = 1;
  const auto end_field = [&] {
    row.fields.push_back(std::move(field));
    field.clear();
    quoted = false;
  };
  const auto end_row = [&] {
    end_field();
    // A row of one empty field is an empty line and is dropped; a line holding just a delimiter
    // has two fields and stays.
    if (row.fields.size() > 1 || !row.fields[0].empty()) table.rows.push_back(std::move(row));
    row = {line, {}};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool line_end_next = i + 1 == text.size() || text[i + 1] == '\n';
    if (in_quotes) {
      if (c != '"') {
        line += c == '\n';
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        in_quotes = false;
      }
    } else if (c == '"' && !quoted && trim_blanks(field).empty()) {
      field.clear();
      quoted = in_quotes = true;
    } else if (c == delimiter) {
      end_field();
    } else if (c == '\n') {
      ++line;
      end_row();
    } else if (c != '\r' || !line_end_next) {
      field += c;
    }
  }
  if (in_quotes) table.open_quote_line = row.line;
  end_row();
  return table;
}

char table_delimiter(std::string_view bytes) {
  const std::string_view first = bytes.substr(0, bytes.find('\n'));
  return first.find('\t') != std::string_view::npos ? '\t' : ',';
}

bool is_utf16(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  return bytes.substr(0, 64).find('\0') != std::string_view::npos;
}

std::vector<std::pair<int, std::string>> table_lines(std::string_view bytes) {
  const std::string text = table_text(bytes);
  std::vector<std::pair<int, std::string>> lines;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++number;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Empty lines still advance number, so the numbers kept stay physical; a final LF adds no line
    // because the loop stops at the end.
    if (!line.empty()) lines.emplace_back(number, std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace velmora
