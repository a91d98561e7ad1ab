// Synthetic case/control cohorts in the genotype data file format: founder haplotypes with
// frequencies, subjects drawn in Hardy-Weinberg equilibrium, phenotypes drawn from the
// penetrance of the subject's target haplotype count under the chosen inheritance model.
// The same settings and seed give the same bytes on every platform and library version: the
// generator is std::mt19937_64 with its own uniform and integer draws.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr int cohort_max_loci = 16;
inline constexpr int cohort_max_line_bytes = 78;  // the readers take lines of at most 78 bytes

// A bad setting: the text says which and why (English, for the terminal).
class cohort_error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct cohort_founder {
  std::string pattern;  // '0'/'1' per locus, first locus first
  double frequency = 0.0;
};

struct cohort_settings {
  int loci = 7;
  int subjects = 300;
  int haplotypes = 0;                       // distinct founders drawn when `founders` is empty;
                                            // 0: 8, or all patterns when fewer are possible
  std::vector<cohort_founder> founders;     // given frequencies (normalised to sum 1)
  double unknown_rate = 0.0;                // chance that a code of a 2-allele locus is 3
  std::uint64_t seed = 1;
  std::string mode = "DOMINANT";            // DOMINANT, RECESSIVE or GENOTYPE
  std::string target;                       // '0'/'1'/'*' per locus; empty: second founder
  std::vector<int> mask;                    // 1-based loci shown as '*' in the target
  std::vector<double> penetrance;           // 2 values (3 for GENOTYPE); empty: defaults
  std::vector<std::string> allele_names;    // "C/T" per locus (cp932); empty: A/G
  std::vector<std::string> locus_names;     // per locus (cp932); empty: SNP1, SNP2, ...
  std::vector<int> one_allele_loci;         // 1-based loci that carry only their first allele
  std::string description = "synthetic cohort";  // cp932
  std::vector<std::string> comments;        // cp932, written as "# ..." lines at the top
};

struct cohort_subject {
  std::string name;
  int phenotype = 0;
  std::vector<int> codes;  // per locus: 0, 1, 2 or 3 (unknown)
};

struct cohort {
  std::vector<std::string> locus_names;
  std::vector<std::string> first_allele, second_allele;  // second empty at a one-allele locus
  std::vector<cohort_founder> founders;                   // as used, frequencies summing to 1
  std::vector<cohort_subject> subjects;
  std::string mode, target;
  std::string description;
  std::vector<std::string> comments;
};

// Founders as copies of `ancestors` random haplotypes, each locus of a copy flipped with
// probability `mutation_rate`; the i-th copy weighs weight_ratio^i times a factor in [0.5, 1.5)
// (copies that come out alike add up). A ratio near 1 gives many founders of similar weight, and
// with them subjects heterozygous at a realistic number of loci. Uses the standard library's
// distributions: the same numbers with the same library, not necessarily with another.
struct founder_drift {
  int ancestors = 3;
  int founders = 400;
  double mutation_rate = 0.04;
  double weight_ratio = 0.99;
};
std::vector<cohort_founder> drifted_founders(int loci, const founder_drift& drift, std::uint64_t seed);

// Reads a founder frequency table: one "pattern<TAB or blanks>weight" per line, '#' comments.
// Throws cohort_error naming the line on anything else.
std::vector<cohort_founder> parse_founder_table(const std::string& text);

// Draws a cohort. Throws cohort_error on inconsistent settings.
cohort generate_cohort(const cohort_settings& settings);

// The genotype data file text (LF line ends). Throws cohort_error if a line would exceed
// cohort_max_line_bytes.
std::string format_cohort(const cohort& c);
