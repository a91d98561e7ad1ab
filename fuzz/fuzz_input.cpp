/*
 * Gives each fuzz process its own folder, under TMPDIR or /tmp and named by process ID. That
 * folder holds the one input file, the fileset prefix and the output folder. Each path is built
 * once in a function-local static and returned by reference, so each input overwrites the last.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::filesystem::path process_dir() {
  // Built on first use. create_directories throws std::filesystem::filesystem_error if the folder
  // cannot be made.
  static const std::filesystem::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::filesystem::path p = std::filesystem::path(tmp != nullptr && *tmp ? tmp : "/tmp") /
                              ("velmora-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return dir;
}

}  // namespace

const std::string& fuzz_input_file(const std::uint8_t* data, std::size_t size) {
  static const std::string path = (process_dir() / "input.txt").string();
  write_fuzz_file(path, data, size);
  return path;
}

void write_fuzz_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // Truncating means a shorter input leaves no bytes of the previous one behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Closing flushes the stream, so a failed write shows in its state.
  if (!out) std::abort();  // the fuzzer's own set-up failed, not the code under test
}

const std::string& fuzz_fileset_prefix() {
  static const std::string prefix = (process_dir() / "fileset").string();
  return prefix;
}

const std::string& fuzz_output_dir() {
  static const std::string dir = [] {
    std::filesystem::path p = process_dir() / "out";
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}
