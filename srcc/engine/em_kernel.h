// The packs of one run flattened for the EM loop and for repeated likelihood evaluations: per pack
// its count, its penetrance vector kind, its distinct haplotypes in ascending index order, and its
// diplotypes as two 16-bit positions in that list plus a class. A step then costs a pass over the
// diplotypes and over each pack's own haplotypes, instead of three passes over all H haplotypes
// per pack, and gives results bit for bit equal to Pop_frequency_with_penetrance and
// Total_likelihood_with_penetrance.
//
// A large run's step goes in two halves on two threads (second_thread). First the packs are
// shared out in chunks: the first thread takes them from the front, in pack order, and folds
// each pack into the new frequencies as it goes; the second takes them from the back and keeps
// its packs' shares. Then the haplotypes are split, each thread adding the kept shares, in pack
// order, to its own haplotypes. Each number thus sees the same operations in the same order as on
// one thread, wherever the threads met.
//
// Late in a run many haplotypes reach a frequency of exactly +0.0, and many more become so small
// that the product f[i] f[j] of a diplotype underflows to +0.0. Such a diplotype adds exactly
// +0.0 to every sum it enters (while all frequencies and penetrances are finite), so the kernel
// keeps a second set of lists without them and uses it whenever the frequencies it is given keep
// every left-out product at +0.0 (each haplotype below the bound those lists rely on).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "base/estimation_records.h"
#include "base/large_blocks.h"
#include "engine/second_thread.h"

class em_kernel {
 public:
  // Reads the packs, lists and class arrays of `table` (after the inheritance model); the
  // penetrances are read at each call, so one kernel serves a whole run.
  // `threads`: 1 or 2; 0 takes 2 for a large run when the process may use two or more cores.
  explicit em_kernel(const estimate_set& table, int threads = 0);

  // Equal to Total_likelihood_with_penetrance(table, f) bit for bit. Updates the kernel's cache of
  // lists: one call at a time per kernel.
  double likelihood(const estimate_set& table, std::span<const double> f) const;

  // One EM step from `f` with the penetrances of `table`: the new frequencies into `f_new`, the new
  // penetrances into `penetrance_new` (the record is not changed); returns the sum of `f_new`
  // before normalisation. Equal bit for bit to Pop_frequency_with_penetrance. When
  // `likelihood_of_f` is given it also receives likelihood(table, f), from the same products.
  // `f_subject` is not used (the shares go to a scratch array of the kernel's own, by position in
  // a pack's list): one call at a time per kernel.
  double step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
              std::span<double> f_subject, std::array<double, 3>& penetrance_new,
              double* likelihood_of_f);

  // Bytes the kernel takes per diplotype of its packs at most: its lists, full and shortened, and
  // the shares kept for the fold (a diplotype lists at most two positions).
  static std::size_t bytes_per_diplotype();

  std::size_t number_of_haplotypes() const { return number_of_haplotypes_; }
  // Diplotypes of all packs (a list shared by two packs counts twice).
  std::size_t number_of_pairs() const { return full_.classes.size(); }
  // Diplotypes in the lists the last call used.
  std::size_t number_of_pairs_used() const { return used_pairs_; }

  // The three penetrance vectors indexed by the q kind of a pack (0 non_penetrance,
  // 1 penetrance, 2 dummy_penetrance), as the record holds them now.
  static std::array<const double*, 3> penetrance_vectors(const estimate_set& table);

  struct pack_entry {
    double count;
    std::uint32_t pairs_begin, pairs_end;
    std::uint32_t haplotypes_begin, haplotypes_end;
    std::uint32_t haplotypes_split;  // the first position of the second part's haplotypes
    std::uint8_t q_kind;
  };
  // Leaves the new elements of a resize uninitialised: the rebuilt lists are sized before they
  // are written.
  template <class T>
  struct uninitialised_allocator : large_block_allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
      using other = uninitialised_allocator<U>;
    };
    uninitialised_allocator() = default;
    template <class U>
    uninitialised_allocator(const uninitialised_allocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
      ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
  };
  template <class T>
  using list = std::vector<T, uninitialised_allocator<T>>;
  // Diplotype d of a pack: positions pairs[d] & 0xffff and pairs[d] >> 16 in the pack's
  // haplotype list, class classes[d].
  struct pack_lists {
    std::vector<pack_entry> packs;
    list<std::uint32_t> pairs;
    list<std::uint8_t> classes;
    list<std::uint32_t> haplotypes;  // per pack, its distinct indices ascending
    std::size_t pairs_used = 0;  // the diplotypes of all packs (a list may stop short of its place)
    // The first pack of each chunk the two threads share out, and the number of packs; the
    // haplotype where the fold of the kept shares divides.
    std::vector<std::uint32_t> chunk_begin;
    std::uint32_t haplotype_split = 0;
  };

 private:
  // What one pack gives the sums across packs besides its shares.
  struct pack_result {
    double likelihood;                 // count log10 S
    std::array<double, 3> class_share;  // (W[c] / (W[0] + W[1] + W[2])) count
    double total;                      // T
  };
  // Per-thread scratch of the expectation: the shares of a group of packs by list position (all
  // zero between steps), and a stretch of them divided; the new list position of each haplotype
  // of a pack being rebuilt.
  struct scratch {
    std::vector<double> local_s, shares;
    std::vector<std::uint32_t> remap;
    std::vector<int> ceiling;
  };

  // The lists to use for `f` with the penetrances of `table`.
  const pack_lists& lists_for(const estimate_set& table, std::span<const double> f) const;
  void set_ceilings(std::span<const double> f, bool from_full) const;
  void set_bounds() const;
  void drop_zero_pairs(const pack_lists& source, std::size_t p, scratch& work) const;
  second_thread* second() const;
  // Cuts the packs of `lists` into chunks of about equal work and sets its haplotype split.
  void split(pack_lists& lists) const;
  template <class Job>
  std::size_t share_packs(const pack_lists& lists, Job&& job) const;
  void expect_packs(const pack_lists& lists, std::size_t part, std::size_t first, std::size_t last,
                    const estimate_set& table, const double* f, bool with_likelihood, double* f_new);
  void fold_shares(const pack_lists& lists, std::size_t part, std::size_t kept_from,
                   double* f_new) const;

  std::size_t number_of_haplotypes_ = 0;
  pack_lists full_;
  // Lists without the diplotypes whose product is certainly +0.0, each pack at its place in the
  // full lists; valid while every frequency stays below `bound_`.
  mutable pack_lists live_;
  mutable bool live_valid_ = false;
  mutable std::vector<int> ceiling_;    // per haplotype, see underflow_sum
  mutable int lowest_ceiling_ = 0;      // of the haplotypes not at +0.0
  mutable std::vector<double> bound_;   // per haplotype, while the left-out lists hold
  mutable std::size_t low_at_rebuild_ = 0;
  mutable std::size_t used_pairs_ = 0;
  mutable std::array<scratch, 2> scratch_;
  // (s / T) count by list position, of the second thread's packs; left uninitialised, so that
  // memory the first thread's packs would take is never touched.
  list<double> shares_;
  mutable std::vector<pack_result> results_;
  mutable std::vector<std::size_t> listed_below_;  // positions per haplotype, for the split
  mutable int threads_ = 1;
  mutable std::unique_ptr<second_thread> second_;
};
