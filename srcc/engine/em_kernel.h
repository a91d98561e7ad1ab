// The EM step and the likelihood over the packs of one run, bit for bit equal to
// Pop_frequency_with_penetrance and Total_likelihood_with_penetrance, at a cost that follows the
// diplotypes rather than packs x haplotypes: the packs as lists of their own haplotypes
// (pack_lists), without the diplotypes whose product is certainly +0.0 (zero_pruning), each pack
// through the arithmetic of pack_arithmetic, and one pass giving the step and the likelihood of
// the frequencies it starts from. One calculation runs on one thread: work of many calculations
// (the batch) goes across the cores instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/estimation_records.h"
#include "engine/pack_lists.h"
#include "engine/zero_pruning.h"

namespace velmora {

class em_kernel {
 public:
  // Reads the packs, lists and class arrays of `table` (after the inheritance model); the
  // penetrances are read at each call, so one kernel serves a whole run.
  explicit em_kernel(const estimate_set& table);

  // Equal to Total_likelihood_with_penetrance(table, f) bit for bit.
  double likelihood(const estimate_set& table, std::span<const double> f);

  // One EM step from `f` with the penetrances of `table`: the new frequencies into `f_new`, the new
  // penetrances into `penetrance_new` (the record is not changed); returns the sum of `f_new`
  // before normalisation. Equal bit for bit to Pop_frequency_with_penetrance. When
  // `likelihood_of_f` is given it also receives likelihood(table, f), from the same products.
  double step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
              std::array<double, 3>& penetrance_new, double* likelihood_of_f);

  std::size_t number_of_haplotypes() const { return H_; }
  // Diplotypes of all packs (a list shared by two packs counts twice).
  std::size_t number_of_pairs() const { return full_.pairs.size(); }
  // Diplotypes in the lists the last call used.
  std::size_t number_of_pairs_used() const { return pairs_used_; }

  // The three penetrance vectors indexed by the q kind of a pack (0 non_penetrance,
  // 1 penetrance, 2 dummy_penetrance), as the record holds them now.
  static std::array<const double*, 3> penetrance_vectors(const estimate_set& table);

  // What a kernel holds for a pack of `pairs` diplotypes listing `haplotypes` distinct haplotypes:
  // the full lists and the pruned ones, which take as much at their largest.
  static std::int64_t bytes_for_pack(std::int64_t pairs, std::int64_t haplotypes);

 private:
  const pack_lists& lists_for(const estimate_set& table, std::span<const double> f);

  std::size_t H_;
  pack_lists full_;
  zero_pruning pruning_;
  std::vector<double> fs_, shares_;  // by position of the widest pack; fs_ +0.0 between packs
  std::size_t pairs_used_ = 0;
};

}  // namespace velmora
