// The genotype choices per locus that the window lists when a phenotype is chosen, read from the
// head and locus lines of the genotype data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/data_file_lines.h"

namespace velmora {

inline constexpr char read_dat_trace_name[] = "ck_read_dat.txt";

// Reads the header and locus lines of `datafl`. Sets `nzaiout` to the number of loci L (0 first,
// so 0 when it throws) and `ndatout` to the number of subjects N. Returns L + 1 texts: [0] the
// locus count field as written in the header, [k] the choice string of locus k ("0:A/A\n1:A/G\n
// 2:G/G\n3:不明" in cp932, or "0:C/C" for a one-allele locus). Appends the "ck_read_dat.txt" trace
// text (LF line ends) to `trace` when given, also when it throws. Throws input_error on a missing
// file, more than 16 or fewer than 2 loci, a bad subject count, a locus line without an allele, a
// line over 78 bytes, a NUL byte, or a file ending early. N is never more than the file could hold
// (each subject line takes at least L + 3 bytes), so sizing the genotype records from it costs
// memory in proportion to the file, not to whatever its header claims.
std::vector<std::string> read_dat(const std::string& datafl, std::int32_t& nzaiout,
                                  std::int32_t& ndatout, std::string* trace = nullptr);

// The same from the file's image in memory.
std::vector<std::string> read_dat(const text_file_image& datafile, std::int32_t& nzaiout,
                                  std::int32_t& ndatout, std::string* trace = nullptr);

// The locus names of a genotype data file (field 1 of each locus line), in file order, cp932.
// Throws input_error as read_dat does.
std::vector<std::string> read_locus_names(const std::string& datafl);
std::vector<std::string> read_locus_names(const text_file_image& datafile);

// The same loci with their allele names (cp932) and the locus line's fourth field, where an
// import writes the site's place CHROM:POS ("" when the line has none).
struct data_file_locus {
  std::string name;
  locus_alleles alleles;
  std::string place;
};
std::vector<data_file_locus> read_loci(const std::string& datafl);
std::vector<data_file_locus> read_loci(const text_file_image& datafile);

// The genotype texts of a locus by code, cp932: "A/A", "A/G", "G/G" and 不明 (code 3) for two
// alleles, "C/C" alone for one.
std::vector<std::string> genotype_texts(const locus_alleles& alleles);

// The choices of a locus by code, each "code:genotype" as the window lists it ("1:A/G"); read_dat
// joins them with line feeds.
std::vector<std::string> choice_texts(const locus_alleles& alleles);

}  // namespace velmora
