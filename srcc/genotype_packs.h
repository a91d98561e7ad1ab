// Genotype packs and diplotype enumeration: subjects sharing genotype and phenotype become one
// pack, every pack gets the list of diplotypes compatible with its genotype, and the distinct
// haplotypes are indexed in order of first appearance (keyed-in individual first).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "estimation_records.h"
#include "genotype_records.h"

// Builds geno_info, diplotype_block, haplotype and their counts, and every subject's pack_index.
// Returns 0. Throws estimation_error for fewer than 2 or more than 16 loci, a code outside 0..3,
// or a genotype whose diplotypes would not fit the memory limit (naming the subject, 0 for the
// keyed-in genotype, with its unknown and heterozygous locus counts).
int calc_pre(genotype_data& g_Data, estimate_set& estimate_set);

// The diplotypes of one genotype of `nzai` loci. With flg 0 only counts: returns the number of
// ordered choice combinations (2^het x 4^unknown; 0 below 2 loci). Otherwise appends the distinct
// unordered pairs (bit patterns, first <= second, in odometer order) to `locustD` and returns
// their number.
std::int64_t locus_combiD(int flg, int nzai, std::span<const locus_code> locust0l,
                          std::vector<diplotype>* locustD);
