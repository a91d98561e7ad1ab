#include "engine/pack_arithmetic.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine_test_population.h"

using namespace velmora;

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One pack as the plain step computes it, over all H haplotypes.
struct plain_pack {
  double s = 0.0, t = 0.0;
  std::array<double, 3> weight{0.0, 0.0, 0.0};
  std::vector<double> f_subject, f_new;
};

plain_pack plain_pack_step(std::span<const diplotype> combi, const std::vector<diploclass>& dclass,
                           const std::vector<double>& f, const double* q, double count,
                           std::vector<double> f_new) {
  plain_pack r;
  r.f_subject.assign(f.size(), 0.0);
  for (std::size_t d = 0; d < combi.size(); ++d) {
    const auto i = static_cast<std::size_t>(combi[d].first), j = static_cast<std::size_t>(combi[d].second);
    const std::uint8_t c = dclass[d].penetrance_class;
    r.s += f[i] * f[j] * q[c];
    double w = f[i] * f[j] * q[c];
    if (i != j) w *= 0.5;
    r.f_subject[i] += w;
    r.f_subject[j] += w;
    r.weight[c] += w;
  }
  for (const double x : r.f_subject) r.t += x;
  for (std::size_t h = 0; h < f.size(); ++h) f_new[h] += (r.f_subject[h] / r.t) * count;
  r.f_new = std::move(f_new);
  return r;
}

}  // namespace

// Every pack of random runs, of one class and of several, against the plain step of that pack:
// S, the class sums, the positions' sums, T and what the pack adds to the new frequencies, bit
// for bit; also a pack whose haplotypes are all at +0.0 (T = 0), which gives every haplotype a
// NaN as the plain step does.
TEST(PackArithmetic, EachPackEqualsThePlainStep) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int one_class = 0, mixed = 0, empty = 0;
  for (const int mode : {mode_dominant, mode_genotype}) {
    genotype_data g = random_population(8, 250, 0.08, 12, 40 + mode);
    const estimate_set es = prepared_run(g, mode, 0b10000000, 0b00111111);
    const pack_lists lists = make_pack_lists(es);
    const std::size_t H = static_cast<std::size_t>(es.number_of_haplotypes);
    // Frequencies with some exact zeros, and a running f_new the shares are added to.
    std::vector<double> f(H), f_new(H);
    for (double& x : f) x = unit(rng) < 0.2 ? 0.0 : unit(rng);
    for (double& x : f_new) x = unit(rng);
    const std::array<double, 3> q{unit(rng), unit(rng), unit(rng)};
    for (std::size_t p = 0; p < lists.packs.size(); ++p) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " pack " + std::to_string(p));
      const pack_entry& entry = lists.packs[p];
      const pack_view view = view_of(lists, entry);
      std::vector<double> pack_f = f;
      if (p % 7 == 3) {  // all its haplotypes at +0.0: T = 0
        for (std::size_t k = 0; k < view.number_of_haplotypes; ++k) pack_f[view.haplotypes[k]] = 0.0;
        ++empty;
      }
      (entry.one_class == mixed_classes ? mixed : one_class) += 1;
      const plain_pack want =
          plain_pack_step(es.combi_of(p), es.geno_info[p].dclass, pack_f, q.data(), entry.count, f_new);

      EXPECT_TRUE(same_bits(pack_likelihood_sum(view, pack_f.data(), q.data()), want.s));
      std::vector<double> fs(view.number_of_haplotypes, 0.0), shares(view.number_of_haplotypes);
      const pack_sums sums = expect_pack(view, pack_f.data(), q.data(), fs.data());
      EXPECT_TRUE(same_bits(sums.likelihood, want.s));
      for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(same_bits(sums.weight[c], want.weight[c])) << c;
      for (std::size_t k = 0; k < fs.size(); ++k)
        EXPECT_TRUE(same_bits(fs[k], want.f_subject[view.haplotypes[k]])) << "position " << k;
      const double t = pack_total(fs.data(), fs.size());
      EXPECT_TRUE(same_bits(t, want.t));
      std::vector<double> got = f_new;
      add_pack_shares(view, t, entry.count, H, fs.data(), shares.data(), got.data());
      for (std::size_t h = 0; h < H; ++h) EXPECT_TRUE(same_bits(got[h], want.f_new[h])) << "haplotype " << h;
      EXPECT_EQ(fs, std::vector<double>(fs.size(), 0.0));
    }
  }
  EXPECT_GT(one_class, 0);
  EXPECT_GT(mixed, 0);
  EXPECT_GT(empty, 0);
}
