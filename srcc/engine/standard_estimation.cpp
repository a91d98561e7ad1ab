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

// The packs of a run flattened for the textbook step. A parameter vector holds the H frequencies,
// then the model's K penetrances.
class textbook_model {
 public:
  explicit textbook_model(const estimate_set& table)
      : H_(static_cast<std::size_t>(table.number_of_haplotypes)), K_(static_cast<int>(model_class_count(table.mode))), stop_(table.stop) {
    std::size_t widest = 0;
    for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
      const genotype_pack& pack = table.geno_info[p];
      const std::span<const diplotype> combi = table.combi_of(p);
      packs_.push_back({pack.count, pack.phenotype, pairs_.size(), pairs_.size() + combi.size()});
      for (std::size_t d = 0; d < combi.size(); ++d)
        pairs_.push_back({static_cast<std::uint32_t>(combi[d].first),
                          static_cast<std::uint32_t>(combi[d].second),
                          pack.dclass[d].penetrance_class});
      widest = std::max(widest, combi.size());
    }
    weight_.resize(widest);
  }

  std::size_t size() const { return H_ + static_cast<std::size_t>(K_); }
  std::size_t haplotypes() const { return H_; }
  int classes() const { return K_; }
  const stop_request* stop() const { return stop_; }  // the run's, looked at every cycle of a fit

  // One EM step from `in` into `out`, penetrance `fixed` (-1: none) kept; returns ln L(in).
  double step(std::span<const double> in, std::span<double> out, int fixed) {
    std::fill(out.begin(), out.end(), 0.0);
    std::array<double, 3> affected{}, unaffected{};
    double log_likelihood = 0.0;
    for (const flat_pack& pack : packs_) {
      double s = 0.0;
      for (std::size_t d = pack.begin; d < pack.end; ++d) {
        const flat_pair& pair = pairs_[d];
        const double w = (pair.first == pair.second ? 1.0 : 2.0) * in[pair.first] *
                         in[pair.second] * class_weight(in, pack.phenotype, pair.penetrance_class);
        weight_[d - pack.begin] = w;
        s += w;
      }
      if (!(s > 0.0)) {  // the pack is impossible under `in`: so is the whole sample
        log_likelihood = minus_infinity;
        continue;
      }
      log_likelihood += pack.count * std::log(s);
      const double scale = pack.count / s;
      for (std::size_t d = pack.begin; d < pack.end; ++d) {
        const flat_pair& pair = pairs_[d];
        const double share = weight_[d - pack.begin] * scale;
        out[pair.first] += share;
        out[pair.second] += share;
        if (pack.phenotype == 1) affected[pair.penetrance_class] += share;
        if (pack.phenotype == 0) unaffected[pair.penetrance_class] += share;
      }
    }
    double copies = 0.0;
    for (std::size_t h = 0; h < H_; ++h) copies += out[h];
    if (copies > 0.0)
      for (std::size_t h = 0; h < H_; ++h) out[h] /= copies;
    for (int c = 0; c < K_; ++c) {
      const auto k = static_cast<std::size_t>(c);
      const double n = affected[k] + unaffected[k];
      // A class without phenotyped subjects leaves the likelihood alone: 0, as the default says.
      out[H_ + k] = c == fixed ? in[H_ + k] : (n > 0.0 ? affected[k] / n : 0.0);
    }
    return log_likelihood;
  }

 private:
  struct flat_pack {
    double count;
    std::int32_t phenotype;
    std::size_t begin, end;  // its pairs
  };
  // 12 bytes: a run of tens of millions of diplotypes holds these beside its own lists.
  struct flat_pair {
    std::uint32_t first, second;  // haplotype indices
    std::uint8_t penetrance_class;
  };

  double class_weight(std::span<const double> theta, std::int32_t phenotype, std::uint8_t c) const {
    if (phenotype == 1) return theta[H_ + c];
    if (phenotype == 0) return 1.0 - theta[H_ + c];
    return 1.0;
  }

  std::size_t H_;
  int K_;
  const stop_request* stop_;
  std::vector<flat_pack> packs_;
  std::vector<flat_pair> pairs_;
  std::vector<double> weight_;  // of one pack's pairs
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
// such tries the plain F(F(x)) is kept: ln L never falls from one cycle to the next.
fit_result fit(textbook_model& model, std::vector<double> theta, int fixed) {
  const std::size_t n = theta.size();
  std::vector<double> t1(n), t2(n), t3(n), r(n), v(n), x(n), previous;
  fit_result result;
  double previous_log_likelihood = minus_infinity;
  for (int cycle = 0;; ++cycle) {
    check_stop(model.stop());
    const double l0 = model.step(theta, t1, fixed);
    ++result.steps;
    const bool settled = cycle > 0 &&
                         std::fabs(l0 - previous_log_likelihood) <= log_likelihood_tolerance &&
                         largest_change(theta, previous) <= parameter_tolerance;
    // ln L of minus infinity: a profile trial that no frequencies make possible.
    if (settled || !std::isfinite(l0) || cycle == max_cycles) {
      result.converged = settled || !std::isfinite(l0);
      result.log_likelihood = l0;
      result.theta = std::move(theta);
      return result;
    }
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
      if (make_feasible(x, model.haplotypes())) {
        const double lx = model.step(x, t3, fixed);
        ++result.steps;
        extrapolated = lx >= l1;
      }
      a = 0.5 * (a - 1.0);  // halfway towards -1, the plain F(F(x))
    }
    theta.swap(extrapolated ? t3 : t2);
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
std::vector<double> start_of(const textbook_model& model, int k, std::uint64_t seed) {
  const std::size_t H = model.haplotypes();
  std::vector<double> theta(model.size(), starting_penetrance);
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

std::vector<double> theta_of(const estimate_set& table, const textbook_model& model) {
  std::vector<double> theta(table.frequency.begin(), table.frequency.end());
  for (int c = 0; c < model.classes(); ++c) theta.push_back(table.penetrance[static_cast<std::size_t>(c)]);
  return theta;
}

// The profile of penetrance c: ln L maximised over everything else with it held at a trial value.
// Each fit starts from the fit of the last trial inside the interval on the side searched (the
// estimate at first), which lies closer to the trial than the estimate does.
struct profile {
  textbook_model& model;
  const std::vector<double>& estimate;
  std::size_t c;
  double cut;  // ln L at the bounds
  int steps = 0;
  bool converged = true;
  std::vector<double> nearest_inside = estimate;

  double at(double value) {
    std::vector<double> theta = nearest_inside;
    theta[model.haplotypes() + c] = value;
    fit_result r = fit(model, std::move(theta), static_cast<int>(c));
    steps += r.steps;
    converged = converged && r.converged;
    if (r.log_likelihood >= cut) nearest_inside = std::move(r.theta);
    return r.log_likelihood;
  }

  // The bound between the estimate and `end`: `end` itself when its profile stays at or above the
  // cut-off, else the bisection of [estimate, end] down to profile_resolution.
  double bound(double end) {
    nearest_inside = estimate;
    double inside = estimate[model.haplotypes() + c];
    if (inside == end || at(end) >= cut) return end;
    double outside = end;
    while (std::fabs(outside - inside) > profile_resolution) {
      const double middle = 0.5 * (inside + outside);
      (at(middle) >= cut ? inside : outside) = middle;
    }
    return 0.5 * (inside + outside);
  }
};

}  // namespace

double standard_log10_likelihood(const estimate_set& table, std::span<const double> f) {
  textbook_model model(table);
  std::vector<double> theta(f.begin(), f.end());
  for (int c = 0; c < model.classes(); ++c) theta.push_back(table.penetrance[static_cast<std::size_t>(c)]);
  std::vector<double> next(theta.size());
  return model.step(theta, next, -1) / std::log(10.0);
}

standard_summary estimate_standard(estimate_set& table, const estimator_settings& settings) {
  textbook_model model(table);
  standard_summary summary;
  summary.starts = 1 + std::max(settings.random_starts, 0);
  summary.seed = settings.seed;
  fit_result best;
  double worst = std::numeric_limits<double>::infinity();
  for (int k = 0; k < summary.starts; ++k) {
    table.report_progress(run_stage::em_steps, summary.all_em_steps);
    fit_result r = fit(model, start_of(model, k, settings.seed), -1);
    summary.all_em_steps += r.steps;
    worst = std::min(worst, r.log_likelihood);
    if (k == 0 || r.log_likelihood > best.log_likelihood) best = std::move(r);
  }
  store(table, best.theta, model.haplotypes());
  summary.log10_likelihood = best.log_likelihood / std::log(10.0);
  summary.spread = (best.log_likelihood - worst) / std::log(10.0);
  summary.em_steps = best.steps;
  summary.converged = best.converged;
  return summary;
}

int standard_profile_intervals(estimate_set& table, bool& converged) {
  textbook_model model(table);
  const std::vector<double> estimate = theta_of(table, model);
  std::vector<double> next(estimate.size());
  const double l_max = model.step(estimate, next, -1);
  const double cut = l_max - 0.5 * calc_statistic_by_chi_square(1, interval_tail);
  int steps = 0;
  for (int c = 0; c < model.classes(); ++c) {
    table.report_progress(run_stage::intervals, steps);
    profile search{model, estimate, static_cast<std::size_t>(c), cut};
    const auto k = static_cast<std::size_t>(c);
    table.penetrance_ci[k][0] = search.bound(0.0);
    table.penetrance_ci[k][1] = search.bound(1.0);
    steps += search.steps;
    converged = converged && search.converged;
  }
  return steps;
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
