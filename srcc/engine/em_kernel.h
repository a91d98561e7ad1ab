// The EM step and the likelihood over the packs of one run, bit for bit equal to
// Pop_frequency_with_penetrance and Total_likelihood_with_penetrance, at a cost that follows the
// diplotypes rather than packs x haplotypes:
//   - each pack lists its distinct haplotypes (ascending) and its diplotypes as two positions in
//     that list, so that a step visits only the pack's own haplotypes;
//   - diplotypes whose product f[i] f[j] is certainly +0.0 (they add exactly +0.0 to every sum)
//     are left out of a second set of lists while the frequencies keep them so;
//   - one pass gives the step and the likelihood of the frequencies it starts from;
//   - a large run shares each step between two threads, with the same operations in the same
//     order on each number as on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "records/estimation_records.h"

namespace velmora {

class em_kernel {
 public:
  // Reads the packs, lists and class arrays of `table` (after the inheritance model); the
  // penetrances are read at each call, so one kernel serves a whole run.
  // `threads`: 1 or 2; 0 takes 2 for a large run when the process may use two or more cores.
  explicit em_kernel(const estimate_set& table, int threads = 0);
  ~em_kernel();
  em_kernel(const em_kernel&) = delete;
  em_kernel& operator=(const em_kernel&) = delete;

  // Equal to Total_likelihood_with_penetrance(table, f) bit for bit.
  double likelihood(const estimate_set& table, std::span<const double> f);

  // One EM step from `f` with the penetrances of `table`: the new frequencies into `f_new`, the new
  // penetrances into `penetrance_new` (the record is not changed); returns the sum of `f_new`
  // before normalisation. Equal bit for bit to Pop_frequency_with_penetrance. When
  // `likelihood_of_f` is given it also receives likelihood(table, f), from the same products.
  // `f_subject` is not used (the kernel keeps its own scratch).
  double step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
              std::span<double> f_subject, std::array<double, 3>& penetrance_new,
              double* likelihood_of_f);

  std::size_t number_of_haplotypes() const;
  // Diplotypes of all packs (a list shared by two packs counts twice).
  std::size_t number_of_pairs() const;
  // Diplotypes in the lists the last call used.
  std::size_t number_of_pairs_used() const;

  // The three penetrance vectors indexed by the q kind of a pack (0 non_penetrance,
  // 1 penetrance, 2 dummy_penetrance), as the record holds them now.
  static std::array<const double*, 3> penetrance_vectors(const estimate_set& table);

  // Bytes the kernel takes per diplotype of its packs at most: both sets of lists and the
  // shares a second thread keeps (a diplotype lists at most two haplotypes).
  static std::size_t bytes_per_diplotype();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace velmora
