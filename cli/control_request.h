// The request of one phenotype of the control table, as `run` and `batch` take it from
// --control and --phenotype.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "risk/risk_calculation.h"

// The phenotype's data file and estimates file; relative names are taken from the control file's
// folder. `phenotype` is UTF-8. When the table has no such phenotype, says so on stderr with the
// table's phenotypes and returns nullopt (a usage error). Throws input_error from read_control.
std::optional<velmora::risk_request> request_from_control(const std::string& control_file,
                                                          const std::string& phenotype);

// The --phenotype name that stands for every phenotype of the table.
inline constexpr char every_phenotype[] = "all";

// One phenotype of the control table and its request.
struct phenotype_request {
  std::string name;  // UTF-8
  velmora::risk_request request;
};

// The requests of `names` (UTF-8; a name given twice counts once), or with the one name "all" of
// every phenotype of the table, in the table's order. An unknown name is treated as above.
std::optional<std::vector<phenotype_request>> requests_from_control(
    const std::string& control_file, const std::vector<std::string>& names);
