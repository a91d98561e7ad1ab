// The control table "control.txt": one entry per phenotype with its genotype data file and its
// estimates output file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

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

// The control table text `bytes` with the entry `name` TAB `data_file` TAB `output_file` (all
// cp932): it replaces the first entry of that name, keeping that line's end, or is added at the
// end (with the table's line end, LF or CR LF, a missing last line feed added first). Every other
// byte stays as it was.
std::string control_with_entry(std::string_view bytes, const std::string& name, const std::string& data_file,
                               const std::string& output_file);

}  // namespace velmora
