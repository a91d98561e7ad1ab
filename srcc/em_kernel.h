// The packs of one run flattened for the EM loop and for repeated likelihood evaluations: per pack
// its count, its penetrance vector kind, its diplotypes as (first, second, class) and its distinct
// haplotypes in ascending index order. A step then costs a pass over the diplotypes and over each
// pack's own haplotypes, instead of three passes over all H haplotypes per pack, and gives results
// bit for bit equal to Pop_frequency_with_penetrance and Total_likelihood_with_penetrance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "estimation_records.h"

class em_kernel {
 public:
  // One diplotype of a pack: haplotype indices, the class in the top two bits of `second_class`.
  struct pair_entry {
    std::uint32_t first;
    std::uint32_t second_class;
    std::uint32_t second() const { return second_class & index_mask; }
    std::uint32_t penetrance_class() const { return second_class >> class_shift; }
  };
  static constexpr int class_shift = 30;
  static constexpr std::uint32_t index_mask = (std::uint32_t{1} << class_shift) - 1;

  // Reads the packs, lists and class arrays of `table` (after the inheritance model); the
  // penetrances are read at each call, so one kernel serves a whole run.
  explicit em_kernel(const estimate_set& table);

  // Equal to Total_likelihood_with_penetrance(table, f) bit for bit.
  double likelihood(const estimate_set& table, std::span<const double> f) const;

  // One EM step from `f` with the penetrances of `table`: the new frequencies into `f_new`, the new
  // penetrances into `penetrance_new` (the record is not changed); returns the sum of `f_new`
  // before normalisation. Equal bit for bit to Pop_frequency_with_penetrance. When
  // `likelihood_of_f` is given it also receives likelihood(table, f), from the same products.
  // `f_subject` (H entries) must be all zero on entry and is all zero again on return. Uses a
  // second scratch array of the kernel's own: one step at a time per kernel.
  double step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
              std::span<double> f_subject, std::array<double, 3>& penetrance_new,
              double* likelihood_of_f);

  std::size_t number_of_haplotypes() const { return number_of_haplotypes_; }
  // Diplotypes of all packs (a list shared by two packs counts twice).
  std::span<const pair_entry> pairs() const { return pairs_; }
  // The penetrance vector kind of each pair's pack, for a plain pass over pairs(): see q_kind.
  struct pack_entry {
    double count;
    std::uint32_t pairs_begin, pairs_end;
    std::uint32_t haplotypes_begin, haplotypes_end;
    std::uint8_t q_kind;  // 0 non_penetrance, 1 penetrance, 2 dummy_penetrance
  };
  std::span<const pack_entry> packs() const { return packs_; }
  // The three penetrance vectors indexed by q_kind, as the record holds them now.
  static std::array<const double*, 3> penetrance_vectors(const estimate_set& table);

 private:
  std::size_t number_of_haplotypes_ = 0;
  std::vector<pack_entry> packs_;
  std::vector<pair_entry> pairs_;
  std::vector<std::uint32_t> haplotypes_;  // per pack, its distinct indices ascending
  std::vector<double> second_scratch_;     // H zeros between steps
};
