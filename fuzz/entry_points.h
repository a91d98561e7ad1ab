// What each fuzz target does with one input, shared by the libFuzzer programs and by the test that
// replays every input kept under tests/data/regressions/<target>/.
//
// Each entry point returns normally when the code under test gave a result or one of its typed
// errors; a broken property throws fuzz_property_broken, and anything else (another exception, a
// crash, a sanitizer report) escapes as it is. The result is libFuzzer's: -1 asks it not to keep
// the input (too large for the target), 0 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

struct fuzz_property_broken : std::logic_error {
  using std::logic_error::logic_error;
};

int fuzz_read_control(const std::uint8_t* data, std::size_t size);
int fuzz_read_dat(const std::uint8_t* data, std::size_t size);
int fuzz_set_dat(const std::uint8_t* data, std::size_t size);
// 8 bytes of keyed-in genotype (one code per half byte, locus 1 in the low half of byte 0), then
// the data file; files with more than 6 loci or 64 subjects are passed over.
int fuzz_calculation(const std::uint8_t* data, std::size_t size);
// A phenotype table (its default columns).
int fuzz_phenotype_table(const std::uint8_t* data, std::size_t size);
// A PLINK 1 fileset: two little-endian 16-bit lengths, then that many bytes of .fam, of .bim, and
// the rest as .bed; every site of chromosome 1 is asked for. Shorter inputs are passed over.
int fuzz_plink_fileset(const std::uint8_t* data, std::size_t size);
// A text VCF (or whatever htslib takes for one), read as an import reads every site of chromosome 1
// and as a batch reads the sites of some names and places.
int fuzz_vcf_import(const std::uint8_t* data, std::size_t size);
