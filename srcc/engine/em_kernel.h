// The EM step and the likelihood over the packs of one run, bit for bit equal to
// Pop_frequency_with_penetrance and Total_likelihood_with_penetrance, at a cost that follows the
// diplotypes rather than packs x haplotypes: the packs as lists of their own haplotypes
// (pack_lists), without the diplotypes whose product is certainly +0.0 (zero_pruning), each pack
// through the arithmetic of pack_arithmetic, and one pass giving the step and the likelihood of
// the frequencies it starts from.
//
// A large run may share its packs with a second thread (pack_sharing). Each pack's terms of the
// sums across packs (its likelihood term, its class shares, its shares of the new frequencies) are
// kept and added in pack order, so that every number sees the same operations in the same order
// as on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/estimation_records.h"
#include "engine/pack_lists.h"
#include "engine/pack_sharing.h"
#include "engine/zero_pruning.h"

namespace velmora {

class em_kernel {
 public:
  // Reads the packs, lists and class arrays of `table` (after the inheritance model); the
  // penetrances are read at each call, so one kernel serves a whole run. `threads`: 1 or 2, or 0
  // for two on a large run when the process may use two cores.
  explicit em_kernel(const estimate_set& table, unsigned threads = 1);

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
  // the full lists and the pruned ones, which take as much at their largest, and the shares kept
  // while a second thread shares the step.
  static std::int64_t bytes_for_pack(std::int64_t pairs, std::int64_t haplotypes);

 private:
  // What one pack adds to the sums across packs besides its shares.
  struct pack_terms {
    double likelihood;                  // count log10 S
    std::array<double, 3> class_share;  // (W[c] / (W[0] + W[1] + W[2])) count
    double total;                       // T
  };
  // A thread's scratch, by position of the widest pack: the weights fs (+0.0 between packs) and
  // one pack's shares.
  struct scratch {
    std::vector<double> fs, shares;
  };

  const pack_lists& lists_for(const estimate_set& table, std::span<const double> f);
  // Packs [first, last) of a step into terms_, their shares added to `f_new` in pack order when
  // it is given, else kept in kept_shares_.
  void expect_packs(const pack_lists& lists, std::size_t first, std::size_t last,
                    const estimate_set& table, const double* f, bool with_likelihood, scratch& work,
                    double* f_new);

  std::size_t H_;
  pack_lists full_;
  zero_pruning pruning_;
  pack_sharing sharing_;
  std::array<scratch, 2> scratch_;  // one per thread
  std::vector<pack_terms> terms_;   // by pack
  std::vector<double> kept_shares_;  // (fs / T) count by list position, of the packs expected to keep
  std::size_t pairs_used_ = 0;
};

}  // namespace velmora
