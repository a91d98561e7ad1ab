#include "risk/genotype_shards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace velmora;

namespace {

using genotype = std::vector<std::uint8_t>;

TEST(GenotypeWork, PopulationPlusTheGenotypesOwnDiplotypes) {
  struct work_case {
    genotype codes;
    std::int64_t work;
  };
  const work_case cases[] = {
      {{0, 2, 0}, 100 + 1},         // homozygous everywhere: one diplotype
      {{1, 0, 0}, 100 + 1},         // one heterozygous locus: still one unordered pair
      {{1, 1, 0}, 100 + 2},
      {{1, 1, 1}, 100 + 4},
      {{3, 0, 0}, 100 + 3},         // unknown: AA, AB, BB
      {{3, 3, 3}, 100 + 36},        // (4^3 + 2^3) / 2
      {{1, 3, 2}, 100 + 4},
  };
  for (const work_case& c : cases) EXPECT_EQ(genotype_work(c.codes, 100), c.work);
}

// Every genotype in exactly one shard, the same cut every time, loads within one genotype's work.
TEST(DealGenotypes, EachGenotypeOnceInShardsOfAboutEqualWork) {
  std::vector<genotype> genotypes;
  for (int g = 0; g < 40; ++g)
    genotypes.push_back({static_cast<std::uint8_t>(g % 4), static_cast<std::uint8_t>(g / 4 % 4),
                         static_cast<std::uint8_t>(g / 16 % 4), 1});
  for (const std::size_t shards : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
    SCOPED_TRACE(shards);
    const std::vector<std::size_t> shard_of = deal_genotypes(genotypes, shards, 50);
    ASSERT_EQ(shard_of.size(), genotypes.size());
    EXPECT_EQ(deal_genotypes(genotypes, shards, 50), shard_of);
    std::vector<std::int64_t> load(shards, 0);
    std::int64_t heaviest = 0;
    for (std::size_t g = 0; g < genotypes.size(); ++g) {
      ASSERT_LT(shard_of[g], shards);
      const std::int64_t work = genotype_work(genotypes[g], 50);
      load[shard_of[g]] += work;
      heaviest = std::max(heaviest, work);
    }
    const auto [least, most] = std::minmax_element(load.begin(), load.end());
    EXPECT_GT(*least, 0);
    EXPECT_LE(*most - *least, heaviest);
  }
}

TEST(DealGenotypes, HeavyGenotypesAreSpreadFirst) {
  // Two genotypes with all loci unknown outweigh the rest: they must not share a shard.
  const std::vector<genotype> genotypes = {{0, 0, 0, 0}, {3, 3, 3, 3}, {0, 0, 0, 1},
                                           {3, 3, 3, 3, 3}, {0, 0, 1, 1}, {0, 2, 0, 0}};
  const std::vector<std::size_t> shard_of = deal_genotypes(genotypes, 2, 10);
  EXPECT_NE(shard_of[1], shard_of[3]);
  EXPECT_EQ(shard_of[3], 0u);  // the heaviest goes first, to the first shard
  EXPECT_THROW(deal_genotypes(genotypes, 0, 10), std::invalid_argument);
  EXPECT_TRUE(deal_genotypes({}, 3, 10).empty());
}

}  // namespace
