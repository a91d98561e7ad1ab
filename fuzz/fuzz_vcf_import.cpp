// libFuzzer program of the vcf_import entry point (entry_points.h).
#include "entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_vcf_import(data, size);
}
