// libFuzzer program of the read_dat entry point (entry_points.h).
#include "entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_read_dat(data, size);
}
