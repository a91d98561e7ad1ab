// The pack lists without the diplotypes whose product is certainly +0.0. Late in a run many
// haplotypes reach a frequency of exactly +0.0, and many more become so small that f[i] f[j]
// underflows to +0.0: such a diplotype adds exactly +0.0 to every sum it enters (while all
// frequencies and penetrances are finite), so leaving it out changes no bit of a step or a
// likelihood.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/pack_lists.h"
#include "engine/pack_sharing.h"

namespace velmora {

class zero_pruning {
 public:
  // The lists to use for `f`: the pruned ones, rebuilt first when enough further haplotypes have
  // become low (in place) or a frequency grew past what they rely on (from `full`); `full` itself
  // when a frequency or penetrance is not finite, for 0 times it is then not 0. Every pack keeps
  // its place in the full lists and its diplotypes' order; a pack that would keep none keeps all.
  // `full` must be the same lists at every call. A rebuild shares the packs out by `sharing`.
  const pack_lists& lists_for(const pack_lists& full, std::span<const double> f, bool penetrances_finite,
                              pack_sharing& sharing);

 private:
  // Of the pack being rebuilt, per position: its ceiling, and its new position (first whether a
  // kept diplotype holds it: 0 when one does). One per thread.
  struct pack_scratch {
    std::vector<int> ceiling;
    std::vector<std::uint32_t> remap;
  };

  void set_ceilings(std::span<const double> f, bool from_full);
  void set_bounds();
  void drop_zero_pairs(const pack_lists& full, std::size_t p, pack_scratch& work);

  pack_lists live_;
  bool valid_ = false;  // while every frequency stays below its bound
  // Per haplotype a ceiling c, its frequency staying below 2^(c+1), and that bound.
  std::vector<int> ceiling_;
  int lowest_ceiling_ = 0;  // of the haplotypes not at +0.0
  std::vector<double> bound_;
  std::size_t low_at_rebuild_ = 0;
  std::array<pack_scratch, 2> scratch_;
};

}  // namespace velmora
