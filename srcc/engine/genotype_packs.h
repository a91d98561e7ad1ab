// Genotype packs and diplotype enumeration: subjects sharing genotype and phenotype become one
// pack, every pack gets the list of diplotypes compatible with its genotype, and the distinct
// haplotypes are indexed in order of first appearance (keyed-in individual first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/estimation_records.h"
#include "records/genotype_records.h"

namespace velmora {

// What a run holds for a pack of `pairs` diplotypes listing `haplotypes` distinct haplotypes: its
// class array and the EM kernel's lists, and when it is the first pack of its genotype, the
// genotype's entries in the diplotype block.
std::int64_t pack_bytes(std::int64_t pairs, std::int64_t haplotypes, bool first_of_genotype);
// The memory limit of a run when none is given: half the physical memory (1 GiB when the system
// does not say).
std::int64_t default_memory_limit();
// The most pack diplotypes a run taking `bytes_per_diplotype` bytes a diplotype may hold within
// `memory_limit` bytes (0: the default), and never more than 32-bit positions reach.
std::int64_t diplotype_limit(std::int64_t memory_limit, std::int64_t bytes_per_diplotype);
// Subjects a refusal for memory names.
inline constexpr std::size_t refusal_subjects = 5;

// Builds geno_info, diplotype_block, haplotype and their counts, and every subject's pack_index.
// Returns 0. Throws estimation_error for fewer than 2 or more than 16 loci, a code outside 0..3,
// or diplotypes that would not fit estimate_set.memory_limit (with a diplotype_excess), and
// run_cancelled between its stages once estimate_set.stop is requested.
int calc_pre(genotype_data& g_Data, estimate_set& estimate_set);

// First pass: pack marks `gp` and genotype marks `gpl` of every subject (positive = opens a pack /
// first of its genotype, numbered from 1; -(t + 1) = same as subject t), the block size B (sum of
// the ordered counts of the distinct genotypes) and the pack count. Subjects are matched by
// hashing their code rows, with the same result as comparing each with every earlier one. Throws
// estimation_error for a bad code or when the run's diplotypes would take more than `memory_limit`
// bytes (0: the default; pack_bytes summed over the packs, reported as the run's mean bytes a
// diplotype), before anything large is allocated; the error's diplotype_excess lists the
// subjects with the most diplotypes. Needs 2..16 loci.
void mk_combi0(const genotype_data& g_Data, std::int64_t& tot_combw, std::int32_t& tot_group,
               std::vector<std::int32_t>& gp, std::vector<std::int32_t>& gpl,
               std::int64_t memory_limit = 0);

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

}  // namespace velmora
