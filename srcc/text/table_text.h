// Tables that users write by hand or export from a spreadsheet (a sample sheet, a phenotype
// table): UTF-8 or code page 932, found out from the bytes, cut into numbered lines and fields.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The lines of a table text as UTF-8: UTF-8 when the bytes are valid UTF-8 (a leading BOM
// skipped), else read as code page 932. Lines end with LF, a CR before it dropped; empty lines
// are left out. Each line comes with its 1-based number.
std::vector<std::pair<int, std::string>> table_lines(std::string_view bytes);

// A table as spreadsheets write it: rows of fields, each row with the number of its first line.
struct table_row {
  int line = 0;
  std::vector<std::string> fields;  // UTF-8, quotes taken off
};
struct table_rows {
  std::vector<table_row> rows;
  int open_quote_line = 0;  // the line of a quote never closed (the rest of the text became its field); 0 none
};

// The rows of a table text (UTF-8 or code page 932 as table_lines reads it), fields cut at
// `delimiter` with RFC 4180 quoting: a field that starts with a double quote (blanks before it
// dropped) runs to the next lone quote, "" inside it stands for one quote, and a line feed or
// delimiter inside it belongs to the field. A CR before a line end is dropped; empty lines are
// left out.
table_rows read_table_rows(std::string_view bytes, char delimiter);

// TAB when the table's first line holds one, else a comma.
char table_delimiter(std::string_view bytes);

// True for a UTF-16 text (a byte order mark, or NUL bytes among the first): spreadsheets save
// "Unicode text" so, which no table reader here takes.
bool is_utf16(std::string_view bytes);

// The fields of one line cut at every `delimiter` (two in a row give an empty field).
std::vector<std::string_view> split_fields(std::string_view line, char delimiter);

// `text` without the blanks (spaces) around it.
std::string_view trim_blanks(std::string_view text);

}  // namespace velmora
