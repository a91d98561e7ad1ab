// The request of one phenotype of the control table, as `run` and `batch` take it from
// --control and --phenotype.
#pragma once

#include <optional>
#include <string>

#include "risk/risk_calculation.h"

// The phenotype's data file and estimates file; relative names are taken from the control file's
// folder. `phenotype` is UTF-8. When the table has no such phenotype, says so on stderr with the
// table's phenotypes and returns nullopt (a usage error). Throws input_error from read_control.
std::optional<risk_request> request_from_control(const std::string& control_file,
                                                 const std::string& phenotype);
