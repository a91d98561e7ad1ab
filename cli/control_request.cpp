#include "control_request.h"

#include <iostream>
#include <vector>

#include "input/control_table.h"
#include "messages.h"
#include "text/cp932.h"

namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// A name from the control table: relative names are taken from the control file's folder.
std::string table_path(const std::string& control_file, const std::string& cp932_name) {
  const std::string name = cp932_to_utf8(cp932_name);
  if (name.empty() || name.front() == '/') return name;
  return folder_of(control_file) + name;
}

}  // namespace

std::optional<risk_request> request_from_control(const std::string& control_file,
                                                 const std::string& phenotype) {
  in_file table;
  read_control(table, control_file);
  const std::string wanted = utf8_to_cp932(phenotype);
  for (std::size_t i = 0; i < table.phenotype_name.size(); ++i) {
    if (table.phenotype_name[i] != wanted) continue;
    risk_request request;
    request.data_file = table_path(control_file, table.data_file[i]);
    request.estimates_file = table_path(control_file, table.output_file[i]);
    return request;
  }
  std::vector<std::string> known;
  for (const std::string& name : table.phenotype_name) known.push_back(cp932_to_utf8(name));
  std::cerr << unknown_phenotype(phenotype, control_file, known);
  return std::nullopt;
}
