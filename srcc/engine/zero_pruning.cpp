#include "engine/zero_pruning.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmora {

namespace {

// Each haplotype gets a ceiling c, its frequency staying below 2^(c+1); a pair whose ceilings sum
// to `underflow_sum` or less has f[i] f[j] < 2^-1075, which rounds to +0.0, and times a finite q
// and halved stays +0.0.
constexpr int underflow_sum = -1077;
// A ceiling is set this many binary orders above the frequency, so that the lists outlive a
// frequency that grows a little.
constexpr int growth_margin = 8;
constexpr int zero_ceiling = -(1 << 20);  // a haplotype at +0.0: below every sum
constexpr int free_ceiling = 1 << 20;     // a haplotype in no left-out pair
// Frequencies below this (or +0.0) count as low: when the low haplotypes have grown by this share
// of the others since the last rebuild, a rebuild pays.
constexpr double low_frequency = 0x1p-538;
constexpr std::size_t rebuild_divisor = 8;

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

// What one pass over f finds: its low entries, whether all are finite, and whether one has
// reached its bound.
struct frequency_scan {
  std::size_t low = 0;
  bool finite = true;
  bool bound_reached = false;
};

// Two entries at a time (the width every x86-64 processor has), without a branch: a step scans
// every frequency.
frequency_scan scan_frequencies(std::span<const double> f, const double* bound) {
  typedef double lanes_d __attribute__((vector_size(2 * sizeof(double))));
  typedef std::int64_t lanes_i __attribute__((vector_size(2 * sizeof(std::int64_t))));
  constexpr std::size_t lanes = 2;
  lanes_i low{}, not_finite{}, reached{};
  std::size_t h = 0;
  for (; h + lanes <= f.size(); h += lanes) {
    lanes_d x, b;
    std::memcpy(&x, f.data() + h, sizeof x);
    std::memcpy(&b, bound + h, sizeof b);
    low -= x < low_frequency;  // a true comparison is -1
    const lanes_d d = x - x;   // NaN exactly where x is infinite or NaN
    not_finite |= d != d;
    reached |= ~(x < b);
  }
  frequency_scan scan;
  for (std::size_t k = 0; k < lanes; ++k) {
    scan.low += static_cast<std::size_t>(low[k]);
    scan.finite = scan.finite && not_finite[k] == 0;
    scan.bound_reached = scan.bound_reached || reached[k] != 0;
  }
  for (; h < f.size(); ++h) {
    scan.low += f[h] < low_frequency;
    scan.finite = scan.finite && std::isfinite(f[h]);
    scan.bound_reached = scan.bound_reached || !(f[h] < bound[h]);
  }
  return scan;
}

}  // namespace

const pack_lists& zero_pruning::lists_for(const pack_lists& full, std::span<const double> f,
                                          bool penetrances_finite, pack_sharing& sharing) {
  // The bounds are infinite while the pruned lists are not valid.
  bound_.resize(f.size(), std::numeric_limits<double>::infinity());
  const frequency_scan scan = scan_frequencies(f, bound_.data());
  const std::size_t low = scan.low;
  if (!penetrances_finite || !scan.finite) return full;
  if (scan.bound_reached) {
    valid_ = false;
    std::fill(bound_.begin(), bound_.end(), std::numeric_limits<double>::infinity());
    low_at_rebuild_ = 0;
  }
  const std::size_t H = f.size();
  if (low > low_at_rebuild_ && (low - low_at_rebuild_) * rebuild_divisor >= H - low_at_rebuild_) {
    const bool from_full = !valid_;
    set_ceilings(f, from_full);
    if (from_full) live_ = full;
    std::size_t widest = 0;
    for (const pack_entry& pack : full.packs) widest = std::max(widest, pack.number_of_haplotypes());
    for (pack_scratch& work : scratch_) {
      work.ceiling.resize(widest);
      work.remap.resize(widest);
    }
    // Each pack is rebuilt at its own place, so the threads can share the packs out.
    std::array<std::size_t, 2> pairs_used{0, 0};
    sharing.share([&](std::size_t part, std::size_t first, std::size_t last) {
      for (std::size_t p = first; p < last; ++p) {
        drop_zero_pairs(full, p, scratch_[part]);
        pairs_used[part] += live_.packs[p].number_of_pairs();
      }
    });
    live_.pairs_used = pairs_used[0] + pairs_used[1];
    set_bounds();
    valid_ = true;
    low_at_rebuild_ = low;
  }
  return valid_ ? live_ : full;
}

// The ceilings of a rebuild: each frequency's binary order plus the margin, no higher than the
// ceiling a left-out pair already relies on (unless the lists start again from the full ones).
void zero_pruning::set_ceilings(std::span<const double> f, bool from_full) {
  ceiling_.resize(f.size(), free_ceiling);
  lowest_ceiling_ = free_ceiling;
  for (std::size_t h = 0; h < f.size(); ++h) {
    const int now = f[h] == 0.0 ? zero_ceiling : binary_order(f[h]) + growth_margin;
    ceiling_[h] = from_full ? now : std::min(ceiling_[h], now);
    if (ceiling_[h] != zero_ceiling) lowest_ceiling_ = std::min(lowest_ceiling_, ceiling_[h]);
  }
}

// After a rebuild: a haplotype at +0.0 must stay there; one that may be in a left-out pair (its
// ceiling plus the lowest one reaches `underflow_sum`) must stay below 2^(ceiling+1); any other
// is free.
void zero_pruning::set_bounds() {
  bound_.resize(ceiling_.size());
  for (std::size_t h = 0; h < ceiling_.size(); ++h) {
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

// Pack p of the pruned lists (a copy of the full ones after a rebuild from them) without the
// diplotypes whose product is now certainly +0.0, in place.
void zero_pruning::drop_zero_pairs(const pack_lists& full, std::size_t p, pack_scratch& work) {
  std::vector<int>& pack_ceiling = work.ceiling;
  std::vector<std::uint32_t>& remap = work.remap;
  pack_entry& pack = live_.packs[p];
  std::uint32_t* haplotypes = live_.haplotypes.data() + pack.haplotypes_begin;
  const std::size_t m = pack.number_of_haplotypes();
  int lowest = free_ceiling;
  for (std::size_t k = 0; k < m; ++k) {
    pack_ceiling[k] = ceiling_[haplotypes[k]];
    lowest = std::min(lowest, pack_ceiling[k]);
    remap[k] = 1;
  }
  // No two ceilings of the pack reach the sum: its lists stay as they are.
  if (2 * lowest > underflow_sum) return;
  // Kept diplotypes in list order, first with their old positions. Every diplotype is written
  // and only a kept one advances the end (no branch on the pattern); the writes trail the reads.
  std::uint32_t* pairs = live_.pairs.data() + pack.pairs_begin;
  std::uint8_t* classes = live_.classes.data() + pack.pairs_begin;
  const std::size_t count = pack.pairs_end - pack.pairs_begin;
  std::size_t kept = 0;
  for (std::size_t d = 0; d < count; ++d) {
    const std::uint32_t pair = pairs[d];
    const std::uint8_t pair_class = classes[d];
    const std::uint32_t a = pair & position_mask, b = pair >> position_bits;
    const bool keep = pack_ceiling[a] + pack_ceiling[b] > underflow_sum;
    const std::uint32_t clear = keep ? 0 : ~std::uint32_t{0};
    remap[a] &= clear;
    remap[b] &= clear;
    pairs[kept] = pair;
    classes[kept] = pair_class;
    kept += keep;
  }
  if (kept == 0) {
    // No diplotype left: the pack takes its full lists back, whose sums are the plain ones.
    const pack_entry& whole = full.packs[p];
    std::copy(full.pairs.begin() + whole.pairs_begin, full.pairs.begin() + whole.pairs_end, pairs);
    std::copy(full.classes.begin() + whole.pairs_begin, full.classes.begin() + whole.pairs_end, classes);
    std::copy(full.haplotypes.begin() + whole.haplotypes_begin,
              full.haplotypes.begin() + whole.haplotypes_end, haplotypes);
    pack = whole;
    return;
  }
  // Kept haplotypes in list order (remap 0), and the diplotypes' positions among them; a
  // position not kept gets a number no kept diplotype reads.
  std::uint32_t kept_haplotypes = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const bool keep = remap[k] == 0;
    haplotypes[kept_haplotypes] = haplotypes[k];
    remap[k] = kept_haplotypes;
    kept_haplotypes += keep;
  }
  for (std::size_t d = 0; d < kept; ++d) {
    const std::uint32_t pair = pairs[d];
    pairs[d] = remap[pair & position_mask] | (remap[pair >> position_bits] << position_bits);
  }
  pack.pairs_end = static_cast<std::uint32_t>(pack.pairs_begin + kept);
  pack.haplotypes_end = pack.haplotypes_begin + kept_haplotypes;
}

}  // namespace velmora
