// Genotype packs and diplotype enumeration: subjects sharing genotype and phenotype become one
// pack, every pack gets the list of diplotypes compatible with its genotype, and the distinct
// haplotypes are indexed in order of first appearance (keyed-in individual first).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/estimation_records.h"
#include "input/genotype_records.h"

// Memory the diplotypes of one run may take in all (block, class arrays, EM workspace), and what
// one pack diplotype costs of it at most: 8 bytes in the block, 3 of class, up to 26 in the EM
// kernel's lists (full and shortened) and 16 in its kept shares (two positions), rounded up.
inline constexpr std::int64_t diplotype_memory_limit = std::int64_t{1} << 30;
inline constexpr std::int64_t bytes_per_pack_diplotype = 56;

// Builds geno_info, diplotype_block, haplotype and their counts, and every subject's pack_index.
// Returns 0. Throws estimation_error for fewer than 2 or more than 16 loci, a code outside 0..3,
// or a genotype whose diplotypes would not fit the memory limit (naming the subject, 0 for the
// keyed-in genotype, with its unknown and heterozygous locus counts).
int calc_pre(genotype_data& g_Data, estimate_set& estimate_set);

// First pass: pack marks `gp` and genotype marks `gpl` of every subject (positive = opens a pack /
// first of its genotype, numbered from 1; -(t + 1) = same as subject t), the block size B (sum of
// the ordered counts of the distinct genotypes) and the pack count. Subjects are matched by
// hashing their code rows, with the same result as comparing each with every earlier one. Throws
// estimation_error for a bad code or when the run's diplotypes would pass the memory limit,
// before anything large is allocated. Needs 2..16 loci.
void mk_combi0(const genotype_data& g_Data, std::int64_t& tot_combw, std::int32_t& tot_group,
               std::vector<std::int32_t>& gp, std::vector<std::int32_t>& gpl);

// Second pass: fills the `tot_group` packs, appends each distinct genotype's diplotypes to
// `locustD` (in order of the genotype's first subject), records in `ofs` where each list starts,
// sets every subject's pack_index and returns the number of diplotypes through `tot_combi`.
void mk_combiS(std::int32_t tot_group, std::span<const std::int32_t> gp,
               std::span<const std::int32_t> gpl, std::int32_t& tot_combi,
               std::span<std::int32_t> ofs, genotype_data& g_Data,
               std::vector<genotype_pack>& packs, diplotype_list& locustD);

// The diplotypes of one genotype of `nzai` loci. With flg 0 only counts: returns the number of
// ordered choice combinations (2^het x 4^unknown; 0 below 2 loci). Otherwise appends the distinct
// unordered pairs (bit patterns, first <= second, in odometer order) to `locustD` and returns
// their number.
std::int64_t locus_combiD(int flg, int nzai, std::span<const locus_code> locust0l,
                          diplotype_list* locustD);

// Number of distinct unordered diplotypes of a genotype with `het` heterozygous and `unknown`
// unknown loci (at least 2 loci): 2^het 4^unknown / 2, plus 2^unknown / 2 when het is 0.
std::int64_t distinct_diplotype_count(int het, int unknown);

// Lists the distinct patterns of the first `tot_combi` diplotypes of `locustD` in order of first
// appearance (first, then second of each pair) into `haplotype`, replaces every pattern by its
// index and returns their number through `n`. Patterns must lie in 0 .. 2^16 - 1.
void set_in_Estimate(std::int32_t tot_combi, std::span<diplotype> locustD, std::int32_t& n,
                     std::vector<std::uint32_t>& haplotype);
