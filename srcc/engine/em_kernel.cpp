#include "engine/em_kernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/fork_join.h"
#include "base/machine.h"
#include "engine/inheritance.h"
#include "numeric/vector_division.h"

namespace velmora {

namespace {

// ---------------------------------------------------------------------------------------------
// The lists: per pack its count, its penetrance vector kind, its distinct haplotypes in
// ascending index order, and its diplotypes as two 16-bit positions in that list plus a class.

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

struct pack_entry {
  double count;
  std::uint32_t pairs_begin, pairs_end;
  std::uint32_t haplotypes_begin, haplotypes_end;
  std::uint8_t q_kind;

  std::size_t number_of_haplotypes() const { return haplotypes_end - haplotypes_begin; }
};

// Diplotype d of a pack: positions pairs[d] & position_mask and pairs[d] >> position_bits in the
// pack's haplotype list, class classes[d].
struct pack_lists {
  std::vector<pack_entry> packs;
  std::vector<std::uint32_t> pairs;
  std::vector<std::uint8_t> classes;
  std::vector<std::uint32_t> haplotypes;  // per pack, its distinct indices ascending
  std::size_t pairs_used = 0;  // the diplotypes of all packs (a list may stop short of its place)
};

// Sorts every pack's haplotype list by one counting sort over all of them: the packs listing
// haplotype h, in pack order, take h in turn.
void sort_pack_haplotypes(pack_lists& lists, std::size_t H) {
  std::vector<std::uint32_t> packs_before(H + 1, 0), by_haplotype(lists.haplotypes.size()),
      next_slot(lists.packs.size());
  for (const std::uint32_t h : lists.haplotypes) ++packs_before[h + 1];
  for (std::size_t h = 0; h < H; ++h) packs_before[h + 1] += packs_before[h];
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    next_slot[p] = lists.packs[p].haplotypes_begin;
    for (std::uint32_t k = lists.packs[p].haplotypes_begin; k < lists.packs[p].haplotypes_end; ++k)
      by_haplotype[packs_before[lists.haplotypes[k]]++] = static_cast<std::uint32_t>(p);
  }
  for (std::size_t h = 0, k = 0; h < H; ++h)
    for (; k < packs_before[h]; ++k) lists.haplotypes[next_slot[by_haplotype[k]]++] = static_cast<std::uint32_t>(h);
}

pack_lists flatten(const estimate_set& table) {
  const auto H = static_cast<std::size_t>(table.number_of_haplotypes);
  if (H > std::size_t{1} << position_bits) throw std::invalid_argument("em_kernel: too many haplotypes");
  pack_lists lists;
  std::size_t total = 0;
  for (const genotype_pack& pack : table.geno_info) total += static_cast<std::size_t>(pack.number_of_combi);
  lists.packs.reserve(table.geno_info.size());
  lists.pairs.reserve(total);
  lists.classes.reserve(total);
  // At most two haplotypes per diplotype: pages reserved but not written cost nothing, a
  // reallocation costs a copy.
  lists.haplotypes.reserve(2 * total);
  // First each pack's distinct haplotypes, by the pack that last listed each (numbered from 1).
  std::vector<std::uint32_t> listed_by(H, 0);
  for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
    const genotype_pack& pack = table.geno_info[p];
    const std::span<const diplotype> combi = table.combi_of(p);
    if (pack.dclass.size() != combi.size())
      throw std::invalid_argument("em_kernel: a pack without its class array");
    pack_entry entry{pack.count, 0, 0, static_cast<std::uint32_t>(lists.haplotypes.size()), 0,
                     q_kind_of(pack.phenotype)};
    const auto mark = static_cast<std::uint32_t>(p + 1);
    for (const diplotype& d : combi)
      for (const std::int32_t h : {d.first, d.second}) {
        if (h < 0 || static_cast<std::size_t>(h) >= H)
          throw std::invalid_argument("em_kernel: haplotype index out of range");
        if (listed_by[static_cast<std::size_t>(h)] == mark) continue;
        listed_by[static_cast<std::size_t>(h)] = mark;
        lists.haplotypes.push_back(static_cast<std::uint32_t>(h));
      }
    entry.haplotypes_end = static_cast<std::uint32_t>(lists.haplotypes.size());
    lists.packs.push_back(entry);
  }
  sort_pack_haplotypes(lists, H);
  // Then the diplotypes as positions in their pack's list.
  std::vector<std::uint32_t>& position = listed_by;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    const std::span<const diplotype> combi = table.combi_of(p);
    pack_entry& entry = lists.packs[p];
    for (std::uint32_t k = entry.haplotypes_begin; k < entry.haplotypes_end; ++k)
      position[lists.haplotypes[k]] = k - entry.haplotypes_begin;
    entry.pairs_begin = static_cast<std::uint32_t>(lists.pairs.size());
    for (std::size_t d = 0; d < combi.size(); ++d) {
      lists.pairs.push_back(position[static_cast<std::size_t>(combi[d].first)] |
                            (position[static_cast<std::size_t>(combi[d].second)] << position_bits));
      lists.classes.push_back(table.geno_info[p].dclass[d].penetrance_class);
    }
    entry.pairs_end = static_cast<std::uint32_t>(lists.pairs.size());
  }
  lists.pairs_used = lists.pairs.size();
  return lists;
}

// ---------------------------------------------------------------------------------------------
// The lists without the diplotypes whose product is certainly +0.0. Late in a run many
// haplotypes reach a frequency of exactly +0.0, and many more become so small that f[i] f[j]
// underflows to +0.0: such a diplotype adds exactly +0.0 to every sum it enters (while all
// frequencies and penetrances are finite). Each haplotype gets a ceiling c, its frequency staying
// below 2^(c+1); a pair whose ceilings sum to `underflow_sum` or less has f[i] f[j] < 2^-1075,
// which rounds to +0.0, and times a finite q and halved stays +0.0.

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

class zero_pruning {
 public:
  // The lists to use for `f`: the pruned ones, rebuilt first when enough further haplotypes have
  // become low (in place) or a bound was reached (from the full lists); the full ones when a
  // frequency or penetrance is not finite, for 0 times it is then not 0. Each pack keeps its place
  // in the full lists, so a pack that loses no diplotype costs a rebuild nothing.
  const pack_lists& lists_for(const pack_lists& full, std::span<const double> f, bool penetrances_finite);
  // Counts the rebuilds, so that what depends on the pruned lists knows when to follow.
  std::size_t rebuilds() const { return rebuilds_; }

 private:
  void set_ceilings(std::span<const double> f, bool from_full);
  void set_bounds();
  void drop_zero_pairs(const pack_lists& full, std::size_t p);

  pack_lists live_;
  bool valid_ = false;  // while every frequency stays below its bound
  std::vector<int> ceiling_;
  int lowest_ceiling_ = 0;  // of the haplotypes not at +0.0
  std::vector<double> bound_;
  std::size_t low_at_rebuild_ = 0;
  std::size_t rebuilds_ = 0;
  // Of the pack being rebuilt, per position: its ceiling, and its new position (first whether a
  // kept diplotype holds it: 0 when one does).
  std::vector<int> pack_ceiling_;
  std::vector<std::uint32_t> remap_;
};

const pack_lists& zero_pruning::lists_for(const pack_lists& full, std::span<const double> f,
                                          bool penetrances_finite) {
  // One pass over f: its low entries, whether all are finite, and whether one has reached its
  // bound (infinite while the pruned lists are not valid).
  bound_.resize(f.size(), std::numeric_limits<double>::infinity());
  std::size_t low = 0;
  bool finite = true, bound_reached = false;
  for (std::size_t h = 0; h < f.size(); ++h) {
    low += f[h] < low_frequency;
    finite &= std::isfinite(f[h]);
    bound_reached |= !(f[h] < bound_[h]);
  }
  if (!penetrances_finite || !finite) return full;
  if (bound_reached) {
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
    pack_ceiling_.resize(widest);
    remap_.resize(widest);
    live_.pairs_used = 0;
    for (std::size_t p = 0; p < live_.packs.size(); ++p) {
      drop_zero_pairs(full, p);
      live_.pairs_used += live_.packs[p].pairs_end - live_.packs[p].pairs_begin;
    }
    set_bounds();
    valid_ = true;
    low_at_rebuild_ = low;
    ++rebuilds_;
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
void zero_pruning::drop_zero_pairs(const pack_lists& full, std::size_t p) {
  pack_entry& pack = live_.packs[p];
  std::uint32_t* haplotypes = live_.haplotypes.data() + pack.haplotypes_begin;
  const std::size_t m = pack.number_of_haplotypes();
  int lowest = free_ceiling;
  for (std::size_t k = 0; k < m; ++k) {
    pack_ceiling_[k] = ceiling_[haplotypes[k]];
    lowest = std::min(lowest, pack_ceiling_[k]);
    remap_[k] = 1;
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
    const bool keep = pack_ceiling_[a] + pack_ceiling_[b] > underflow_sum;
    const std::uint32_t clear = keep ? 0 : ~std::uint32_t{0};
    remap_[a] &= clear;
    remap_[b] &= clear;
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
  // Kept haplotypes in list order (remap_ 0), and the diplotypes' positions among them; a
  // position not kept gets a number no kept diplotype reads.
  std::uint32_t kept_haplotypes = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const bool keep = remap_[k] == 0;
    haplotypes[kept_haplotypes] = haplotypes[k];
    remap_[k] = kept_haplotypes;
    kept_haplotypes += keep;
  }
  for (std::size_t d = 0; d < kept; ++d) {
    const std::uint32_t pair = pairs[d];
    pairs[d] = remap_[pair & position_mask] | (remap_[pair >> position_bits] << position_bits);
  }
  pack.pairs_end = static_cast<std::uint32_t>(pack.pairs_begin + kept);
  pack.haplotypes_end = pack.haplotypes_begin + kept_haplotypes;
}

// ---------------------------------------------------------------------------------------------
// The arithmetic of one pack. With S = sum over its diplotypes of f[i] f[j] q[c], the
// likelihood term is count log10 S; the expectation gives each diplotype the weight
// w = f[i] f[j] q[c] (halved for a heterozygous pair, whose share goes half to each of its two
// haplotypes), its positions the sums fs of their weights, T the sum of fs, each haplotype
// (fs / T) count, and each class the share (W[c] / (W[0] + W[1] + W[2])) count.

struct pack_sums {
  double likelihood;             // S
  std::array<double, 3> weight;  // W[c]
};

// The weights of one pack's diplotypes into `fs` (by position, zero on entry). Every class sum
// receives w or +0.0, and adding +0.0 to a sum of non-negative terms changes no bit.
pack_sums expect_pack(const std::uint32_t* pair, const std::uint32_t* end, const std::uint8_t* cls,
                      const double* f, const std::uint32_t* hap, const double* q, double* fs) {
  double s = 0.0, weight0 = 0.0, weight1 = 0.0, weight2 = 0.0;
  for (; pair != end; ++pair, ++cls) {
    const std::uint32_t i = *pair & position_mask, j = *pair >> position_bits, c = *cls;
    const double product = f[hap[i]] * f[hap[j]] * q[c];
    s += product;
    const double w = product * (i != j ? 0.5 : 1.0);  // times 1.0 is exact
    fs[i] += w;
    fs[j] += w;
    weight0 += c == 0 ? w : 0.0;
    weight1 += c == 1 ? w : 0.0;
    weight2 += c == 2 ? w : 0.0;
  }
  return {s, {weight0, weight1, weight2}};
}

// Whether 0 / t is NaN (t is zero or NaN), without the division a pack would wait for.
bool zero_share_is_nan(double t) { return t == 0.0 || std::isnan(t); }

// f_new[haplotypes[k]] += shares[k] for the positions [first, last). A pack whose T makes 0 / T
// NaN gives every haplotype of [h_begin, h_end) that it does not list (0 / T) count as well.
void fold(const std::uint32_t* haplotypes, const double* shares, std::size_t first, std::size_t last,
          std::size_t h_begin, std::size_t h_end, double t, double count, double* f_new) {
  if (!zero_share_is_nan(t)) {
    for (std::size_t k = first; k < last; ++k) f_new[haplotypes[k]] += shares[k];
    return;
  }
  const double zero_share = (0.0 / t) * count;
  std::size_t k = first;
  for (std::size_t h = h_begin; h < h_end; ++h) {
    const bool listed = k < last && haplotypes[k] == h;
    f_new[h] += listed ? shares[k] : zero_share;
    k += listed;
  }
}

// ---------------------------------------------------------------------------------------------
// Work shared between threads. Part 0 takes the first packs and adds their shares to the new
// frequencies as it goes; each other part takes the next packs and keeps their shares. Then the
// haplotypes are split, each part adding the kept shares, in pack order, to its own haplotypes.
// Every new frequency thus receives the packs in pack order, as on one thread.

struct work_split {
  std::vector<std::size_t> pack_begin;       // part k takes packs [pack_begin[k], pack_begin[k + 1])
  std::vector<std::size_t> haplotype_begin;  // and folds the kept shares of [haplotype_begin[k], ..[k + 1])
};

// Packs cut into parts of about equal work (diplotypes and positions); haplotypes cut so that
// each part folds about as many kept shares.
work_split split_work(const pack_lists& lists, std::size_t parts, std::size_t H) {
  const auto work_of = [](const pack_entry& pack) {
    return std::size_t{pack.pairs_end - pack.pairs_begin} + pack.number_of_haplotypes();
  };
  std::size_t work = 0;
  for (const pack_entry& pack : lists.packs) work += work_of(pack);
  work_split split;
  std::size_t done = 0;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    while (split.pack_begin.size() < parts && done * parts >= split.pack_begin.size() * work)
      split.pack_begin.push_back(p);
    done += work_of(lists.packs[p]);
  }
  split.pack_begin.resize(parts + 1, lists.packs.size());
  std::vector<std::size_t> kept_at(H, 0);
  std::size_t kept = 0;
  for (std::size_t p = split.pack_begin[1]; p < lists.packs.size(); ++p)
    for (std::uint32_t k = lists.packs[p].haplotypes_begin; k < lists.packs[p].haplotypes_end; ++k) {
      ++kept_at[lists.haplotypes[k]];
      ++kept;
    }
  std::size_t below = 0;
  for (std::size_t h = 0; h < H; ++h) {
    while (split.haplotype_begin.size() < parts && below * parts >= split.haplotype_begin.size() * kept)
      split.haplotype_begin.push_back(h);
    below += kept_at[h];
  }
  split.haplotype_begin.resize(parts + 1, H);
  return split;
}

// A run of this many diplotypes or more shares its steps between two threads.
constexpr std::size_t parallel_pairs = 32768;

// What one pack gives the sums across packs besides its shares.
struct pack_result {
  double likelihood;                  // count log10 S
  std::array<double, 3> class_share;  // (W[c] / (W[0] + W[1] + W[2])) count
  double total;                       // T
};

// A part's scratch: the weights by position (all zero between steps) and their shares.
struct part_scratch {
  std::vector<double> fs, shares;
};

}  // namespace

struct em_kernel::state {
  std::size_t H = 0;
  pack_lists full;
  zero_pruning pruning;
  std::unique_ptr<fork_join> threads;  // none: one thread
  work_split split;
  const pack_lists* split_lists = nullptr;  // the lists `split` was made for, at
  std::size_t split_rebuilds = 0;           // this many rebuilds of the pruned ones
  std::vector<part_scratch> scratch;
  std::vector<double> kept_shares;  // by position, of the packs of parts 1 ..
  std::vector<pack_result> results;
  std::size_t pairs_used = 0;

  std::size_t parts() const { return threads ? threads->parts() : 1; }
  const pack_lists& lists_for(const estimate_set& table, std::span<const double> f);
  template <class Job>
  void on_parts(Job& job);
  void expect_packs(const pack_lists& lists, std::size_t part, const estimate_set& table,
                    const double* f, bool with_likelihood, double* f_new);
  void fold_kept_shares(const pack_lists& lists, std::size_t part, double* f_new) const;
};

// The lists for `f`, with the split of their work between the parts.
const pack_lists& em_kernel::state::lists_for(const estimate_set& table, std::span<const double> f) {
  bool finite = true;
  for (const double* q : penetrance_vectors(table))
    for (std::size_t c = 0; c < 3; ++c) finite = finite && std::isfinite(q[c]);
  const pack_lists& lists = pruning.lists_for(full, f.first(H), finite);
  if (&lists != split_lists || pruning.rebuilds() != split_rebuilds) {
    split = split_work(lists, parts(), H);
    split_lists = &lists;
    split_rebuilds = pruning.rebuilds();
  }
  pairs_used = lists.pairs_used;
  return lists;
}

template <class Job>
void em_kernel::state::on_parts(Job& job) {
  if (threads)
    threads->run(job);
  else
    job(std::size_t{0});
}

em_kernel::em_kernel(const estimate_set& table, int threads) : state_(std::make_unique<state>()) {
  state& s = *state_;
  s.H = static_cast<std::size_t>(table.number_of_haplotypes);
  s.full = flatten(table);
  s.results.assign(s.full.packs.size(), pack_result{});
  if (threads == 0) threads = s.full.pairs.size() >= parallel_pairs && available_cores() >= 2 ? 2 : 1;
  if (threads >= 2) {
    try {
      s.threads = std::make_unique<fork_join>(2);
      s.kept_shares.resize(s.full.haplotypes.size());
    } catch (const std::system_error&) {
      // No second thread to be had: the kernel goes on alone.
    }
  }
  std::size_t widest = 0;
  for (const pack_entry& pack : s.full.packs) widest = std::max(widest, pack.number_of_haplotypes());
  s.scratch.resize(s.parts());
  for (part_scratch& scratch : s.scratch) {
    scratch.fs.assign(widest, 0.0);
    scratch.shares.assign(widest, 0.0);
  }
}

em_kernel::~em_kernel() = default;

std::size_t em_kernel::number_of_haplotypes() const { return state_->H; }
std::size_t em_kernel::number_of_pairs() const { return state_->full.pairs.size(); }
std::size_t em_kernel::number_of_pairs_used() const { return state_->pairs_used; }

std::array<const double*, 3> em_kernel::penetrance_vectors(const estimate_set& table) {
  return {table.non_penetrance.data(), table.penetrance.data(), dummy_penetrance.data()};
}

std::size_t em_kernel::bytes_per_diplotype() {
  constexpr std::size_t list_entry = sizeof(std::uint32_t) + sizeof(std::uint8_t) +
                                     2 * sizeof(std::uint32_t);  // pair, class, two positions
  return 2 * list_entry + 2 * sizeof(double);  // full and pruned lists, kept shares
}

double em_kernel::likelihood(const estimate_set& table, std::span<const double> f) {
  state& s = *state_;
  const pack_lists& lists = s.lists_for(table, f);
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  // Each pack's term count log10 S on its part, summed in pack order here.
  auto job = [&](std::size_t part) {
    for (std::size_t p = s.split.pack_begin[part]; p < s.split.pack_begin[part + 1]; ++p) {
      const pack_entry& pack = lists.packs[p];
      const double* q = q_of[pack.q_kind];
      const std::uint32_t* haplotypes = lists.haplotypes.data() + pack.haplotypes_begin;
      double sum = 0.0;
      for (std::uint32_t d = pack.pairs_begin; d < pack.pairs_end; ++d) {
        const std::uint32_t pair = lists.pairs[d];
        sum += f[haplotypes[pair & position_mask]] * f[haplotypes[pair >> position_bits]] *
               q[lists.classes[d]];
      }
      s.results[p].likelihood = pack.count * std::log10(sum);
    }
  };
  s.on_parts(job);
  double total = 0.0;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) total += s.results[p].likelihood;
  return total;
}

// The step of Pop_frequency_with_penetrance. The plain step clears, sums and folds all H entries
// of f_subject per pack; entries outside the pack's haplotypes are +0.0 there, and adding +0.0 to
// the running sums or (0/T) count to f_new changes no bit, so visiting only the pack's own
// haplotypes, in ascending index order, gives the same numbers (a pack whose T is 0 or not a
// number folds all H entries, as 0/T is then NaN). Everything that accumulates across packs
// (f_new, A, U, the likelihood) receives pack p before pack p + 1.
double em_kernel::step(const estimate_set& table, std::span<const double> f, std::span<double> f_new,
                       std::span<double>, std::array<double, 3>& penetrance_new,
                       double* likelihood_of_f) {
  state& s = *state_;
  const pack_lists& lists = s.lists_for(table, f);
  const bool with_likelihood = likelihood_of_f != nullptr;
  std::fill(f_new.begin(), f_new.end(), 0.0);
  auto expect = [&](std::size_t part) {
    s.expect_packs(lists, part, table, f.data(), with_likelihood, f_new.data());
  };
  s.on_parts(expect);
  if (s.split.pack_begin[1] < lists.packs.size()) {
    auto fold_kept = [&](std::size_t part) { s.fold_kept_shares(lists, part, f_new.data()); };
    s.on_parts(fold_kept);
  }
  // A = affected and U = unaffected class sums; penetrance c = A[c] / (A[c] + U[c]).
  std::array<double, 3> affected{0.0, 0.0, 0.0}, unaffected{0.0, 0.0, 0.0};
  double total_likelihood = 0.0;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    const pack_entry& pack = lists.packs[p];
    const pack_result& result = s.results[p];
    if (with_likelihood) total_likelihood += result.likelihood;
    if (pack.q_kind == q_dummy) continue;  // only packs with a phenotype enter A and U
    std::array<double, 3>& class_sums = pack.q_kind == q_penetrance ? affected : unaffected;
    for (std::size_t c = 0; c < 3; ++c) class_sums[c] += result.class_share[c];
  }
  for (std::size_t c = 0; c < 3; ++c) {
    const double n = unaffected[c] + affected[c];
    penetrance_new[c] = n == 0.0 ? 0.0 : affected[c] / n;
  }
  double t = 0.0;
  for (const double x : f_new) t += x;
  divide_in_place(f_new.data(), f_new.size(), t);
  if (with_likelihood) *likelihood_of_f = total_likelihood;
  return t;
}

// The packs of part `part`: per pack its sums and T, and the shares of its positions, added to
// `f_new` in pack order on part 0, kept for fold_kept_shares on the others.
void em_kernel::state::expect_packs(const pack_lists& lists, std::size_t part,
                                    const estimate_set& table, const double* f,
                                    bool with_likelihood, double* f_new) {
  const std::array<const double*, 3> q_of = penetrance_vectors(table);
  double* fs = scratch[part].fs.data();
  for (std::size_t p = split.pack_begin[part]; p < split.pack_begin[part + 1]; ++p) {
    const pack_entry& pack = lists.packs[p];
    const std::uint32_t* haplotypes = lists.haplotypes.data() + pack.haplotypes_begin;
    const std::size_t m = pack.number_of_haplotypes();
    const pack_sums sums = expect_pack(lists.pairs.data() + pack.pairs_begin,
                                       lists.pairs.data() + pack.pairs_end,
                                       lists.classes.data() + pack.pairs_begin, f, haplotypes,
                                       q_of[pack.q_kind], fs);
    double t = 0.0;
    for (std::size_t k = 0; k < m; ++k) t += fs[k];
    pack_result& result = results[p];
    result.total = t;
    if (with_likelihood) result.likelihood = pack.count * std::log10(sums.likelihood);
    const std::array<double, 3>& w = sums.weight;
    if (pack.q_kind != q_dummy)
      for (std::size_t c = 0; c < 3; ++c) result.class_share[c] = (w[c] / (w[0] + w[1] + w[2])) * pack.count;
    if (part != 0) {
      divide_and_scale(fs, m, t, pack.count, kept_shares.data() + pack.haplotypes_begin);
      continue;
    }
    double* shares = scratch[part].shares.data();
    divide_and_scale(fs, m, t, pack.count, shares);
    fold(haplotypes, shares, 0, m, 0, H, t, pack.count, f_new);
  }
}

// What the packs of parts 1 .. add to f_new, after those of part 0: the haplotypes of part
// `part`, from every such pack in pack order.
void em_kernel::state::fold_kept_shares(const pack_lists& lists, std::size_t part, double* f_new) const {
  const std::size_t h_begin = split.haplotype_begin[part], h_end = split.haplotype_begin[part + 1];
  const std::uint32_t* haplotypes = lists.haplotypes.data();
  for (std::size_t p = split.pack_begin[1]; p < lists.packs.size(); ++p) {
    const pack_entry& pack = lists.packs[p];
    const std::uint32_t* first = haplotypes + pack.haplotypes_begin;
    const std::uint32_t* last = haplotypes + pack.haplotypes_end;
    const auto k_begin = static_cast<std::size_t>(std::lower_bound(first, last, h_begin) - haplotypes);
    const auto k_end = static_cast<std::size_t>(std::lower_bound(first, last, h_end) - haplotypes);
    fold(haplotypes, kept_shares.data(), k_begin, k_end, h_begin, h_end, results[p].total,
         pack.count, f_new);
  }
}

}  // namespace velmora
