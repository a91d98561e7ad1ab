/*
 * Reads whole input files as bytes, and writes result tables to a file atomically or to standard
 * output.
 */
#include "command_files.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "records/faults.h"
#include "text/text_file.h"

using namespace velmora;

std::string read_input_bytes(const std::string& path) {
  std::error_code ec;
  // The error_code overload keeps a failing status check from throwing; the open below then
  // reports it.
  if (std::filesystem::is_directory(path, ec))
    throw input_error(input_fault::cannot_open, path, 0, "a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw input_error(input_fault::cannot_open, path, 0, "missing or unreadable");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Only bad() counts as a read failure, so an empty file yields an empty string.
  if (in.bad()) throw input_error(input_fault::cannot_open, path, 0, "read error");
  return bytes.str();
}

void write_table(const std::string& out, const std::string& table) {
  if (out.empty()) {
    // Flushing before the check makes a failed write to standard output show up here.
    std::cout << table << std::flush;
    if (!std::cout) throw output_error("standard output", "write error");
  } else {
    write_file_atomically(out, table);
  }
}
