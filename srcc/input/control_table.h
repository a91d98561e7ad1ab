// The control table "control.txt": one entry per phenotype with its genotype data file and its
// estimates output file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct in_file {
  std::int32_t count = 0;
  std::vector<std::string> phenotype_name;  // cp932, kept whole; no limit on the entries
  std::vector<std::string> data_file;
  std::vector<std::string> output_file;
};

inline constexpr char control_file_name[] = "control.txt";

// Fills `table` from the control file at `path` and returns the name list: every phenotype name
// followed by a line feed, in entry order ("" without entries). Lines that are not exactly three
// TAB-separated fields are skipped. Lines are read whole, the last one also without a line feed.
// Throws input_error(cannot_open) when the file cannot be read and input_error(binary_data) on a
// NUL byte; `table` is then left as it was.
std::string read_control(in_file& table, const std::string& path = control_file_name);
