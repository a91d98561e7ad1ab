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

// The fields of one line cut at every `delimiter` (two in a row give an empty field).
std::vector<std::string_view> split_fields(std::string_view line, char delimiter);

// `text` without the blanks (spaces) around it.
std::string_view trim_blanks(std::string_view text);

}  // namespace velmora
