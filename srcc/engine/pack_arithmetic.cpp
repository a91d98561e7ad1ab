/*
 * Does one pack's part of an EM step on a pack_view, which is a slice of the shared pack lists.
 * expect_pack fills the per-position sums fs and returns S and the class weights. pack_total folds
 * fs into T, and add_pack_shares or add_shares turns fs into frequency shares. pack_likelihood_sum
 * gives S alone. A pack of one class takes a loop that reads no class per diplotype.
 */
#include "engine/pack_arithmetic.h"

#include <cmath>

#include "numeric/vector_division.h"

namespace velmora {

namespace {

// The loop of expect_pack. Every class sum receives w or +0.0, and adding +0.0 to a sum of
// non-negative terms changes no bit; a pack of one class needs only that class's sum.
template <bool one_class>
pack_sums expect_diplotypes(const pack_view& pack, const double* f, const double* q, double* fs) {
  const std::uint32_t* hap = pack.haplotypes;
  const double q_one = one_class ? q[pack.one_class] : 0.0;
  double s = 0.0, weight0 = 0.0, weight1 = 0.0, weight2 = 0.0;
  for (std::size_t d = 0; d < pack.number_of_pairs; ++d) {
    const std::uint32_t i = first_position(pack.pairs[d]), j = second_position(pack.pairs[d]);
    const std::uint32_t c = one_class ? 0 : pack.classes[d];
    const double product = f[hap[i]] * f[hap[j]] * (one_class ? q_one : q[c]);
    s += product;
    // Example: f[i] = 0.2, f[j] = 0.3 and q = 0.5 give a product of 0.03; with i != j each
    // position gets 0.015, and with i == j the one position gets 0.03 twice.
    const double w = product * (i != j ? 0.5 : 1.0);  // times 1.0 is exact
    fs[i] += w;
    fs[j] += w;
    if constexpr (one_class) {
      weight0 += w;
    } else {
      weight0 += c == 0 ? w : 0.0;
      weight1 += c == 1 ? w : 0.0;
      weight2 += c == 2 ? w : 0.0;
    }
  }
  if constexpr (one_class) {
    pack_sums sums{s, {0.0, 0.0, 0.0}};
    // The one sum goes to the pack's class slot and the other two stay zero, as the mixed loop
    // would leave them.
    sums.weight[pack.one_class] = weight0;
    return sums;
  }
  return {s, {weight0, weight1, weight2}};
}

// Whether 0 / t is not 0 (t is zero or not a number), without the division a pack would wait for.
bool zero_share_is_nan(double t) { return t == 0.0 || std::isnan(t); }

}  // namespace

pack_view view_of(const pack_lists& lists, const pack_entry& pack) {
  // pairs and classes share pairs_begin because the lists hold one class per pair.
  return {lists.pairs.data() + pack.pairs_begin, lists.classes.data() + pack.pairs_begin,
          pack.number_of_pairs(), lists.haplotypes.data() + pack.haplotypes_begin,
          pack.number_of_haplotypes(), pack.one_class};
}

double pack_likelihood_sum(const pack_view& pack, const double* f, const double* q) {
  double s = 0.0;
  for (std::size_t d = 0; d < pack.number_of_pairs; ++d) {
    const std::uint32_t pair = pack.pairs[d];
    s += f[pack.haplotypes[first_position(pair)]] * f[pack.haplotypes[second_position(pair)]] *
         q[pack.classes[d]];
  }
  return s;
}

pack_sums expect_pack(const pack_view& pack, const double* f, const double* q, double* fs) {
  if (pack.one_class != mixed_classes) return expect_diplotypes<true>(pack, f, q, fs);
  return expect_diplotypes<false>(pack, f, q, fs);
}

double pack_total(const double* fs, std::size_t number_of_haplotypes) {
  double t = 0.0;
  for (std::size_t k = 0; k < number_of_haplotypes; ++k) t += fs[k];
  return t;
}

void add_pack_shares(const pack_view& pack, double t, double count, std::size_t H, double* fs,
                     double* shares, double* f_new) {
  divide_and_scale(fs, pack.number_of_haplotypes, t, count, shares);
  add_shares(pack, shares, t, count, H, f_new);
}

void add_shares(const pack_view& pack, const double* shares, double t, double count, std::size_t H,
                double* f_new) {
  const std::size_t m = pack.number_of_haplotypes;
  if (!zero_share_is_nan(t)) {
    for (std::size_t k = 0; k < m; ++k) f_new[pack.haplotypes[k]] += shares[k];
    return;
  }
  // Example: T = 0 gives 0 / 0 = NaN, so every unlisted haplotype also becomes NaN.
  const double zero_share = (0.0 / t) * count;
  std::size_t k = 0;
  for (std::size_t h = 0; h < H; ++h) {
    // This is a merge walk: pack.haplotypes is ascending, so k moves through it once while h runs
    // over all H.
    const bool listed = k < m && pack.haplotypes[k] == h;
    f_new[h] += listed ? shares[k] : zero_share;
    k += listed;
  }
}

}  // namespace velmora
