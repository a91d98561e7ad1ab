// What every fuzz target shares: the readers take files, so each input is written to one
// temporary file per process first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes to this process's input file and returns its path (the same on every call).
const std::string& fuzz_input_file(const std::uint8_t* data, std::size_t size);

// A folder of this process for files that the calculation writes (estimates, traces).
const std::string& fuzz_output_dir();
