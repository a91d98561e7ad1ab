// The textbook likelihood of the packs: for pack p with count n_p,
//   ln L = sum_p n_p ln S_p,  S_p = sum over its diplotypes {i, j} of m f_i f_j w_p(c),
// m = 2 for i != j and 1 for i == j (Hardy-Weinberg), w_p(c) the penetrance of the diplotype's
// class c for an affected pack, its complement for an unaffected one and 1 otherwise. The EM step
// gives each diplotype its posterior share of the pack; a frequency is the expected number of its
// copies over 2 N, a penetrance the expected affected share of its class. The step is accelerated
// by SQUAREM (Varadhan and Roland's squared extrapolation) with a monotone safeguard.

#include "engine/standard_estimation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "base/machine.h"
#include "base/worker_pool.h"
#include "engine/em_estimation.h"
#include "engine/inheritance.h"
#include "numeric/chi_square.h"

namespace velmora {

namespace {

constexpr double minus_infinity = -std::numeric_limits<double>::infinity();
// Level of the intervals: the 1-df chi-square cut-off at this upper-tail probability.
constexpr double interval_tail = 0.05;
// Shortened extrapolations tried in a cycle before the plain EM point is kept.
constexpr int max_backtracks = 8;

// A frequency below this counts as 0 in a fit: the haplotype leaves the lists (most of the
// thousands of haplotypes a cohort's lists hold head for 0 at the maximum, and a step over only the
// live pairs is many times shorter). Far below any frequency that moves a printed figure; a
// haplotype left at 0 that would raise the likelihood comes back at the fit's end. A run's lists
// may lower it further (textbook_lists::dead_frequency).
constexpr double highest_dead_frequency = 1e-12;
// A haplotype at 0 comes back when its derivative of ln L exceeds 2N (what every haplotype above 0
// has at a maximum) by more than this share, at revived_frequency.
constexpr double revive_margin = 1e-6;
constexpr double revived_frequency = 1e-8;
// Rounds of comebacks in one fit, against a haplotype that keeps falling back to 0.
constexpr int max_revivals = 20;

constexpr std::uint8_t unaffected_row = 0, affected_row = 1, other_row = 2;

struct flat_pack {
  double count;
  std::uint8_t row;        // of class_weights: unaffected, affected or other
  std::size_t begin, end;  // its pairs
};
// 12 bytes: a run of tens of millions of diplotypes holds these beside its own lists.
struct flat_pair {
  std::uint32_t first, second;  // haplotype indices: whole in the whole lists, live in the live ones
  std::uint8_t penetrance_class;
};

// The packs of a run flattened for the textbook step, read by every fit (on any thread).
struct textbook_lists {
  explicit textbook_lists(const estimate_set& table)
      : H(static_cast<std::size_t>(table.number_of_haplotypes)), K(static_cast<int>(model_class_count(table.mode))), stop(table.stop) {
    std::size_t diplotypes = 0;
    for (const genotype_pack& pack : table.geno_info) diplotypes += static_cast<std::size_t>(pack.number_of_combi);
    pairs.reserve(diplotypes);
    for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
      const genotype_pack& pack = table.geno_info[p];
      const std::span<const diplotype> combi = table.combi_of(p);
      const std::uint8_t row = pack.phenotype == 1 ? affected_row : pack.phenotype == 0 ? unaffected_row : other_row;
      packs.push_back({pack.count, row, pairs.size(), pairs.size() + combi.size()});
      copies += 2.0 * pack.count;
      for (std::size_t d = 0; d < combi.size(); ++d)
        pairs.push_back({static_cast<std::uint32_t>(combi[d].first),
                         static_cast<std::uint32_t>(combi[d].second),
                         pack.dclass[d].penetrance_class});
      widest = std::max(widest, combi.size());
    }
    dead_frequency = std::min(highest_dead_frequency, 0.5 / (copies * static_cast<double>(widest)));
  }

  std::size_t H;
  int K;
  const stop_request* stop;  // the run's, looked at every cycle of a fit
  double copies = 0.0;       // 2N: the haplotype copies of every pack
  std::size_t widest = 0;    // diplotypes of the largest pack
  // Frequencies below this go to 0. An EM step gives the diplotype with the largest share of a pack
  // at least 1/widest of a subject, so both its haplotypes a frequency of at least
  // 1 / (widest copies): below that bound, no pack can lose its last pair to a cut.
  double dead_frequency = highest_dead_frequency;
  std::vector<flat_pack> packs;
  std::vector<flat_pair> pairs;
};

// One fit's view of the lists. A fit works in the live space: its parameter vectors hold the
// frequencies of the live haplotypes (those above 0), then the model's K penetrances, and its steps
// run over the live pairs (both haplotypes live) alone. Vectors outside a fit hold all H
// frequencies, then the penetrances.
class textbook_model {
 public:
  explicit textbook_model(const textbook_lists& lists)
      : lists_(lists), weight_(lists.widest), live_of_(lists.H, not_live) {}

  int classes() const { return lists_.K; }
  std::size_t live_size() const { return live_.size() + static_cast<std::size_t>(lists_.K); }
  const stop_request* stop() const { return lists_.stop; }

  // Makes the haplotypes above 0 in the whole vector `theta` the live ones; returns the live vector.
  std::vector<double> enter(std::span<const double> theta) {
    // From the live lists when every haplotype above 0 is live already (a profile trial started from
    // the last fit), else from the whole ones.
    bool within = !whole_ || live_.size() == lists_.H;
    for (std::size_t h = 0; h < lists_.H && within; ++h) within = !(theta[h] > 0.0) || live_of_[h] != not_live;
    std::vector<std::uint32_t> next(within ? live_.size() : lists_.H, not_live);
    std::vector<std::uint32_t> live;
    for (std::size_t h = 0; h < lists_.H; ++h)
      if (theta[h] > 0.0) {
        next[within ? live_of_[h] : h] = static_cast<std::uint32_t>(live.size());
        live.push_back(static_cast<std::uint32_t>(h));
      }
    if (live.size() == lists_.H || !within) {
      live_packs_.clear();
      live_pairs_.clear();
      whole_ = true;
    }
    if (live.size() != lists_.H) keep_live(next);
    set_live(std::move(live));
    std::vector<double> compact;
    for (const std::uint32_t h : live_) compact.push_back(theta[h]);
    compact.insert(compact.end(), theta.begin() + static_cast<std::ptrdiff_t>(lists_.H), theta.end());
    return compact;
  }

  // The whole vector of the live vector `theta`.
  std::vector<double> leave(std::span<const double> theta) const {
    std::vector<double> whole(lists_.H + static_cast<std::size_t>(lists_.K), 0.0);
    for (std::size_t k = 0; k < live_.size(); ++k) whole[live_[k]] = theta[k];
    std::copy(theta.begin() + static_cast<std::ptrdiff_t>(live_.size()), theta.end(),
              whole.begin() + static_cast<std::ptrdiff_t>(lists_.H));
    return whole;
  }

  // Sets the live haplotypes below the dead frequency to 0 and drops them from the live space;
  // `theta` and `previous` (live vectors) follow and theta's frequencies are summed to 1 again. `theta` must be the image of an EM step (see
  // textbook_lists::dead_frequency).
  void prune(std::vector<double>& theta, std::vector<double>& previous) {
    const std::size_t n = live_.size();
    if (std::none_of(theta.begin(), theta.begin() + static_cast<std::ptrdiff_t>(n),
                     [&](double f) { return f < lists_.dead_frequency; }))
      return;
    std::vector<std::uint32_t> next(n, not_live);
    std::vector<std::uint32_t> live;
    for (std::size_t k = 0; k < n; ++k)
      if (theta[k] >= lists_.dead_frequency) {
        next[k] = static_cast<std::uint32_t>(live.size());
        live.push_back(live_[k]);
      }
    keep_live(next);
    set_live(std::move(live));
    for (std::vector<double>* v : {&theta, &previous}) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k < n; ++k)
        if (next[k] != not_live) (*v)[kept++] = (*v)[k];
      for (std::size_t k = n; k < v->size(); ++k) (*v)[kept++] = (*v)[k];
      v->resize(kept);
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < live_.size(); ++k) sum += theta[k];
    for (std::size_t k = 0; k < live_.size(); ++k) theta[k] /= sum;
  }

  // At the end of a fit: a haplotype at 0 whose derivative of ln L exceeds 2N, the derivative of
  // every haplotype above 0 at a maximum, would raise ln L if it came back. Such haplotypes come
  // back at revived_frequency and `theta` becomes the live vector of the new live space. Returns
  // whether any came back.
  bool revive(std::vector<double>& theta) {
    std::vector<double> whole = leave(theta);
    const std::array<std::array<double, 3>, 3> w = class_weights(whole, lists_.H);
    std::vector<double> derivative(lists_.H, 0.0);
    for (const flat_pack& pack : lists_.packs) {
      double s = 0.0;
      for (std::size_t d = pack.begin; d < pack.end; ++d) s += pair_weight(lists_.pairs[d], whole, w[pack.row]);
      if (!(s > 0.0)) continue;
      const double scale = pack.count / s;
      for (std::size_t d = pack.begin; d < pack.end; ++d) {
        const flat_pair& pair = lists_.pairs[d];
        const double c = w[pack.row][pair.penetrance_class] * scale;
        if (whole[pair.first] == 0.0) derivative[pair.first] += 2.0 * whole[pair.second] * c;
        if (whole[pair.second] == 0.0) derivative[pair.second] += 2.0 * whole[pair.first] * c;
      }
    }
    bool any = false;
    for (std::size_t h = 0; h < lists_.H; ++h)
      if (whole[h] == 0.0 && derivative[h] > lists_.copies * (1.0 + revive_margin)) {
        whole[h] = revived_frequency;
        any = true;
      }
    if (!any) return false;
    double sum = 0.0;
    for (std::size_t h = 0; h < lists_.H; ++h) sum += whole[h];
    for (std::size_t h = 0; h < lists_.H; ++h) whole[h] /= sum;
    theta = enter(whole);
    return true;
  }

  // One EM step over the live pairs from the live vector `in` into `out`, penetrance `fixed` (-1:
  // none) kept; returns ln L(in).
  double step(std::span<const double> in, std::span<double> out, int fixed) {
    const std::size_t H = live_.size();
    std::fill(out.begin(), out.end(), 0.0);
    const std::array<std::array<double, 3>, 3> w = class_weights(in, H);
    std::array<std::array<double, 3>, 3> subjects{};  // expected, per phenotype row and class
    double log_likelihood = 0.0;
    bool possible = true;
    const std::vector<flat_pair>& live_pairs = pairs();
    for (const flat_pack& pack : packs()) {
      double s = 0.0;
      for (std::size_t d = pack.begin; d < pack.end; ++d) {
        const double v = pair_weight(live_pairs[d], in, w[pack.row]);
        weight_[d - pack.begin] = v;
        s += v;
      }
      if (!(s > 0.0)) {  // the pack is impossible under `in`: so is the whole sample
        possible = false;
        continue;
      }
      log_likelihood += pack.count * std::log(s);
      const double scale = pack.count / s;
      std::array<double, 3>& by_class = subjects[pack.row];
      for (std::size_t d = pack.begin; d < pack.end; ++d) {
        const flat_pair& pair = live_pairs[d];
        const double share = weight_[d - pack.begin] * scale;
        out[pair.first] += share;
        out[pair.second] += share;
        by_class[pair.penetrance_class] += share;
      }
    }
    double copies = 0.0;
    for (std::size_t h = 0; h < H; ++h) copies += out[h];
    if (copies > 0.0)
      for (std::size_t h = 0; h < H; ++h) out[h] /= copies;
    for (int c = 0; c < lists_.K; ++c) {
      const auto k = static_cast<std::size_t>(c);
      const double affected = subjects[affected_row][k];
      const double n = phenotyped_[k] = affected + subjects[unaffected_row][k];
      // A class without phenotyped subjects leaves the likelihood alone: 0, as the default says.
      out[H + k] = c == fixed ? in[H + k] : (n > 0.0 ? affected / n : 0.0);
    }
    return possible ? log_likelihood : minus_infinity;
  }

  // Expected phenotyped subjects of class c at the `in` of the last step.
  double phenotyped(std::size_t c) const { return phenotyped_[c]; }

 private:
  static constexpr std::uint32_t not_live = std::numeric_limits<std::uint32_t>::max();

  // Per phenotype row and class, the factor of a diplotype: the penetrance for an affected pack,
  // its complement for an unaffected one, 1 otherwise; the penetrances follow H frequencies.
  std::array<std::array<double, 3>, 3> class_weights(std::span<const double> theta, std::size_t H) const {
    std::array<std::array<double, 3>, 3> w{};
    for (std::size_t c = 0; c < static_cast<std::size_t>(lists_.K); ++c) {
      w[affected_row][c] = theta[H + c];
      w[unaffected_row][c] = 1.0 - theta[H + c];
      w[other_row][c] = 1.0;
    }
    return w;
  }

  // Hardy-Weinberg: f_i f_j for a homozygous diplotype, 2 f_i f_j otherwise.
  static double pair_weight(const flat_pair& pair, std::span<const double> theta,
                            const std::array<double, 3>& w) {
    return (pair.first == pair.second ? 1.0 : 2.0) * theta[pair.first] * theta[pair.second] *
           w[pair.penetrance_class];
  }

  // The pairs of `packs`/`pairs` whose two haplotypes have a place in `next`, renumbered by it,
  // appended to the live lists.
  void copy_live(const std::vector<flat_pack>& packs, const std::vector<flat_pair>& pairs,
                 const std::vector<std::uint32_t>& next) {
    const auto kept_pair = [&](const flat_pair& pair) {
      return next[pair.first] != not_live && next[pair.second] != not_live;
    };
    // Counted first: the copy takes just the memory it fills (fresh pages cost more than a pass).
    live_pairs_.reserve(live_pairs_.size() +
                        static_cast<std::size_t>(std::count_if(pairs.begin(), pairs.end(), kept_pair)));
    live_packs_.reserve(live_packs_.size() + packs.size());
    for (const flat_pack& pack : packs) {
      flat_pack kept = pack;
      kept.begin = live_pairs_.size();
      for (std::size_t d = pack.begin; d < pack.end; ++d) {
        const flat_pair& pair = pairs[d];
        if (kept_pair(pair)) live_pairs_.push_back({next[pair.first], next[pair.second], pair.penetrance_class});
      }
      kept.end = live_pairs_.size();
      live_packs_.push_back(kept);
    }
  }

  // The live lists narrowed to the live haplotypes with a place in `next` and renumbered by it.
  void keep_live(const std::vector<std::uint32_t>& next) {
    if (whole_) {  // the first narrowing copies what stays of the whole lists
      copy_live(lists_.packs, lists_.pairs, next);
      whole_ = false;
      return;
    }
    std::size_t kept = 0;  // in place: a pair never moves up
    for (flat_pack& pack : live_packs_) {
      const std::size_t begin = kept;
      for (std::size_t d = pack.begin; d < pack.end; ++d) {
        const flat_pair& pair = live_pairs_[d];
        if (next[pair.first] != not_live && next[pair.second] != not_live)
          live_pairs_[kept++] = {next[pair.first], next[pair.second], pair.penetrance_class};
      }
      pack.begin = begin;
      pack.end = kept;
    }
    live_pairs_.resize(kept);
  }

  void set_live(std::vector<std::uint32_t> live) {
    for (const std::uint32_t h : live_) live_of_[h] = not_live;
    live_ = std::move(live);
    for (std::size_t k = 0; k < live_.size(); ++k) live_of_[live_[k]] = static_cast<std::uint32_t>(k);
  }

  const std::vector<flat_pack>& packs() const { return whole_ ? lists_.packs : live_packs_; }
  const std::vector<flat_pair>& pairs() const { return whole_ ? lists_.pairs : live_pairs_; }

  const textbook_lists& lists_;
  std::vector<double> weight_;  // of one pack's pairs
  // The live haplotypes (whole indices, rising) and each haplotype's live index or not_live.
  std::vector<std::uint32_t> live_, live_of_;
  bool whole_ = true;  // every haplotype is live: the live lists are the whole ones
  std::vector<flat_pack> live_packs_;
  std::vector<flat_pair> live_pairs_;
  std::array<double, 3> phenotyped_{};
};

struct fit_result {
  std::vector<double> theta;
  double log_likelihood = minus_infinity;  // natural
  int steps = 0;
  bool converged = false;
};

// Frequencies not below 0 and penetrances within [0, 1]; the frequencies are renormalised.
bool make_feasible(std::vector<double>& theta, std::size_t H) {
  double sum = 0.0;
  for (std::size_t h = 0; h < H; ++h) {
    if (!(theta[h] >= 0.0)) return false;
    sum += theta[h];
  }
  for (std::size_t k = H; k < theta.size(); ++k)
    if (!(theta[k] >= 0.0 && theta[k] <= 1.0)) return false;
  if (!(sum > 0.0)) return false;
  for (std::size_t h = 0; h < H; ++h) theta[h] /= sum;
  return true;
}

double largest_change(std::span<const double> a, std::span<const double> b) {
  double most = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) most = std::max(most, std::fabs(a[k] - b[k]));
  return most;
}

double norm(std::span<const double> x) {
  double s = 0.0;
  for (const double v : x) s += v * v;
  return std::sqrt(s);
}

// SQUAREM from `theta`: two EM steps give r = F(x) - x and v = F(F(x)) - 2 F(x) + x, the
// extrapolation x - 2 a r + a^2 v with a = -|r| / |v| (at most -1, where it is F(F(x))), then one
// EM step from there. An extrapolation that leaves the simplex or [0, 1], or lowers ln L below
// that of F(x), is tried again with a halfway towards -1 (with thousands of haplotypes one of
// them falling to 0 would otherwise refuse nearly every extrapolation), and after max_backtracks
// such tries the plain F(F(x)) is kept: ln L never falls from one cycle to the next. After a cycle
// the haplotypes below the dead frequency may go to 0 (textbook_model::prune); a fit that meets
// the stop rule with a haplotype at 0 that would raise ln L brings it back and goes on.
fit_result fit(textbook_model& model, std::span<const double> start, int fixed, stop_rule rule = final_stop) {
  std::vector<double> theta = model.enter(start), t1, t2, t3, r, v, x, previous;
  fit_result result;
  double previous_log_likelihood = minus_infinity;
  bool fresh = true;  // no cycle yet from this point: nothing to compare with
  int revivals = 0;
  for (int cycle = 0;; ++cycle) {
    check_stop(model.stop());
    const std::size_t n = model.live_size();
    for (std::vector<double>* w : {&t1, &t2, &t3, &r, &v, &x}) w->resize(n);
    const double l0 = model.step(theta, t1, fixed);
    ++result.steps;
    const bool settled = !fresh &&
                         std::fabs(l0 - previous_log_likelihood) <= rule.log_likelihood &&
                         largest_change(theta, previous) <= rule.parameter;
    if (settled && revivals < max_revivals && model.revive(theta)) {
      ++revivals;
      fresh = true;
      continue;
    }
    // ln L of minus infinity: a profile trial that no frequencies make possible.
    if (settled || !std::isfinite(l0) || cycle >= max_cycles) {
      result.converged = settled || !std::isfinite(l0);
      result.log_likelihood = l0;
      result.theta = model.leave(theta);
      return result;
    }
    fresh = false;
    previous_log_likelihood = l0;
    previous = theta;
    const double l1 = model.step(t1, t2, fixed);
    ++result.steps;
    for (std::size_t k = 0; k < n; ++k) {
      r[k] = t1[k] - theta[k];
      v[k] = t2[k] - t1[k] - r[k];
    }
    const double rn = norm(r), vn = norm(v);
    bool extrapolated = false;
    double a = vn > 0.0 ? std::min(-rn / vn, -1.0) : -1.0;
    for (int tries = 0; a < -1.0 && tries < max_backtracks && !extrapolated; ++tries) {
      for (std::size_t k = 0; k < n; ++k) x[k] = theta[k] - 2.0 * a * r[k] + a * a * v[k];
      if (make_feasible(x, n - static_cast<std::size_t>(model.classes()))) {
        const double lx = model.step(x, t3, fixed);
        ++result.steps;
        extrapolated = lx >= l1;
      }
      a = 0.5 * (a - 1.0);  // halfway towards -1, the plain F(F(x))
    }
    theta.swap(extrapolated ? t3 : t2);
    model.prune(theta, previous);
  }
}

// Random numbers of a start: splitmix64, the same on every platform and standard library.
class start_numbers {
 public:
  explicit start_numbers(std::uint64_t state) : state_(state) {}
  // In (0, 1).
  double next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) * 0x1.0p-53;
  }

 private:
  std::uint64_t state_;
};

// Start 0: every frequency 1/H and every penetrance at the default's starting value; start k > 0:
// random frequencies normalised and random penetrances, from the seed and k.
std::vector<double> start_of(const textbook_lists& lists, int k, std::uint64_t seed) {
  const std::size_t H = lists.H;
  std::vector<double> theta(H + static_cast<std::size_t>(lists.K), starting_penetrance);
  if (k == 0) {
    std::fill(theta.begin(), theta.begin() + static_cast<std::ptrdiff_t>(H),
              1.0 / static_cast<double>(H));
    return theta;
  }
  start_numbers numbers(seed * 0x100000001b3ULL + static_cast<std::uint64_t>(k));
  double sum = 0.0;
  for (std::size_t h = 0; h < H; ++h) sum += theta[h] = numbers.next();
  for (std::size_t h = 0; h < H; ++h) theta[h] /= sum;
  for (std::size_t c = H; c < theta.size(); ++c) theta[c] = numbers.next();
  return theta;
}

// Frequencies and penetrances of `theta` into the record (unused classes 0).
void store(estimate_set& table, std::span<const double> theta, std::size_t H) {
  table.frequency.assign(theta.begin(), theta.begin() + static_cast<std::ptrdiff_t>(H));
  for (std::size_t c = 0; c < 3; ++c) {
    table.penetrance[c] = H + c < theta.size() ? theta[H + c] : 0.0;
    table.non_penetrance[c] = 1.0 - table.penetrance[c];
  }
}

// The profile of penetrance c: ln L maximised over everything else with it held at a trial value.
// A bound is a root of r(v) - r_cut, r(v) = sqrt(2 (ln L_max - profile(v))) the signed root of the
// likelihood ratio, which runs nearly straight in v where the profile is nearly quadratic. The
// first trial lies at the bound a binomial standard error of the class's phenotyped subjects
// gives; then the secant through the last two trials, or the midpoint of the bracket where the
// secant leaves it: a handful of trials where bisection takes some twenty. Each fit starts from
// the fit of the trial nearest to it.
struct profile {
  struct trial {
    double value;
    double root;  // r(value); +infinity where no frequencies make the trial possible
    std::vector<double> theta;
  };

  const textbook_lists& lists;
  const std::vector<double>& estimate;
  std::size_t c;
  double l_max;
  double root_cut;    // r at the bounds
  double phenotyped;  // expected phenotyped subjects of the class at the estimate
  int steps = 0;
  bool converged = true;
  textbook_model model{lists};  // of this search alone: a trial starts from the live space of the last

  trial at(double value, const trial& nearest) {
    std::vector<double> theta = nearest.theta;
    theta[lists.H + c] = value;
    fit_result r = fit(model, theta, static_cast<int>(c));
    steps += r.steps;
    converged = converged && r.converged;
    const double root = std::isfinite(r.log_likelihood)
                            ? std::sqrt(std::max(2.0 * (l_max - r.log_likelihood), 0.0))
                            : std::numeric_limits<double>::infinity();
    return {value, root, std::move(r.theta)};
  }

  // The bound between the estimate and `end`: `end` itself when its profile stays at or above the
  // cut-off, else the root, to profile_resolution in v or in r.
  double bound(double end) {
    trial inside{estimate[lists.H + c], 0.0, estimate};
    const double v_hat = inside.value;
    if (v_hat == end) return end;
    const auto between = [&](double v, double a, double b) { return (v - a) * (v - b) < 0.0; };
    const double se = std::sqrt(v_hat * (1.0 - v_hat) / phenotyped);
    double v = se > 0.0 ? v_hat + (end > v_hat ? root_cut : -root_cut) * se : end;
    if (!between(v, v_hat, end)) v = end;
    std::optional<trial> outside;  // the nearest trial past the cut-off, once there is one
    double last_value = v_hat, last_root = 0.0;
    for (;;) {
      const bool from_outside = outside && std::isfinite(outside->root) &&
                                std::fabs(v - outside->value) < std::fabs(v - inside.value);
      trial t = at(v, from_outside ? *outside : inside);
      const double gap = t.root - root_cut;
      if (std::fabs(gap) <= profile_resolution) return v;
      double next = (std::isfinite(t.root) && t.root != last_root)
                        ? v + (root_cut - t.root) * (v - last_value) / (t.root - last_root)
                        : std::numeric_limits<double>::quiet_NaN();
      last_value = v;
      last_root = t.root;
      if (gap < 0.0) {
        if (v == end) return end;  // the profile stays above the cut-off all the way
        inside = std::move(t);
      } else {
        outside = std::move(t);
      }
      if (outside) {
        if (std::fabs(outside->value - inside.value) <= profile_resolution)
          return 0.5 * (inside.value + outside->value);
        if (!between(next, inside.value, outside->value)) next = 0.5 * (inside.value + outside->value);
      } else if (!between(next, inside.value, end)) {
        next = end;
      }
      v = next;
    }
  }
};

// 95 % profile-likelihood intervals of the model's penetrances at `estimate` (a whole vector) into
// penetrance_ci: each of the 2K bounds is a search of its own, on any thread.
void profile_intervals(estimate_set& table, const textbook_lists& lists,
                       const std::vector<double>& estimate, std::size_t threads,
                       standard_summary& summary) {
  table.report_progress(run_stage::intervals, 0);
  textbook_model model(lists);
  const std::vector<double> live = model.enter(estimate);
  std::vector<double> next(live.size());
  const double l_max = model.step(live, next, -1);
  const double root_cut = std::sqrt(calc_statistic_by_chi_square(1, interval_tail));
  const auto K = static_cast<std::size_t>(lists.K);
  std::vector<profile> searches;
  searches.reserve(2 * K);
  for (std::size_t b = 0; b < 2 * K; ++b)
    searches.push_back({lists, estimate, b / 2, l_max, root_cut, model.phenotyped(b / 2)});
  for_each_index(searches.size(), threads, [&](std::size_t b) {
    table.penetrance_ci[b / 2][b % 2] = searches[b].bound(b % 2 == 0 ? 0.0 : 1.0);
  });
  for (const profile& search : searches) {
    summary.interval_em_steps += search.steps;
    summary.converged = summary.converged && search.converged;
  }
}

}  // namespace

double standard_log10_likelihood(const estimate_set& table, std::span<const double> f) {
  const textbook_lists lists(table);
  textbook_model model(lists);
  std::vector<double> theta(f.begin(), f.end());
  for (int c = 0; c < lists.K; ++c) theta.push_back(table.penetrance[static_cast<std::size_t>(c)]);
  const std::vector<double> live = model.enter(theta);
  std::vector<double> next(live.size());
  return model.step(live, next, -1) / std::log(10.0);
}

standard_summary estimate_standard(estimate_set& table, const estimator_settings& settings, bool intervals) {
  const textbook_lists lists(table);
  const std::size_t threads = table.threads != 0 ? table.threads : available_cores();
  standard_summary summary;
  summary.starts = 1 + std::max(settings.random_starts, 0);
  summary.seed = settings.seed;
  table.report_progress(run_stage::em_steps, 0);
  std::vector<fit_result> fits(static_cast<std::size_t>(summary.starts));
  for_each_index(fits.size(), threads, [&](std::size_t k) {
    textbook_model model(lists);
    fits[k] = fit(model, start_of(lists, static_cast<int>(k), settings.seed), -1, start_stop);
  });
  const fit_result* best = &fits[0];
  double worst = std::numeric_limits<double>::infinity();
  for (const fit_result& r : fits) {
    summary.all_em_steps += r.steps;
    worst = std::min(worst, r.log_likelihood);
    if (r.log_likelihood > best->log_likelihood) best = &r;
  }
  textbook_model model(lists);
  const fit_result kept = fit(model, best->theta, -1);
  store(table, kept.theta, lists.H);
  summary.log10_likelihood = kept.log_likelihood / std::log(10.0);
  summary.spread = (kept.log_likelihood - worst) / std::log(10.0);
  summary.em_steps = best->steps + kept.steps;
  summary.all_em_steps += kept.steps;
  summary.converged = best->converged && kept.converged;
  if (intervals) profile_intervals(table, lists, kept.theta, threads, summary);
  return summary;
}

double standard_diplotype_probabilities(std::span<const diplotype> combi,
                                        std::span<const diploclass> dclass, int phenotype,
                                        const estimate_set& table, std::span<const double> f,
                                        std::span<double> p_subj) {
  const std::array<double, 3>& q = penetrance_vector(table, phenotype);
  double s = 0.0;
  for (std::size_t d = 0; d < combi.size(); ++d) {
    const auto i = static_cast<std::size_t>(combi[d].first);
    const auto j = static_cast<std::size_t>(combi[d].second);
    p_subj[d] = (i == j ? 1.0 : 2.0) * f[i] * f[j] * q[dclass[d].penetrance_class];
    s += p_subj[d];
  }
  for (std::size_t d = 0; d < combi.size(); ++d) p_subj[d] /= s;
  return s;
}

}  // namespace velmora
