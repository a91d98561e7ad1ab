// What every fuzz target shares: the readers take files, so each input is written to one
// temporary file per process first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes to this process's input file and returns its path (the same on every call).
const std::string& fuzz_input_file(const std::uint8_t* data, std::size_t size);

// Writes the bytes to `path` (aborts when the fuzzer's own set-up fails).
void write_fuzz_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// This process's prefix for a fileset of several files (PREFIX.bed, PREFIX.bim, ...).
const std::string& fuzz_fileset_prefix();

// A folder of this process for files that the calculation writes (estimates, traces).
const std::string& fuzz_output_dir();
