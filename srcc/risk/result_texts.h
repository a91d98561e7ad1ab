// The result texts of a run (population text, risk text) and the estimates output file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "records/estimation_records.h"
#include "records/genotype_records.h"

namespace velmora {

// Allele names of the loci in locus order (first locus = highest bit); kept whole.
std::string sprint_haplotype(std::uint32_t haplo, const estimate_set& table,
                             const genotype_data& genotype);
// The same with "*" at loci whose bit is set in `mask`.
std::string sprint_haplotype_with_mask(std::uint32_t haplo, std::uint32_t mask,
                                       const estimate_set& table, const genotype_data& genotype);

// Each appends to *table.result. Return 0.
int print_haplotype_frequency(estimate_set& table, const genotype_data& genotype);
int print_penetrances(estimate_set& table, const genotype_data& genotype);
// Appends the risk text, sets subject_risk_ci and returns the onset probability.
double print_risk(estimate_set& table, const genotype_data& genotype, int number_of_combi,
                  std::span<const diplotype> combi, std::span<const diploclass> dclass,
                  std::span<const double> p_subj, std::span<const std::uint32_t> order);

// The whole estimates file as cp932 text with "\n" line ends (to_crlf before writing).
std::string out_file(const genotype_data& g_Data, const estimate_set& estimate_set);

}  // namespace velmora
