// Cutting the distinct genotypes of a batch into shards of about equal work, so that separate
// processes (on a cluster, one job each) together estimate every genotype exactly once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// The estimated work of one calculation for `genotype` in a population of `subjects`: the
// diplotypes its estimation lists, the population's counted as one a subject (the same for every
// genotype) plus the keyed-in genotype's own, which double with each heterozygous locus and
// quadruple with each unknown one.
std::int64_t genotype_work(std::span<const std::uint8_t> genotype, std::int32_t subjects);

// The shard (0 .. shards - 1) of each genotype. Genotypes are taken from the most work to the
// least (first appearance first among equals), each to the shard with the least work so far (the
// lowest number among equals): the same cut on every machine, and shard loads within one
// genotype's work of each other. `shards` must be at least 1.
std::vector<std::size_t> deal_genotypes(const std::vector<std::vector<std::uint8_t>>& genotypes,
                                        std::size_t shards, std::int32_t subjects);

}  // namespace velmora
