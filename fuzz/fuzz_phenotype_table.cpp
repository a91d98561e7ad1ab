// libFuzzer program of the phenotype_table entry point (entry_points.h).
#include "entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_phenotype_table(data, size);
}
