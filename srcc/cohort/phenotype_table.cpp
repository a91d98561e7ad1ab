/*
 * Parses a delimited phenotype table into a map from sample ID to status: 1 affected, 0
 * unaffected, -1 unknown. The ID and status columns are found by header name, 1-based number or
 * default position. Rows are checked for field count, empty or duplicate IDs and status values the
 * coding does not know; unknown values are gathered and reported together, with a hint when the
 * other coding would read every cell. read_phenotype_table only reads the bytes and hands them to
 * parse_phenotype_table.
 */
#include "cohort/phenotype_table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "records/faults.h"
#include "text/table_text.h"

namespace velmora {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  // The four-iterator form requires equal lengths; case is folded byte by byte, so only ASCII
  // letters match across case.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string header_names(const std::vector<std::string>& header) {
  std::string names;
  for (std::size_t c = 0; c < header.size(); ++c) names += (c ? ", " : "") + std::string(trim_blanks(header[c]));
  return names;
}

std::size_t column_of(const std::vector<std::string>& header, const std::string& name, std::size_t fallback,
                      const std::string& file) {
  // An empty name takes the fallback position: 0 for the ID, 1 for the status.
  if (name.empty()) {
    if (fallback >= header.size())
      throw import_error(import_fault::missing_column, file,
                         "column " + std::to_string(fallback + 1) + "|" + header_names(header), 1);
    return fallback;
  }
  for (std::size_t c = 0; c < header.size(); ++c)
    if (same_name(trim_blanks(header[c]), trim_blanks(name))) return c;
  // At most six digits, so stoul cannot overflow, and an empty name never reaches here; "2" gives
  // index 1.
  if (name.find_first_not_of("0123456789") == std::string::npos && name.size() <= 6) {
    const std::size_t number = std::stoul(name);
    if (number >= 1 && number <= header.size()) return number - 1;
  }
  throw import_error(import_fault::missing_column, file, name + "|" + header_names(header), 1);
}

// Kept apart from -1 so an unreadable cell is not taken as unknown.
constexpr int not_a_status = -2;

int status_of(std::string_view cell, status_coding coding, const status_words& words) {
  // These three mean unknown under any coding.
  if (cell.empty() || cell == "NA" || cell == "-9") return -1;
  // The plink coding reads 2 as affected, 1 as unaffected and 0 as unknown.
  if (coding == status_coding::plink) return cell == "2" ? 1 : cell == "1" ? 0 : cell == "0" ? -1 : not_a_status;
  // Given words replace "1" and "0" and are matched case-insensitively; "9" still means unknown.
  if (words.affected.empty() ? cell == "1" : same_name(cell, words.affected)) return 1;
  if (words.unaffected.empty() ? cell == "0" : same_name(cell, words.unaffected)) return 0;
  return cell == "9" ? -1 : not_a_status;
}

constexpr std::size_t values_shown = 5;

}  // namespace

std::string_view status_coding_name(status_coding coding) {
  return coding == status_coding::plink ? "plink" : "01";
}

phenotype_table parse_phenotype_table(std::string_view bytes, const std::string& file,
                                      const std::string& id_column, const std::string& status_column,
                                      status_coding coding, const status_words& words) {
  if (is_utf16(bytes)) throw import_error(import_fault::malformed, file, "UTF-16");
  const table_rows table_text = read_table_rows(bytes, table_delimiter(bytes));
  if (table_text.open_quote_line > 0)
    throw import_error(import_fault::malformed, file, "a quote (\") opened here is never closed",
                       table_text.open_quote_line);
  const std::vector<table_row>& rows = table_text.rows;
  if (rows.empty()) throw import_error(import_fault::malformed, file, "the table has no header line");
  const std::vector<std::string>& header = rows[0].fields;
  const std::size_t id = column_of(header, id_column, 0, file);
  const std::size_t status = column_of(header, status_column, 1, file);
  // With the ID in column 0 and the status in column 3, every row needs 4 fields.
  const std::size_t needed = std::max(id, status) + 1;
  // The other coding is tried on every cell so an error can suggest it.
  const status_coding other = coding == status_coding::plink ? status_coding::ones_zeros : status_coding::plink;
  phenotype_table table;
  std::vector<std::string> strange;  // distinct values the coding does not know, in order met
  int first_strange_line = 0;
  bool other_fits = true;
  for (auto row = std::next(rows.begin()); row != rows.end(); ++row) {
    const std::vector<std::string>& fields = row->fields;
    if (fields.size() < needed)
      throw import_error(import_fault::malformed, file,
                         std::to_string(fields.size()) + " fields, " + std::to_string(needed) + " needed",
                         row->line);
    const std::string sample(trim_blanks(fields[id]));
    if (sample.empty()) throw import_error(import_fault::malformed, file, "the sample ID is empty", row->line);
    const std::string_view cell = trim_blanks(fields[status]);
    const int value = status_of(cell, coding, words);
    // Tried without words, since words belong to the chosen coding only.
    other_fits = other_fits && status_of(cell, other, {}) != not_a_status;
    if (value == not_a_status) {
      if (strange.empty()) first_strange_line = row->line;
      // At most five distinct values are kept, but the line reported is always that of the first
      // unknown value.
      if (strange.size() < values_shown && std::find(strange.begin(), strange.end(), cell) == strange.end())
        strange.emplace_back(cell);
    }
    // A repeated ID is refused even when both rows give the same status.
    if (!table.emplace(sample, value).second)
      throw import_error(import_fault::duplicate_table_id, file, {}, row->line, {}, sample);
  }
  if (!strange.empty()) {
    const bool worded = !words.affected.empty() || !words.unaffected.empty();
    std::string detail = (worded ? "words:" + words.affected + "/" + words.unaffected
                                 : std::string(status_coding_name(coding))) +
                         "|" + std::string(other_fits && !worded ? status_coding_name(other) : "");
    for (const std::string& value : strange) detail += "|" + value;
    throw import_error(import_fault::status_values, file, detail, first_strange_line);
  }
  return table;
}

phenotype_table read_phenotype_table(const std::string& path, const std::string& id_column,
                                     const std::string& status_column, status_coding coding,
                                     const status_words& words) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw import_error(import_fault::cannot_open, path, std::strerror(errno));
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A read that fails after opening is reported the same way as a failed open.
  if (in.bad()) throw import_error(import_fault::cannot_open, path, std::strerror(errno));
  return parse_phenotype_table(bytes, path, id_column, status_column, coding, words);
}

}  // namespace velmora
