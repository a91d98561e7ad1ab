/*
 * Estimates each genotype's calculation work and deals the genotypes to shards greedily, largest
 * first to the least loaded shard. The result depends only on the inputs, so every process
 * computes the same assignment.
 */
#include "risk/genotype_shards.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "engine/genotype_packs.h"

namespace velmora {

std::int64_t genotype_work(std::span<const std::uint8_t> genotype, std::int32_t subjects) {
  int het = 0, unknown = 0;
  for (const std::uint8_t code : genotype) {
    het += code == heterozygous_code;
    unknown += code == unknown_code;
  }
  // subjects is the same for every genotype, so only the diplotype count orders them.
  return std::int64_t{subjects} + distinct_diplotype_count(het, unknown);
}

std::vector<std::size_t> deal_genotypes(const std::vector<std::vector<std::uint8_t>>& genotypes,
                                        std::size_t shards, std::int32_t subjects) {
  if (shards == 0) throw std::invalid_argument("deal_genotypes: no shards");
  std::vector<std::int64_t> work(genotypes.size());
  for (std::size_t g = 0; g < genotypes.size(); ++g) work[g] = genotype_work(genotypes[g], subjects);
  std::vector<std::size_t> order(genotypes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // stable_sort keeps input order among equal work, so the deal is the same on every machine.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return work[a] > work[b]; });
  // Largest first to the least loaded shard: no shard ends more than one genotype above another.
  std::vector<std::int64_t> load(shards, 0);
  std::vector<std::size_t> shard_of(genotypes.size());
  for (const std::size_t g : order) {
    // min_element returns the first minimum, so ties go to the lowest shard. With works 5, 4, 3 on
    // 2 shards, 5 goes to shard 0, 4 to shard 1 and 3 to shard 1, ending at loads 5 and 7.
    const auto least = std::min_element(load.begin(), load.end());
    shard_of[g] = static_cast<std::size_t>(least - load.begin());
    *least += work[g];
  }
  return shard_of;
}

}  // namespace velmora
