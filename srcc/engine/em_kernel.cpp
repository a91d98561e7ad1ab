#include "engine/em_kernel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/machine.h"
#include "engine/inheritance.h"
#include "numeric/vector_division.h"

namespace {

constexpr std::uint8_t q_non_penetrance = 0;
constexpr std::uint8_t q_penetrance = 1;
constexpr std::uint8_t q_dummy = 2;
constexpr std::uint32_t position_bits = 16;
constexpr std::uint32_t position_mask = (std::uint32_t{1} << position_bits) - 1;

std::uint8_t q_kind_of(std::int32_t phenotype) {
  if (phenotype == 1) return q_penetrance;
  if (phenotype == 0) return q_non_penetrance;
  return q_dummy;
}

// Packs go through a step in groups of up to four consecutive ones, each with its own stretch of
// the scratch arrays (of the group's largest haplotype count, zero beyond the pack's own), so that
// their four serial sums T run side by side; the zeros past a pack's end add +0.0 to its T, which
// changes no bit.
constexpr std::size_t group_size = 4;
constexpr std::size_t group_scratch = 4096;

// Positions whose shares are divided out before they are added to the new frequencies.
constexpr std::size_t fold_stretch = 256;

// Chunks of packs the two threads share out in a step.
constexpr std::size_t chunks_per_step = 64;

// A run of this many diplotypes or more splits its steps between two threads.
constexpr std::size_t parallel_pairs = 32768;

// A diplotype is left out while its product f[i] f[j] is certainly +0.0. Each haplotype has a
// ceiling c: its frequency stays below 2^(c+1). A pair whose ceilings sum to `underflow_sum` or
// less has f[i] f[j] < 2^-1075, which rounds to +0.0; times a finite q and halved it stays +0.0,
// and a +0.0 term changes no sum. Such products cost a slow underflow on some processors besides.
constexpr int underflow_sum = -1077;
// A ceiling is set this many binary orders above the frequency, so that the lists outlive a
// frequency that grows a little.
constexpr int growth_margin = 8;
constexpr int zero_ceiling = -(1 << 20);   // a haplotype at +0.0: below every sum
constexpr int free_ceiling = 1 << 20;      // a haplotype in no left-out pair
// Frequencies below this (or +0.0) count as low: when the low haplotypes have grown by this share
// of the others since the last rebuild, a rebuild pays.
constexpr double low_frequency = 0x1p-538;
constexpr std::size_t rebuild_divisor = 8;

// What one pass over f finds: its low entries, whether all are finite, and whether an entry has
// reached its bound (its ceiling no longer holds).
struct frequency_scan {
  std::size_t low = 0;
  bool finite = true;
  bool bound_reached = false;
};

// std::ilogb(x) for a finite x other than zero, and std::ldexp(1.0, e) for e >= -1074, from the
// bits: a rebuild takes both for every haplotype.
int binary_order(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63);
  const auto exponent = static_cast<int>(bits >> 52);
  if (exponent != 0) return exponent - 1023;
  return -1011 - std::countl_zero(bits);  // subnormal: the leading one of the fraction
}

double power_of_two(int e) {
  if (e > 1023) return std::numeric_limits<double>::infinity();
  if (e >= -1022) return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
  return std::bit_cast<double>(std::uint64_t{1} << (e + 1074));
}

frequency_scan scan_frequencies(std::span<const double> f, const double* bound) {
  frequency_scan scan;
  std::size_t h = 0;
  const std::size_t n = f.size();
#if defined(__SSE2__)
  __m128i low = _mm_setzero_si128();
  __m128d unordered = _mm_setzero_pd(), reached = _mm_setzero_pd();
  const __m128d low_limit = _mm_set1_pd(low_frequency);
  for (; h + 2 <= n; h += 2) {
    const __m128d x = _mm_loadu_pd(f.data() + h);
    low = _mm_sub_epi64(low, _mm_castpd_si128(_mm_cmplt_pd(x, low_limit)));
    const __m128d d = _mm_sub_pd(x, x);  // NaN exactly where x is infinite or NaN
    unordered = _mm_or_pd(unordered, _mm_cmpunord_pd(d, d));
    if (bound != nullptr) reached = _mm_or_pd(reached, _mm_cmpnlt_pd(x, _mm_loadu_pd(bound + h)));
  }
  alignas(16) std::uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), low);
  scan.low = static_cast<std::size_t>(lanes[0] + lanes[1]);
  scan.finite = _mm_movemask_pd(unordered) == 0;
  scan.bound_reached = _mm_movemask_pd(reached) != 0;
#endif
  for (; h < n; ++h) {
    const double x = f[h];
    scan.low += x < low_frequency;
    scan.finite = scan.finite && std::isfinite(x);
    scan.bound_reached = scan.bound_reached || (bound != nullptr && !(x < bound[h]));
  }
  return scan;
}

}  // namespace

std::size_t em_kernel::bytes_per_diplotype() {
  return 2 * (sizeof(std::uint32_t) + sizeof(std::uint8_t) + 2 * sizeof(std::uint32_t)) + 2 * sizeof(double);
}

std::array<const double*, 3> em_kernel::penetrance_vectors(const estimate_set& table) {
  return {table.non_penetrance.data(), table.penetrance.data(), dummy_penetrance.data()};
}

em_kernel::em_kernel(const estimate_set& table, int threads)
    : number_of_haplotypes_(static_cast<std::size_t>(table.number_of_haplotypes)) {
  const std::size_t H = number_of_haplotypes_;
  if (H > std::size_t{1} << position_bits)
    throw std::invalid_argument("em_kernel: too many haplotypes");
  std::size_t total = 0;
  for (const genotype_pack& pack : table.geno_info)
    total += static_cast<std::size_t>(pack.number_of_combi);
  full_.packs.reserve(table.geno_info.size());
  full_.pairs.reserve(total);
  full_.classes.reserve(total);
  // A pack lists at most two haplotypes per diplotype; pages reserved but not written cost
  // nothing, a reallocation costs a copy.
  full_.haplotypes.reserve(2 * total);
  // Which pack last listed each haplotype (packs are numbered from 1 here, 0 = none yet), and
  // its position in that pack's list.
  std::vector<std::uint32_t> listed_by(H, 0), position(H, 0);
  // First each pack's distinct haplotypes in order of appearance, and how many packs list each.
  std::vector<std::uint32_t> packs_listing(H + 1, 0);
  for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
    const genotype_pack& pack = table.geno_info[p];
    const std::span<const diplotype> combi = table.combi_of(p);
    if (pack.dclass.size() != combi.size())
      throw std::invalid_argument("em_kernel: a pack without its class array");
    pack_entry entry{pack.count,
                     0,
                     0,
                     static_cast<std::uint32_t>(full_.haplotypes.size()),
                     0,
                     0,
                     q_kind_of(pack.phenotype)};
    const auto mark = static_cast<std::uint32_t>(p + 1);
    for (const diplotype& d : combi) {
      const auto i = static_cast<std::uint32_t>(d.first);
      const auto j = static_cast<std::uint32_t>(d.second);
      if (i >= H || j >= H) throw std::invalid_argument("em_kernel: haplotype index out of range");
      for (const std::uint32_t h : {i, j})
        if (listed_by[h] != mark) {
          listed_by[h] = mark;
          full_.haplotypes.push_back(h);
          ++packs_listing[h + 1];
        }
    }
    entry.haplotypes_end = static_cast<std::uint32_t>(full_.haplotypes.size());
    full_.packs.push_back(entry);
  }
  // Then each list in ascending order by one counting sort over all of them: the packs listing
  // haplotype h, ascending, take h in turn, so every pack receives its haplotypes in ascending
  // order.
  for (std::size_t h = 0; h < H; ++h) packs_listing[h + 1] += packs_listing[h];
  // Its scratch is the storage the left-out lists reuse later: no other large block is taken
  // and given back per kernel.
  list<std::uint32_t>& by_haplotype = live_.haplotypes;
  by_haplotype.resize(full_.haplotypes.size());
  for (std::size_t p = 0; p < full_.packs.size(); ++p)
    for (std::uint32_t k = full_.packs[p].haplotypes_begin; k < full_.packs[p].haplotypes_end; ++k)
      by_haplotype[packs_listing[full_.haplotypes[k]]++] = static_cast<std::uint32_t>(p);
  std::vector<std::uint32_t> next_slot(full_.packs.size());
  for (std::size_t p = 0; p < full_.packs.size(); ++p)
    next_slot[p] = full_.packs[p].haplotypes_begin;
  for (std::size_t h = 0, k = 0; h < H; ++h)
    for (; k < packs_listing[h]; ++k)
      full_.haplotypes[next_slot[by_haplotype[k]]++] = static_cast<std::uint32_t>(h);
  by_haplotype.clear();
  std::size_t most = 0;
  for (std::size_t p = 0; p < full_.packs.size(); ++p) {
    const genotype_pack& pack = table.geno_info[p];
    const std::span<const diplotype> combi = table.combi_of(p);
    pack_entry& entry = full_.packs[p];
    entry.pairs_begin = static_cast<std::uint32_t>(full_.pairs.size());
    for (std::uint32_t k = entry.haplotypes_begin; k < entry.haplotypes_end; ++k)
      position[full_.haplotypes[k]] = k - entry.haplotypes_begin;
    for (std::size_t d = 0; d < combi.size(); ++d) {
      full_.pairs.push_back(position[static_cast<std::size_t>(combi[d].first)] |
                            (position[static_cast<std::size_t>(combi[d].second)] << position_bits));
      full_.classes.push_back(pack.dclass[d].penetrance_class);
    }
    entry.pairs_end = static_cast<std::uint32_t>(full_.pairs.size());
    most = std::max<std::size_t>(most, entry.haplotypes_end - entry.haplotypes_begin);
  }
  full_.pairs_used = full_.pairs.size();
  results_.assign(full_.packs.size(), pack_result{});
  if (threads == 0)
    threads = full_.classes.size() >= parallel_pairs && available_cores() >= 2 ? 2 : 1;
  threads_ = std::clamp(threads, 1, 2);
  const std::size_t scratch_size = std::max(most, group_scratch);
  for (std::size_t part = 0; part < static_cast<std::size_t>(threads_); ++part) {
    scratch& s = scratch_[part];
    s.local_s.assign(scratch_size, 0.0);
    s.shares.assign(fold_stretch, 0.0);
    s.remap.assign(most, 0);
    s.ceiling.assign(most, 0);
  }
  // The chunks and the haplotype split only serve a second thread.
  if (threads_ == 2) {
    shares_.resize(full_.haplotypes.size());
    split(full_);
  }
}

// The second thread, started at the first call that splits work; none on one thread, or when no
// thread can be started (the kernel then goes on alone).
second_thread* em_kernel::second() const {
  if (threads_ == 2 && !second_) {
    try {
      second_ = std::make_unique<second_thread>();
    } catch (const std::system_error&) {
      threads_ = 1;
    }
  }
  return second_.get();
}

// Runs job(part, first, last) over the chunks of the packs of `lists`. With a second thread the
// first takes chunks from the front, in order, and the second from the back, until they meet, so
// that each does as much as its core allows; returns the first pack the second thread took
// (the number of packs when it took none).
template <class Job>
std::size_t em_kernel::share_packs(const pack_lists& lists, Job&& job) const {
  second_thread* helper = second();
  if (helper == nullptr) {
    job(std::size_t{0}, std::size_t{0}, lists.packs.size());
    return lists.packs.size();
  }
  // The next chunk from the front (low half) and the end of the chunks not yet taken (high half).
  const auto chunks = static_cast<std::uint64_t>(lists.chunk_begin.size() - 1);
  std::atomic<std::uint64_t> ends{chunks << 32};
  auto take = [&](std::size_t part) {
    std::uint64_t now = ends.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint64_t front = now & 0xffffffffu, back = now >> 32;
      if (front >= back) return;
      const std::uint64_t next = part == 0 ? now + 1 : now - (std::uint64_t{1} << 32);
      if (!ends.compare_exchange_weak(now, next, std::memory_order_relaxed)) continue;
      const std::size_t c = part == 0 ? front : back - 1;
      job(part, std::size_t{lists.chunk_begin[c]}, std::size_t{lists.chunk_begin[c + 1]});
      now = ends.load(std::memory_order_relaxed);
    }
  };
  helper->run(take);
  return lists.chunk_begin[ends.load(std::memory_order_relaxed) >> 32];
}

// The packs are cut into chunks of about equal work (diplotypes and positions); the haplotypes
// where half of the positions of the second half of the work list a lower index.
void em_kernel::split(pack_lists& lists) const {
  const std::size_t H = number_of_haplotypes_;
  const auto work_of = [](const pack_entry& pack) {
    return std::size_t{pack.pairs_end - pack.pairs_begin} + (pack.haplotypes_end - pack.haplotypes_begin);
  };
  std::size_t work = 0;
  for (const pack_entry& pack : lists.packs) work += work_of(pack);
  lists.chunk_begin.clear();
  std::size_t done = 0, half = lists.packs.size();
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    if (done * chunks_per_step >= lists.chunk_begin.size() * work)
      lists.chunk_begin.push_back(static_cast<std::uint32_t>(p));
    if (2 * done < work) half = p + 1;
    done += work_of(lists.packs[p]);
  }
  lists.chunk_begin.push_back(static_cast<std::uint32_t>(lists.packs.size()));
  listed_below_.assign(H, 0);
  std::size_t kept = 0;
  for (std::size_t p = half; p < lists.packs.size(); ++p)
    for (std::uint32_t k = lists.packs[p].haplotypes_begin; k < lists.packs[p].haplotypes_end; ++k) {
      ++listed_below_[lists.haplotypes[k]];
      ++kept;
    }
  std::size_t h = 0;
  for (std::size_t below = 0; h < H && 2 * below < kept; ++h) below += listed_below_[h];
  lists.haplotype_split = static_cast<std::uint32_t>(h);
  for (pack_entry& pack : lists.packs) {
    const auto first = lists.haplotypes.begin() + pack.haplotypes_begin;
    const auto last = lists.haplotypes.begin() + pack.haplotypes_end;
    pack.haplotypes_split = static_cast<std::uint32_t>(
        std::lower_bound(first, last, lists.haplotype_split) - lists.haplotypes.begin());
  }
}

// The left-out lists are kept while every haplotype stays below its bound; they are rebuilt, in
// place, when enough further haplotypes have become low, and from the full lists when a bound was
// reached. Each pack keeps the place it has in the full lists, so a pack that loses no diplotype
// costs a rebuild nothing. With a frequency or penetrance that is not finite, 0 times it is not 0:
// the full lists are used.
const em_kernel::pack_lists& em_kernel::lists_for(const estimate_set& table,
                                                  std::span<const double> f) const {
  const std::size_t H = number_of_haplotypes_;
  bool finite = true;
  for (const double* q : penetrance_vectors(table))
    for (std::size_t c = 0; c < 3; ++c) finite = finite && std::isfinite(q[c]);
  const frequency_scan scan = scan_frequencies(f.first(H), live_valid_ ? bound_.data() : nullptr);
  if (!finite || !scan.finite) return full_;
  if (scan.bound_reached) {
    live_valid_ = false;
    low_at_rebuild_ = 0;
  }
  if (scan.low > low_at_rebuild_ && (scan.low - low_at_rebuild_) * rebuild_divisor >= H - low_at_rebuild_) {
    const bool from_full = !live_valid_;
    set_ceilings(f, from_full);
    if (from_full) {
      live_.packs = full_.packs;
      live_.pairs.resize(full_.pairs.size());
      live_.classes.resize(full_.classes.size());
      live_.haplotypes.resize(full_.haplotypes.size());
    }
    // Each pack is rebuilt at its own place, so the two threads can share the packs.
    const pack_lists& source = from_full ? full_ : live_;
    std::array<std::size_t, 2> pairs_used{0, 0};
    share_packs(source, [&](std::size_t part, std::size_t first, std::size_t last) {
      for (std::size_t p = first; p < last; ++p) {
        drop_zero_pairs(source, p, scratch_[part]);
        pairs_used[part] += live_.packs[p].pairs_end - live_.packs[p].pairs_begin;
      }
    });
    live_.pairs_used = pairs_used[0] + pairs_used[1];
    set_bounds();
    live_valid_ = true;
    low_at_rebuild_ = scan.low;
    if (threads_ == 2) split(live_);
  }
  return live_valid_ ? live_ : full_;
}

// The ceilings of a rebuild: each frequency's binary order plus the margin, no higher than the
// ceiling a left-out pair already relies on (unless the lists start again from the full ones).
void em_kernel::set_ceilings(std::span<const double> f, bool from_full) const {
  const std::size_t H = number_of_haplotypes_;
  ceiling_.resize(H, free_ceiling);
  lowest_ceiling_ = free_ceiling;
  for (std::size_t h = 0; h < H; ++h) {
    const int now = f[h] == 0.0 ? zero_ceiling : binary_order(f[h]) + growth_margin;
    ceiling_[h] = from_full ? now : std::min(ceiling_[h], now);
    if (ceiling_[h] != zero_ceiling) lowest_ceiling_ = std::min(lowest_ceiling_, ceiling_[h]);
  }
}

// After a rebuild: a haplotype at +0.0 must stay there; one that may be in a left-out pair (its
// ceiling plus the lowest one reaches `underflow_sum`) must stay below 2^(ceiling+1); any other
// is free.
void em_kernel::set_bounds() const {
  const std::size_t H = number_of_haplotypes_;
  bound_.resize(H);
  for (std::size_t h = 0; h < H; ++h) {
    if (ceiling_[h] == zero_ceiling) {
      bound_[h] = std::numeric_limits<double>::denorm_min();
    } else if (ceiling_[h] + lowest_ceiling_ > underflow_sum) {
      ceiling_[h] = free_ceiling;
      bound_[h] = std::numeric_limits<double>::infinity();
    } else {
      bound_[h] = power_of_two(ceiling_[h] + 1);
    }
  }
}

// Pack p of `source` (the full lists or the left-out ones themselves) into the left-out lists, at
// the same place, without the diplotypes whose product is certainly +0.0.
void em_kernel::drop_zero_pairs(const pack_lists& source, std::size_t p, scratch& work) const {
  const pack_entry& from = source.packs[p];
  pack_entry& to = live_.packs[p];
  const std::uint32_t* haplotypes = source.haplotypes.data() + from.haplotypes_begin;
  const std::size_t m = from.haplotypes_end - from.haplotypes_begin;
  // Per position its ceiling, and whether a kept diplotype holds it yet (0 when one does).
  std::vector<std::uint32_t>& remap = work.remap;
  std::vector<int>& ceiling = work.ceiling;
  int lowest = free_ceiling;
  for (std::size_t k = 0; k < m; ++k) {
    ceiling[k] = ceiling_[haplotypes[k]];
    lowest = std::min(lowest, ceiling[k]);
    remap[k] = 1;
  }
  const auto copy_pack = [&](const pack_lists& lists, const pack_entry& entry) {
    std::copy(lists.pairs.begin() + entry.pairs_begin, lists.pairs.begin() + entry.pairs_end,
              live_.pairs.begin() + entry.pairs_begin);
    std::copy(lists.classes.begin() + entry.pairs_begin, lists.classes.begin() + entry.pairs_end,
              live_.classes.begin() + entry.pairs_begin);
    std::copy(lists.haplotypes.begin() + entry.haplotypes_begin,
              lists.haplotypes.begin() + entry.haplotypes_end,
              live_.haplotypes.begin() + entry.haplotypes_begin);
    to = entry;
  };
  if (2 * lowest > underflow_sum) {
    // No two ceilings of the pack reach the sum: its lists are kept as they are.
    if (&source != &live_) copy_pack(source, from);
    return;
  }
  // Kept diplotypes in list order, first with their positions in the source list. Every
  // diplotype is written and only a kept one advances the end (no branch on the pattern); the
  // writes trail the reads when the source is the left-out lists themselves.
  const std::size_t count = from.pairs_end - from.pairs_begin;
  std::uint32_t* out_pairs = live_.pairs.data() + from.pairs_begin;
  std::uint8_t* out_classes = live_.classes.data() + from.pairs_begin;
  const std::uint32_t* in_pairs = source.pairs.data() + from.pairs_begin;
  const std::uint8_t* in_classes = source.classes.data() + from.pairs_begin;
  std::size_t kept = 0;
  for (std::size_t d = 0; d < count; ++d) {
    const std::uint32_t pair = in_pairs[d];
    const std::uint8_t pair_class = in_classes[d];
    const std::uint32_t a = pair & position_mask, b = pair >> position_bits;
    const bool keep = ceiling[a] + ceiling[b] > underflow_sum;
    const std::uint32_t clear = keep ? 0 : ~std::uint32_t{0};
    remap[a] &= clear;
    remap[b] &= clear;
    out_pairs[kept] = pair;
    out_classes[kept] = pair_class;
    kept += keep;
  }
  if (kept == 0) {
    // No diplotype left: the pack keeps its full lists, whose sums are the plain ones.
    copy_pack(full_, full_.packs[p]);
    return;
  }
  // Kept haplotypes in list order; a position that is not kept gets a number no kept diplotype
  // reads.
  std::uint32_t* out = live_.haplotypes.data() + from.haplotypes_begin;
  std::uint32_t kept_haplotypes = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const bool keep = remap[k] == 0;
    out[kept_haplotypes] = haplotypes[k];
    remap[k] = kept_haplotypes;
    kept_haplotypes += keep;
  }
  for (std::size_t d = 0; d < kept; ++d) {
    const std::uint32_t pair = out_pairs[d];
    out_pairs[d] = remap[pair & position_mask] | (remap[pair >> position_bits] << position_bits);
  }
  to = from;
  to.pairs_end = static_cast<std::uint32_t>(from.pairs_begin + kept);
  to.haplotypes_end = from.haplotypes_begin + kept_haplotypes;
}

double em_kernel::likelihood(const estimate_set& table, std::span<const double> f) const {
  const pack_lists& lists = lists_for(table, f);
  used_pairs_ = lists.pairs_used;
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  // Each pack's term count log10 S on either thread, summed in pack order here.
  share_packs(lists, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t p = first; p < last; ++p) {
      const pack_entry& pack = lists.packs[p];
      const double* q = q_of[pack.q_kind];
      const std::uint32_t* haplotypes = lists.haplotypes.data() + pack.haplotypes_begin;
      double s = 0.0;
      for (std::uint32_t d = pack.pairs_begin; d < pack.pairs_end; ++d) {
        const std::uint32_t pair = lists.pairs[d];
        s += f[haplotypes[pair & position_mask]] * f[haplotypes[pair >> position_bits]] *
             q[lists.classes[d]];
      }
      results_[p].likelihood = pack.count * std::log10(s);
    }
  });
  double total = 0.0;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) total += results_[p].likelihood;
  return total;
}

namespace {

// What the expectation of one pack adds up besides its haplotype shares.
struct pack_sums {
  double likelihood;             // S(p) = sum of f[i] f[j] q[c]
  std::array<double, 3> weight;  // W[c]
};

// Shares of one pack's diplotypes into `fs` (by list position, zero on entry), from the
// frequencies `f` of the pack's haplotypes `hap` (by list position). The class sums stay in registers: each receives w or +0.0
// (w with its bits masked out), and adding +0.0 to a sum of non-negative terms changes no bit.
// When every position lies in exactly one diplotype, once (`single`), each pair is heterozygous
// and each fs entry receives one share: storing it gives the bits of adding it to +0.0.
#if defined(__SSE2__)
// Lane masks by class: S and W[0] in one register, W[1] and W[2] in the other.
alignas(16) constexpr std::uint64_t class_lanes[3][4] = {
    {~std::uint64_t{0}, ~std::uint64_t{0}, 0, 0},
    {~std::uint64_t{0}, 0, ~std::uint64_t{0}, 0},
    {~std::uint64_t{0}, 0, 0, ~std::uint64_t{0}}};
constexpr double halving[2] = {1.0, 0.5};

template <bool single>
inline pack_sums expectation(const std::uint32_t* pair, const std::uint32_t* end,
                             const std::uint8_t* cls, const double* f, const std::uint32_t* hap,
                             const double* q, double* fs) {
  __m128d s_w0 = _mm_setzero_pd(), w1_w2 = _mm_setzero_pd();
  for (; pair != end; ++pair, ++cls) {
    const std::uint32_t i = *pair & position_mask, j = *pair >> position_bits, c = *cls;
    // Likelihood term f[i] f[j] q[c]; the expectation halves it for a heterozygous pair, whose
    // share goes half to each of its two haplotypes (times 1.0 is exact).
    const double product = f[hap[i]] * f[hap[j]] * q[c];
    const double w = product * (single ? 0.5 : halving[i != j]);
    if constexpr (single) {
      fs[i] = w;
      fs[j] = w;
    } else {
      fs[i] += w;
      fs[j] += w;
    }
    const __m128d vw = _mm_set1_pd(w);
    const __m128i* lanes = reinterpret_cast<const __m128i*>(class_lanes[c]);
    s_w0 = _mm_add_pd(s_w0, _mm_and_pd(_mm_unpacklo_pd(_mm_set_sd(product), vw),
                                       _mm_castsi128_pd(_mm_load_si128(lanes))));
    w1_w2 = _mm_add_pd(w1_w2, _mm_and_pd(vw, _mm_castsi128_pd(_mm_load_si128(lanes + 1))));
  }
  alignas(16) double lo[2], hi[2];
  _mm_store_pd(lo, s_w0);
  _mm_store_pd(hi, w1_w2);
  return {lo[0], {lo[1], hi[0], hi[1]}};
}
#else
template <bool>
inline pack_sums expectation(const std::uint32_t* pair, const std::uint32_t* end,
                             const std::uint8_t* cls, const double* f, const std::uint32_t* hap,
                             const double* q, double* fs) {
  double s = 0.0, weight0 = 0.0, weight1 = 0.0, weight2 = 0.0;
  for (; pair != end; ++pair, ++cls) {
    const std::uint32_t i = *pair & position_mask, j = *pair >> position_bits, c = *cls;
    const double product = f[hap[i]] * f[hap[j]] * q[c];
    s += product;
    const double w = product * (i != j ? 0.5 : 1.0);
    fs[i] += w;
    fs[j] += w;
    weight0 += c == 0 ? w : 0.0;
    weight1 += c == 1 ? w : 0.0;
    weight2 += c == 2 ? w : 0.0;
  }
  return {s, {weight0, weight1, weight2}};
}
#endif

// Whether 0 / t is NaN (t is zero or NaN), without the division a pack would wait for.
inline bool zero_share_is_nan(double t) { return t == 0.0 || std::isnan(t); }

// f_new[h] += shares[k] for the positions [first, last).
inline void add_shares(const std::uint32_t* haplotypes, const double* shares, std::size_t first,
                       std::size_t last, double* f_new) {
  for (std::size_t k = first; k < last; ++k) f_new[haplotypes[k]] += shares[k];
}

// A pack whose T makes 0 / T not 0 (T is 0 or not a number) gives every haplotype in
// [h_begin, h_end) that it does not list (0 / T) * count as well, a NaN of T's kind; its listed
// ones, from positions `first` on, get their shares.
void dense_fold(const std::uint32_t* haplotypes, const double* shares, std::size_t first,
                std::size_t last, std::size_t h_begin, std::size_t h_end, double zero_share,
                double* fn) {
  std::size_t k = first;
  for (std::size_t h = h_begin; h < h_end; ++h) {
    const bool listed = k < last && haplotypes[k] == h;
    fn[h] += listed ? shares[k] : zero_share;
    k += listed;
  }
}

// x[0] + x[1] + ... in this order. Late in a run most frequencies are +0.0, and adding a zero to a
// sum that starts at +0.0 (and so is never -0.0) changes no bit: stretches of zeros are passed
// over instead of lengthening the chain of dependent additions.
double sum_skipping_zeros(std::span<const double> x) {
  constexpr std::size_t stretch = 8;
  double t = 0.0;
  std::size_t k = 0;
  for (; k + stretch <= x.size(); k += stretch) {
    std::uint64_t nonzero = 0;
    for (std::size_t j = 0; j < stretch; ++j) nonzero |= std::bit_cast<std::uint64_t>(x[k + j]) << 1;
    if (nonzero == 0) continue;
    for (std::size_t j = 0; j < stretch; ++j) t += x[k + j];
  }
  for (; k < x.size(); ++k) t += x[k];
  return t;
}

// T of each pack of a group, each summed in ascending position order.
inline void totals(const double* fs, std::size_t stride, std::size_t packs, std::size_t length,
                   double* t) {
  if (packs == 1) {
    double t0 = 0.0;
    for (std::size_t k = 0; k < length; ++k) t0 += fs[k];
    t[0] = t0;
    return;
  }
  double t0 = 0.0, t1 = 0.0, t2 = 0.0, t3 = 0.0;
  for (std::size_t k = 0; k < length; ++k) {
    t0 += fs[k];
    t1 += fs[stride + k];
    t2 += fs[2 * stride + k];
    t3 += fs[3 * stride + k];
  }
  t[0] = t0;
  t[1] = t1;
  t[2] = t2;
  t[3] = t3;
}

}  // namespace

// The step of Pop_frequency_with_penetrance. The dense version clears, sums and folds all H
// entries of f_subject per pack; entries outside the pack's haplotypes are +0.0 there, and adding
// +0.0 to the running sums or (0/T)*count to f_new changes no bit, so visiting only the pack's
// own haplotypes, in ascending index order, gives the same numbers (a pack whose T is 0 or not a
// number folds all H entries, as 0/T is then NaN). Everything that accumulates across packs
// (f_new, A, U, the likelihood) receives pack p before pack p + 1.
double em_kernel::step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
                       std::span<double>, std::array<double, 3>& penetrance_new,
                       double* likelihood_of_f) {
  const pack_lists& lists = lists_for(table, f);
  used_pairs_ = lists.pairs_used;
  const bool with_likelihood = likelihood_of_f != nullptr;
  std::fill(f_new.begin(), f_new.end(), 0.0);
  const std::size_t kept_from = share_packs(lists, [&](std::size_t part, std::size_t first, std::size_t last) {
    expect_packs(lists, part, first, last, table, f.data(), with_likelihood,
                 part == 0 ? f_new.data() : nullptr);
  });
  if (kept_from < lists.packs.size()) {
    auto fold = [&](std::size_t part) { fold_shares(lists, part, kept_from, f_new.data()); };
    second()->run(fold);
  }
  std::array<double, 3> affected{0.0, 0.0, 0.0}, unaffected{0.0, 0.0, 0.0};
  double total_likelihood = 0.0;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    const pack_entry& pack = lists.packs[p];
    const pack_result& result = results_[p];
    if (with_likelihood) total_likelihood += result.likelihood;
    if (pack.q_kind == q_penetrance || pack.q_kind == q_non_penetrance) {
      std::array<double, 3>& class_sums = pack.q_kind == q_penetrance ? affected : unaffected;
      for (std::size_t c = 0; c < 3; ++c) class_sums[c] += result.class_share[c];
    }
  }
  for (std::size_t c = 0; c < 3; ++c) {
    const double n = unaffected[c] + affected[c];
    penetrance_new[c] = n == 0.0 ? 0.0 : affected[c] / n;
  }
  const double t = sum_skipping_zeros(f_new);
  divide_in_place(f_new.data(), f_new.size(), t);
  if (with_likelihood) *likelihood_of_f = total_likelihood;
  return t;
}

// Packs first .. last - 1 on the thread of part `part`: per pack its sums and T, and the shares
// of its positions, added to `f_new` in pack order when it is given, else kept for fold_shares.
void em_kernel::expect_packs(const pack_lists& lists, std::size_t part, std::size_t first,
                             std::size_t last, const estimate_set& table, const double* f,
                             bool with_likelihood, double* f_new) {
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  double* fs = scratch_[part].local_s.data();
  for (std::size_t p = first; p < last;) {
    // The group: p .. p + n - 1, each with a stretch of `stride` entries.
    std::size_t n = 1, stride = lists.packs[p].haplotypes_end - lists.packs[p].haplotypes_begin;
    while (n < group_size && p + n < last) {
      const pack_entry& next = lists.packs[p + n];
      const std::size_t wider = std::max<std::size_t>(stride, next.haplotypes_end - next.haplotypes_begin);
      if (group_size * wider > group_scratch) break;
      stride = wider;
      ++n;
    }
    std::array<pack_sums, group_size> sums{};
    for (std::size_t g = 0; g < n; ++g) {
      const pack_entry& pack = lists.packs[p + g];
      const std::uint32_t* haplotypes = lists.haplotypes.data() + pack.haplotypes_begin;
      const std::size_t m = pack.haplotypes_end - pack.haplotypes_begin;
      // Every listed position lies in a diplotype: with twice as many positions as
      // diplotypes, each lies in exactly one, once.
      const bool single = m == 2 * std::size_t{pack.pairs_end - pack.pairs_begin};
      const auto expect = single ? expectation<true> : expectation<false>;
      sums[g] = expect(lists.pairs.data() + pack.pairs_begin, lists.pairs.data() + pack.pairs_end,
                       lists.classes.data() + pack.pairs_begin, f, haplotypes, q_of[pack.q_kind],
                       fs + g * stride);
    }
    std::array<double, group_size> t{};
    totals(fs, stride, n, stride, t.data());
    for (std::size_t g = 0; g < n; ++g) {
      const pack_entry& pack = lists.packs[p + g];
      pack_result& result = results_[p + g];
      result.total = t[g];
      if (with_likelihood) result.likelihood = pack.count * std::log10(sums[g].likelihood);
      // Only packs with a phenotype enter A and U.
      const std::array<double, 3>& w = sums[g].weight;
      if (pack.q_kind != q_dummy)
        for (std::size_t c = 0; c < 3; ++c)
          result.class_share[c] = (w[c] / (w[0] + w[1] + w[2])) * pack.count;
      const std::size_t m = pack.haplotypes_end - pack.haplotypes_begin;
      const std::uint32_t* haplotypes = lists.haplotypes.data() + pack.haplotypes_begin;
      if (f_new == nullptr) {
        divide_and_scale(fs + g * stride, m, t[g], pack.count, shares_.data() + pack.haplotypes_begin);
        continue;
      }
      // Folded in stretches whose shares stay in the first-level cache. A dense pack's stretch
      // also covers the haplotypes from the one after the previous stretch's last up to its own
      // last, and the final stretch up to H.
      const bool dense = zero_share_is_nan(t[g]);
      double* shares = scratch_[part].shares.data();
      for (std::size_t k = 0; k < m; k += fold_stretch) {
        const std::size_t n_k = std::min(fold_stretch, m - k);
        divide_and_scale(fs + g * stride + k, n_k, t[g], pack.count, shares);
        if (!dense) {
          add_shares(haplotypes + k, shares, 0, n_k, f_new);
          continue;
        }
        const std::size_t h_begin = k == 0 ? 0 : haplotypes[k - 1] + std::size_t{1};
        const std::size_t h_end = k + n_k == m ? number_of_haplotypes_ : haplotypes[k + n_k - 1] + std::size_t{1};
        dense_fold(haplotypes + k, shares, 0, n_k, h_begin, h_end, (0.0 / t[g]) * pack.count, f_new);
      }
    }
    p += n;
  }
}

// What the second thread's packs (from `kept_from` on) add to f_new, after the first thread's:
// the haplotypes of part `part`, from every such pack in pack order.
void em_kernel::fold_shares(const pack_lists& lists, std::size_t part, std::size_t kept_from,
                            double* f_new) const {
  const std::size_t h_begin = part == 0 ? 0 : lists.haplotype_split;
  const std::size_t h_end = part == 0 ? lists.haplotype_split : number_of_haplotypes_;
  const std::uint32_t* haplotypes = lists.haplotypes.data();
  const double* shares = shares_.data();
  for (std::size_t p = kept_from; p < lists.packs.size(); ++p) {
    const pack_entry& pack = lists.packs[p];
    const std::size_t first = part == 0 ? pack.haplotypes_begin : pack.haplotypes_split;
    const std::size_t last = part == 0 ? pack.haplotypes_split : pack.haplotypes_end;
    const double t = results_[p].total;
    if (zero_share_is_nan(t))
      dense_fold(haplotypes, shares, first, last, h_begin, h_end, (0.0 / t) * pack.count, f_new);
    else
      add_shares(haplotypes, shares, first, last, f_new);
  }
}
