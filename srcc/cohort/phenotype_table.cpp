#include "cohort/phenotype_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "records/faults.h"
#include "text/table_text.h"

namespace velmora {

namespace {

std::size_t column_of(const std::vector<std::string_view>& header, const std::string& name,
                      std::size_t fallback, const std::string& file) {
  if (name.empty()) {
    if (fallback >= header.size())
      throw import_error(import_fault::missing_column, file, "column " + std::to_string(fallback + 1), 1);
    return fallback;
  }
  for (std::size_t c = 0; c < header.size(); ++c)
    if (trim_blanks(header[c]) == name) return c;
  throw import_error(import_fault::missing_column, file, name, 1);
}

int status_of(std::string_view cell) { return cell == "1" ? 1 : cell == "0" ? 0 : -1; }

}  // namespace

phenotype_table parse_phenotype_table(std::string_view bytes, const std::string& file,
                                      const std::string& id_column, const std::string& status_column) {
  const auto lines = table_lines(bytes);
  if (lines.empty()) throw import_error(import_fault::malformed, file, "the table has no header line");
  const char delimiter = lines[0].second.find('\t') != std::string::npos ? '\t' : ',';
  const auto header = split_fields(lines[0].second, delimiter);
  const std::size_t id = column_of(header, id_column, 0, file);
  const std::size_t status = column_of(header, status_column, 1, file);
  const std::size_t needed = std::max(id, status) + 1;
  phenotype_table table;
  for (auto line = std::next(lines.begin()); line != lines.end(); ++line) {
    const auto fields = split_fields(line->second, delimiter);
    if (fields.size() < needed)
      throw import_error(import_fault::malformed, file,
                         std::to_string(fields.size()) + " fields, " + std::to_string(needed) + " needed",
                         line->first);
    const std::string sample(trim_blanks(fields[id]));
    if (sample.empty()) throw import_error(import_fault::malformed, file, "the sample ID is empty", line->first);
    if (!table.emplace(sample, status_of(trim_blanks(fields[status]))).second)
      throw import_error(import_fault::duplicate_table_id, file, {}, line->first, {}, sample);
  }
  return table;
}

phenotype_table read_phenotype_table(const std::string& path, const std::string& id_column,
                                     const std::string& status_column) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw import_error(import_fault::cannot_open, path, std::strerror(errno));
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw import_error(import_fault::cannot_open, path, std::strerror(errno));
  return parse_phenotype_table(bytes, path, id_column, status_column);
}

}  // namespace velmora
