#include "engine/em_kernel.h"

#include <algorithm>
#include <cmath>

#include "engine/inheritance.h"
#include "engine/pack_arithmetic.h"
#include "numeric/vector_division.h"

namespace velmora {

em_kernel::em_kernel(const estimate_set& table)
    : H_(static_cast<std::size_t>(table.number_of_haplotypes)), full_(make_pack_lists(table)) {
  std::size_t widest = 0;
  for (const pack_entry& pack : full_.packs) widest = std::max(widest, pack.number_of_haplotypes());
  fs_.assign(widest, 0.0);
  shares_.assign(widest, 0.0);
}

std::array<const double*, 3> em_kernel::penetrance_vectors(const estimate_set& table) {
  return {table.non_penetrance.data(), table.penetrance.data(), dummy_penetrance.data()};
}

std::int64_t em_kernel::bytes_for_pack(std::int64_t pairs, std::int64_t haplotypes) {
  constexpr std::int64_t lists = 2;  // full and pruned
  return lists * (pairs * static_cast<std::int64_t>(pack_list_bytes_per_pair) +
                  haplotypes * static_cast<std::int64_t>(pack_list_bytes_per_haplotype));
}

const pack_lists& em_kernel::lists_for(const estimate_set& table, std::span<const double> f) {
  bool finite = true;
  for (const double* q : penetrance_vectors(table))
    for (std::size_t c = 0; c < 3; ++c) finite = finite && std::isfinite(q[c]);
  const pack_lists& lists = pruning_.lists_for(full_, f.first(H_), finite);
  pairs_used_ = lists.pairs_used;
  return lists;
}

// log10 L = sum over packs p, in pack order, of count(p) log10 S(p).
double em_kernel::likelihood(const estimate_set& table, std::span<const double> f) {
  const pack_lists& lists = lists_for(table, f);
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  double total = 0.0;
  for (const pack_entry& pack : lists.packs)
    total += pack.count * std::log10(pack_likelihood_sum(view_of(lists, pack), f.data(), q_of[pack.q_kind]));
  return total;
}

// The step of Pop_frequency_with_penetrance, pack by pack: everything that accumulates across
// packs (f_new, A, U, the likelihood) receives pack p before pack p + 1.
double em_kernel::step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
                       std::array<double, 3>& penetrance_new, double* likelihood_of_f) {
  const pack_lists& lists = lists_for(table, f);
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  std::fill(f_new.begin(), f_new.end(), 0.0);
  // A = affected and U = unaffected class sums; penetrance c = A[c] / (A[c] + U[c]).
  std::array<double, 3> affected{0.0, 0.0, 0.0}, unaffected{0.0, 0.0, 0.0};
  double total_likelihood = 0.0;
  for (const pack_entry& pack : lists.packs) {
    const pack_view view = view_of(lists, pack);
    const pack_sums sums = expect_pack(view, f.data(), q_of[pack.q_kind], fs_.data());
    const double t = pack_total(fs_.data(), view.number_of_haplotypes);
    if (likelihood_of_f != nullptr) total_likelihood += pack.count * std::log10(sums.likelihood);
    if (pack.q_kind != q_dummy) {  // only packs with a phenotype enter A and U
      std::array<double, 3>& class_sums = pack.q_kind == q_penetrance ? affected : unaffected;
      const std::array<double, 3>& w = sums.weight;
      for (std::size_t c = 0; c < 3; ++c) class_sums[c] += (w[c] / (w[0] + w[1] + w[2])) * pack.count;
    }
    add_pack_shares(view, t, pack.count, H_, fs_.data(), shares_.data(), f_new.data());
  }
  for (std::size_t c = 0; c < 3; ++c) {
    const double n = unaffected[c] + affected[c];
    penetrance_new[c] = n == 0.0 ? 0.0 : affected[c] / n;
  }
  double t = 0.0;
  for (const double x : f_new) t += x;
  divide_in_place(f_new.data(), f_new.size(), t);
  if (likelihood_of_f != nullptr) *likelihood_of_f = total_likelihood;
  return t;
}

}  // namespace velmora
