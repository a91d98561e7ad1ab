/*
 * Implements one EM step and the log10 likelihood over all packs of a run. The constructor builds
 * the pack lists from the table, decides whether a second thread shares the packs, and sizes each
 * thread's scratch to the widest pack. Every call first asks lists_for for the lists to use, which
 * depend on the current frequencies and penetrances. A step fills one terms_ entry per pack, adds
 * the pack shares to f_new in pack order (directly, or later from kept_shares_), then derives
 * penetrances from the class sums and normalises f_new.
 */
#include "engine/em_kernel.h"

#include <algorithm>
#include <cmath>

#include "base/machine.h"
#include "engine/inheritance.h"
#include "engine/pack_arithmetic.h"
#include "numeric/ordered_sum.h"
#include "numeric/vector_division.h"

namespace velmora {

namespace {

// A run of this many diplotypes or more shares its packs with a second thread when it may: below
// it a step is too short for the hand-over to pay.
constexpr std::size_t parallel_pairs = 32768;

// Whether a run of `pairs` diplotypes takes a second thread; `threads` as the constructor takes it.
bool two_threads(unsigned threads, std::size_t pairs) {
  // An explicit count decides alone: 1 gives one thread and 2 or more give two. Only 0 looks at
  // the run size and the cores.
  if (threads != 0) return threads >= 2;
  return pairs >= parallel_pairs && available_cores() >= 2;
}

}  // namespace

em_kernel::em_kernel(const estimate_set& table, unsigned threads)
    : H_(static_cast<std::size_t>(table.number_of_haplotypes)),
      full_(make_pack_lists(table)),
      sharing_(full_, two_threads(threads, full_.pairs.size())),
      terms_(full_.packs.size()) {
  std::size_t widest = 0;
  // Scratch is sized to the widest pack, so any pack's weights and shares fit without reallocating
  // during a step.
  for (const pack_entry& pack : full_.packs) widest = std::max(widest, pack.number_of_haplotypes());
  const std::size_t parts = sharing_.two_threads() ? 2 : 1;
  for (std::size_t part = 0; part < parts; ++part) {
    scratch_[part].fs.assign(widest, 0.0);
    scratch_[part].shares.assign(widest, 0.0);
  }
  // Shares are kept only when a second thread runs. Each pack owns the slice starting at its
  // haplotypes_begin.
  if (sharing_.two_threads()) kept_shares_.assign(full_.haplotypes.size(), 0.0);
}

std::array<const double*, 3> em_kernel::penetrance_vectors(const estimate_set& table) {
  return {table.non_penetrance.data(), table.penetrance.data(), dummy_penetrance.data()};
}

std::int64_t em_kernel::bytes_for_pack(std::int64_t pairs, std::int64_t haplotypes) {
  constexpr std::int64_t lists = 2;  // full and pruned
  return lists * (pairs * static_cast<std::int64_t>(pack_list_bytes_per_pair) +
                  haplotypes * static_cast<std::int64_t>(pack_list_bytes_per_haplotype)) +
         haplotypes * static_cast<std::int64_t>(sizeof(double));
}

const pack_lists& em_kernel::lists_for(const estimate_set& table, std::span<const double> f) {
  bool finite = true;
  for (const double* q : penetrance_vectors(table))
    for (std::size_t c = 0; c < 3; ++c) finite = finite && std::isfinite(q[c]);
  const pack_lists& lists = pruning_.lists_for(full_, f.first(H_), finite, sharing_);
  // Recorded so number_of_pairs_used reports the lists of this call.
  pairs_used_ = lists.pairs_used;
  return lists;
}

// log10 L = sum over packs p, in pack order, of count(p) log10 S(p).
double em_kernel::likelihood(const estimate_set& table, std::span<const double> f) {
  const pack_lists& lists = lists_for(table, f);
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  sharing_.share([&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t p = first; p < last; ++p) {
      const pack_entry& pack = lists.packs[p];
      const double s = pack_likelihood_sum(view_of(lists, pack), f.data(), q_of[pack.q_kind]);
      terms_[p].likelihood = pack.count * std::log10(s);
    }
  });
  // The sum runs serially in pack order after sharing, so the total does not depend on how the
  // packs were split between threads.
  double total = 0.0;
  for (const pack_terms& terms : terms_) total += terms.likelihood;
  return total;
}

// The step of Pop_frequency_with_penetrance, pack by pack: everything that accumulates across
// packs (f_new, A, U, the likelihood) receives pack p before pack p + 1.
double em_kernel::step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
                       std::array<double, 3>& penetrance_new, double* likelihood_of_f) {
  const pack_lists& lists = lists_for(table, f);
  const bool with_likelihood = likelihood_of_f != nullptr;
  // Zeroed because pack shares are added into f_new rather than assigned.
  std::fill(f_new.begin(), f_new.end(), 0.0);
  // keep is true for the part whose shares go to kept_shares_; fold later adds them to f_new in
  // pack order, so additions happen in the same order as on one thread.
  const auto expect = [&](std::size_t part, std::size_t first, std::size_t last, bool keep) {
    expect_packs(lists, first, last, table, f.data(), with_likelihood, scratch_[part],
                 keep ? nullptr : f_new.data());
  };
  const auto fold = [&](std::size_t first, std::size_t last) {
    for (std::size_t p = first; p < last; ++p) {
      const pack_entry& pack = lists.packs[p];
      add_shares(view_of(lists, pack), kept_shares_.data() + pack.haplotypes_begin,
                 terms_[p].total, pack.count, H_, f_new.data());
    }
  };
  sharing_.share_in_pack_order(expect, fold);
  // A = affected and U = unaffected class sums; penetrance c = A[c] / (A[c] + U[c]).
  std::array<double, 3> affected{0.0, 0.0, 0.0}, unaffected{0.0, 0.0, 0.0};
  double total_likelihood = 0.0;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    const pack_entry& pack = lists.packs[p];
    if (with_likelihood) total_likelihood += terms_[p].likelihood;
    if (pack.q_kind == q_dummy) continue;  // only packs with a phenotype enter A and U
    std::array<double, 3>& class_sums = pack.q_kind == q_penetrance ? affected : unaffected;
    for (std::size_t c = 0; c < 3; ++c) class_sums[c] += terms_[p].class_share[c];
  }
  for (std::size_t c = 0; c < 3; ++c) {
    const double n = unaffected[c] + affected[c];
    // A class with no weight on either side gets 0 instead of 0/0. Example: affected 2 and
    // unaffected 6 give 2 / 8 = 0.25.
    penetrance_new[c] = n == 0.0 ? 0.0 : affected[c] / n;
  }
  // t is the unnormalised sum the caller receives; dividing by it makes f_new sum to one.
  const double t = ordered_sum(f_new);
  divide_in_place(f_new.data(), f_new.size(), t);
  if (with_likelihood) *likelihood_of_f = total_likelihood;
  return t;
}

void em_kernel::expect_packs(const pack_lists& lists, std::size_t first, std::size_t last,
                             const estimate_set& table, const double* f, bool with_likelihood,
                             scratch& work, double* f_new) {
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  for (std::size_t p = first; p < last; ++p) {
    const pack_entry& pack = lists.packs[p];
    const pack_view view = view_of(lists, pack);
    const pack_sums sums = expect_pack(view, f, q_of[pack.q_kind], work.fs.data());
    pack_terms& terms = terms_[p];
    terms.total = pack_total(work.fs.data(), view.number_of_haplotypes);
    // The logarithm is taken only when the caller asked for the likelihood of f.
    if (with_likelihood) terms.likelihood = pack.count * std::log10(sums.likelihood);
    const std::array<double, 3>& w = sums.weight;
    // Dummy packs leave class_share unset; step skips them when it forms A and U.
    if (pack.q_kind != q_dummy)
      for (std::size_t c = 0; c < 3; ++c)
        terms.class_share[c] = (w[c] / (w[0] + w[1] + w[2])) * pack.count;
    // A null f_new means this part keeps its scaled shares for fold rather than adding them now.
    if (f_new != nullptr)
      add_pack_shares(view, terms.total, pack.count, H_, work.fs.data(), work.shares.data(), f_new);
    else
      divide_and_scale(work.fs.data(), view.number_of_haplotypes, terms.total, pack.count,
                       kept_shares_.data() + pack.haplotypes_begin);
  }
}

}  // namespace velmora
