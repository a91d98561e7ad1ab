// Whole files of the command line: inputs (sample sheets, shard tables) read as bytes, tables
// written.
#pragma once

#include <string>

// Throws input_error(cannot_open) naming `path` when it is a folder, missing or unreadable.
std::string read_input_bytes(const std::string& path);

// Writes `table` to `out` atomically, or to standard output when `out` is empty. Throws
// output_error.
void write_table(const std::string& out, const std::string& table);
