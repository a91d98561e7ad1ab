#include "engine/zero_pruning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine_test_population.h"

using namespace velmora;

namespace {

struct decoded {
  std::uint32_t first, second;
  std::uint8_t penetrance_class;
  bool operator==(const decoded&) const = default;
};

std::vector<decoded> diplotypes_of(const pack_lists& lists, const pack_entry& pack) {
  std::vector<decoded> out;
  const std::uint32_t* hap = lists.haplotypes.data() + pack.haplotypes_begin;
  for (std::uint32_t d = pack.pairs_begin; d < pack.pairs_end; ++d)
    out.push_back({hap[first_position(lists.pairs[d])], hap[second_position(lists.pairs[d])],
                   lists.classes[d]});
  return out;
}

// The pruned lists against the full ones for `f`: every pack keeps its diplotypes in their order
// but for some whose product f[i] f[j] is +0.0, or all of them; its haplotype list is that of the
// diplotypes kept. Returns the number of diplotypes left out.
std::size_t expect_pruned_exactly(const pack_lists& full, const pack_lists& pruned,
                                  const std::vector<double>& f) {
  EXPECT_EQ(pruned.packs.size(), full.packs.size());
  std::size_t left_out = 0, used = 0;
  for (std::size_t p = 0; p < full.packs.size(); ++p) {
    SCOPED_TRACE("pack " + std::to_string(p));
    const std::vector<decoded> all = diplotypes_of(full, full.packs[p]);
    const std::vector<decoded> kept = diplotypes_of(pruned, pruned.packs[p]);
    EXPECT_FALSE(kept.empty());
    used += kept.size();
    std::size_t k = 0;
    for (const decoded& d : all) {
      if (k < kept.size() && kept[k] == d) {
        ++k;
        continue;
      }
      EXPECT_EQ(f[d.first] * f[d.second], 0.0) << "left out: " << d.first << "/" << d.second;
      ++left_out;
    }
    EXPECT_EQ(k, kept.size()) << "the kept diplotypes are not those of the full list, in order";
    std::set<std::uint32_t> listed;
    for (const decoded& d : kept) listed.insert({d.first, d.second});
    const pack_entry& entry = pruned.packs[p];
    EXPECT_EQ(std::vector<std::uint32_t>(pruned.haplotypes.begin() + entry.haplotypes_begin,
                                         pruned.haplotypes.begin() + entry.haplotypes_end),
              std::vector<std::uint32_t>(listed.begin(), listed.end()));
  }
  EXPECT_EQ(pruned.pairs_used, used);
  return left_out;
}

// Rebuilt on one thread and on two, which share the packs out.
class ZeroPruning : public testing::TestWithParam<unsigned> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Threads, ZeroPruning, testing::Values(1u, 2u));

// A run's frequencies as they go: many at +0.0, more so small that their products underflow; then
// one grows past what the lists rely on, and one is not a number. Each time the lists given must
// leave out only diplotypes of product +0.0 (checked against the full lists), and leave out many
// where there are many.
TEST_P(ZeroPruning, LeavesOutOnlyDiplotypesOfProductZero) {
  genotype_data g = random_population(10, 300, 0.1, 14, 9);
  const estimate_set es = prepared_run(g, mode_genotype, 1u << 9, (1u << 9) - 1);
  const pack_lists full = make_pack_lists(es);
  const std::size_t H = static_cast<std::size_t>(es.number_of_haplotypes);
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  pack_sharing sharing(full, GetParam() == 2);
  zero_pruning pruning;

  std::vector<double> f(H, 1.0 / static_cast<double>(H));
  EXPECT_EQ(&pruning.lists_for(full, f, true, sharing), &full) << "nothing low: the full lists";

  // Three in five at +0.0, one in five tiny (2^-500 to 2^-580: the products of two of them lie
  // on both sides of the underflow), the rest ordinary.
  std::uniform_int_distribution<int> tiny_order(500, 580);
  for (double& x : f) {
    const double u = unit(rng);
    x = u < 0.6 ? 0.0 : u < 0.8 ? std::ldexp(1.0 + unit(rng), -tiny_order(rng)) : unit(rng);
  }
  const std::size_t zeros = expect_pruned_exactly(full, pruning.lists_for(full, f, true, sharing), f);
  EXPECT_GT(zeros * 2, full.pairs.size());

  // Some tiny ones grown to ordinary sizes, some zeros now positive: a rebuild from the full lists.
  std::vector<double> grown = f;
  for (std::size_t h = 0; h < H; h += 5) grown[h] = grown[h] < 1e-100 ? 1e-3 : grown[h];
  expect_pruned_exactly(full, pruning.lists_for(full, grown, true, sharing), grown);
  // The same frequencies once more, and then the lower ones again: the lists hold for both.
  expect_pruned_exactly(full, pruning.lists_for(full, grown, true, sharing), grown);
  expect_pruned_exactly(full, pruning.lists_for(full, f, true, sharing), f);

  // Where 0 times a frequency or a penetrance is not 0, the full lists.
  std::vector<double> not_finite = f;
  not_finite[H / 2] = std::nan("");
  EXPECT_EQ(&pruning.lists_for(full, not_finite, true, sharing), &full);
  not_finite[H / 2] = HUGE_VAL;
  EXPECT_EQ(&pruning.lists_for(full, not_finite, true, sharing), &full);
  EXPECT_EQ(&pruning.lists_for(full, f, false, sharing), &full);
  expect_pruned_exactly(full, pruning.lists_for(full, f, true, sharing), f);
}
