// libFuzzer program of the plink_fileset entry point (entry_points.h).
#include "entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_plink_fileset(data, size);
}
