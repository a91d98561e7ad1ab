/*
 * Turns phenotype names into requests by reading the control table. Both public functions go
 * through find_requests; only requests_from_control lets "all" stand for the whole table. Names
 * are compared in CP932, as the table stores them. The data and estimates paths are resolved
 * against the control file's folder.
 */
#include "control_request.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <vector>

#include "input/control_table.h"
#include "messages.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

std::string folder_of(const std::string& path) {
  // Keeps the trailing slash: "cfg/control.txt" gives "cfg/", and a bare "control.txt" gives "",
  // which leaves table names relative to the working directory.
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// A name from the control table: relative names are taken from the control file's folder.
std::string table_path(const std::string& control_file, const std::string& cp932_name) {
  const std::string name = cp932_to_utf8(cp932_name);
  // Empty and absolute names are returned unchanged.
  if (name.empty() || name.front() == '/') return name;
  return folder_of(control_file) + name;
}

std::optional<std::vector<phenotype_request>> find_requests(const std::string& control_file,
                                                            const std::vector<std::string>& names,
                                                            bool every_allowed) {
  in_file table;
  read_control(table, control_file);
  const auto request_of = [&](std::size_t i) {
    phenotype_request p;
    p.name = cp932_to_utf8(table.phenotype_name[i]);
    p.request.data_file = table_path(control_file, table.data_file[i]);
    p.request.estimates_file = table_path(control_file, table.output_file[i]);
    return p;
  };
  std::vector<phenotype_request> requests;
  // "all" is special only as the sole name; ["all", "x"] looks "all" up as an ordinary phenotype.
  if (every_allowed && names.size() == 1 && names[0] == every_phenotype) {
    for (std::size_t i = 0; i < table.phenotype_name.size(); ++i) requests.push_back(request_of(i));
    return requests;
  }
  std::set<std::string> taken;
  for (const std::string& name : names) {
    // A repeated name is skipped, so each phenotype appears once, in the order of its first
    // mention.
    if (!taken.insert(name).second) continue;
    const std::string wanted = utf8_to_cp932(name);
    const auto found = std::find(table.phenotype_name.begin(), table.phenotype_name.end(), wanted);
    if (found == table.phenotype_name.end()) {
      std::vector<std::string> known;
      for (const std::string& k : table.phenotype_name) known.push_back(cp932_to_utf8(k));
      // The first unknown name ends the lookup, and no request at all is returned.
      std::cerr << unknown_phenotype(name, control_file, known);
      return std::nullopt;
    }
    requests.push_back(request_of(static_cast<std::size_t>(found - table.phenotype_name.begin())));
  }
  return requests;
}

}  // namespace

std::optional<std::vector<phenotype_request>> requests_from_control(
    const std::string& control_file, const std::vector<std::string>& names) {
  return find_requests(control_file, names, true);
}

std::optional<risk_request> request_from_control(const std::string& control_file,
                                                 const std::string& phenotype) {
  std::optional<std::vector<phenotype_request>> requests =
      find_requests(control_file, {phenotype}, false);
  if (!requests) return std::nullopt;
  // A single name that was found yields exactly one request, so front() exists here.
  return std::move(requests->front().request);
}
