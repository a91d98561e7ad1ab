#include "engine/standard_estimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine_test_population.h"

using namespace velmora;

namespace {

// ---- A plain implementation: every ordered pair of the 2^L patterns, a generic maximiser. ----

struct plain_subject {
  std::vector<std::vector<int>> classes_of_pairs;  // [a][b]: -1 incompatible, else the class
  int phenotype;
};

int class_of(int mode, int copies) {
  if (mode == mode_genotype) return copies;
  if (mode == mode_dominant) return copies >= 1 ? 1 : 0;
  return copies == 2 ? 1 : 0;  // recessive
}

// Whether the ordered pair (a, b) of patterns gives the codes (first locus = highest bit).
bool compatible(const subject_genotype& s, int L, unsigned a, unsigned b) {
  for (int k = 0; k < L; ++k) {
    const unsigned bit = 1u << (L - 1 - k);
    const int code = s.Locus[static_cast<std::size_t>(k)].allele_code;
    const int ones = ((a & bit) ? 1 : 0) + ((b & bit) ? 1 : 0);
    if (code != 3 && code != ones) return false;
  }
  return true;
}

struct plain_problem {
  int L, H, K;
  std::vector<plain_subject> subjects;

  plain_problem(const genotype_data& g, int mode, unsigned target)
      : L(g.Number_of_Loci), H(1 << g.Number_of_Loci), K(mode == mode_genotype ? 3 : 2) {
    for (const subject_genotype& s : g.Subjects) {
      plain_subject p{std::vector<std::vector<int>>(H, std::vector<int>(H, -1)), s.phenotype};
      for (int a = 0; a < H; ++a)
        for (int b = 0; b < H; ++b)
          if (compatible(s, L, a, b))
            p.classes_of_pairs[a][b] = class_of(mode, (a == int(target)) + (b == int(target)));
      subjects.push_back(std::move(p));
    }
  }

  // ln L: sum over subjects of ln sum over ordered compatible pairs of f_a f_b w(class).
  double log_likelihood(const std::vector<double>& f, const std::vector<double>& q) const {
    double total = 0.0;
    for (const plain_subject& s : subjects) {
      double sum = 0.0;
      for (int a = 0; a < H; ++a)
        for (int b = 0; b < H; ++b) {
          const int c = s.classes_of_pairs[a][b];
          if (c < 0) continue;
          const double w = s.phenotype == 1 ? q[c] : s.phenotype == 0 ? 1.0 - q[c] : 1.0;
          sum += f[a] * f[b] * w;
        }
      if (!(sum > 0.0)) return -std::numeric_limits<double>::infinity();
      total += std::log(sum);
    }
    return total;
  }
};

// Nelder-Mead minimisation of `g` from `x`, restarted from its best point until a restart gains
// nothing.
std::vector<double> nelder_mead(const std::function<double(const std::vector<double>&)>& g,
                                std::vector<double> x) {
  const std::size_t n = x.size();
  double best = g(x);
  for (int restart = 0; restart < 60; ++restart) {
    std::vector<std::vector<double>> simplex(n + 1, x);
    std::vector<double> value(n + 1);
    for (std::size_t k = 0; k < n; ++k) simplex[k + 1][k] += 0.5;
    for (std::size_t k = 0; k <= n; ++k) value[k] = g(simplex[k]);
    for (int iteration = 0; iteration < 20000; ++iteration) {
      std::vector<std::size_t> order(n + 1);
      for (std::size_t k = 0; k <= n; ++k) order[k] = k;
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return value[a] < value[b]; });
      const std::size_t lo = order[0], hi = order[n], second = order[n - 1];
      if (std::fabs(value[hi] - value[lo]) < 1e-13) break;
      std::vector<double> centre(n, 0.0);
      for (std::size_t k = 0; k <= n; ++k)
        if (k != hi)
          for (std::size_t i = 0; i < n; ++i) centre[i] += simplex[k][i] / static_cast<double>(n);
      const auto along = [&](double t) {
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i) y[i] = centre[i] + t * (simplex[hi][i] - centre[i]);
        return y;
      };
      std::vector<double> reflected = along(-1.0);
      const double fr = g(reflected);
      if (fr < value[lo]) {
        std::vector<double> expanded = along(-2.0);
        const double fe = g(expanded);
        if (fe < fr) {
          simplex[hi] = expanded;
          value[hi] = fe;
        } else {
          simplex[hi] = reflected;
          value[hi] = fr;
        }
      } else if (fr < value[second]) {
        simplex[hi] = reflected;
        value[hi] = fr;
      } else {
        std::vector<double> contracted = along(fr < value[hi] ? -0.5 : 0.5);
        const double fc = g(contracted);
        if (fc < std::min(fr, value[hi])) {
          simplex[hi] = contracted;
          value[hi] = fc;
        } else {
          for (std::size_t k = 0; k <= n; ++k) {
            if (k == lo) continue;
            for (std::size_t i = 0; i < n; ++i) simplex[k][i] = 0.5 * (simplex[k][i] + simplex[lo][i]);
            value[k] = g(simplex[k]);
          }
        }
      }
    }
    const std::size_t lo = static_cast<std::size_t>(std::min_element(value.begin(), value.end()) - value.begin());
    const double gained = best - value[lo];
    x = simplex[lo];
    best = value[lo];
    if (restart > 2 && gained < 1e-12) break;
  }
  return x;
}

// The unconstrained coordinates: H - 1 log-ratios of the frequencies to the last one, then the
// free penetrances as logits.
struct plain_fit {
  std::vector<double> f, q;
  double log_likelihood;
};

double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

plain_fit maximise(const plain_problem& problem, int fixed_class, double fixed_value,
                   const std::vector<double>& from) {
  const auto unpack = [&](const std::vector<double>& x, std::vector<double>& f, std::vector<double>& q) {
    f.assign(problem.H, 1.0);
    double sum = 1.0;
    for (int h = 0; h + 1 < problem.H; ++h) sum += f[h] = std::exp(x[h]);
    for (double& v : f) v /= sum;
    q.assign(problem.K, fixed_value);
    std::size_t k = problem.H - 1;
    for (int c = 0; c < problem.K; ++c)
      if (c != fixed_class) q[c] = logistic(x[k++]);
  };
  const auto objective = [&](const std::vector<double>& x) {
    std::vector<double> f, q;
    unpack(x, f, q);
    const double l = problem.log_likelihood(f, q);
    return std::isfinite(l) ? -l : 1e300;
  };
  std::vector<double> x = nelder_mead(objective, from);
  plain_fit fit;
  unpack(x, fit.f, fit.q);
  fit.log_likelihood = problem.log_likelihood(fit.f, fit.q);
  return fit;
}

// The coordinates of frequencies and penetrances (penetrance `skip` left out).
std::vector<double> coordinates(const std::vector<double>& f, const std::vector<double>& q, int skip) {
  std::vector<double> x;
  for (std::size_t h = 0; h + 1 < f.size(); ++h) x.push_back(std::log(std::max(f[h], 1e-12) / f.back()));
  for (std::size_t c = 0; c < q.size(); ++c)
    if (int(c) != skip) {
      const double p = std::clamp(q[c], 1e-9, 1.0 - 1e-9);
      x.push_back(std::log(p / (1.0 - p)));
    }
  return x;
}

// The 95 % profile bound of penetrance c between the estimate and `end`, by bisection.
double plain_bound(const plain_problem& problem, const plain_fit& best, int c, double end) {
  const double cut = best.log_likelihood - 3.841458820694124 / 2.0;
  const auto profile = [&](double value) {
    return maximise(problem, c, value, coordinates(best.f, best.q, c)).log_likelihood;
  };
  double inside = best.q[c];
  if (profile(end) >= cut) return end;
  double outside = end;
  while (std::fabs(outside - inside) > 1e-6) {
    const double middle = 0.5 * (inside + outside);
    (profile(middle) >= cut ? inside : outside) = middle;
  }
  return 0.5 * (inside + outside);
}

// ---- Populations with an effect of the target and unknown codes. ----

struct small_case {
  int L, N;
  double unknown_rate;
  int mode;
  std::uint32_t seed;
};

// N subjects from four haplotypes of L loci (the first, the target, most frequent), affected with
// probability 0.2 + 0.25 per copy of the target; codes unknown at the rate given.
genotype_data effect_population(const small_case& c) {
  std::mt19937 rng(c.seed);
  const auto unit = [&] { return static_cast<double>(rng()) / 4294967296.0; };
  const unsigned mask = (1u << c.L) - 1;
  const std::vector<unsigned> pool{0b101u & mask, 0b010u & mask, 0b111u & mask, 0b000u & mask};
  const std::vector<double> cumulative{0.4, 0.7, 0.9, 1.0};
  const auto draw = [&] {
    const double u = unit();
    std::size_t k = 0;
    while (u >= cumulative[k]) ++k;
    return pool[k];
  };
  std::vector<test_subject> subjects;
  for (int s = 0; s < c.N; ++s) {
    const unsigned a = draw(), b = draw();
    const int copies = (a == pool[0]) + (b == pool[0]);
    std::vector<std::uint8_t> codes = codes_of_pair(c.L, a, b);
    for (std::uint8_t& code : codes)
      if (unit() < c.unknown_rate) code = 3;
    subjects.push_back({codes, unit() < 0.2 + 0.25 * copies ? 1 : 0});
  }
  return make_population(std::vector<std::uint8_t>(static_cast<std::size_t>(c.L), 1), subjects);
}

constexpr std::uint32_t target_of(int L) { return 0b101u & ((1u << L) - 1); }

// The standard estimator against the plain one: the maximum, the penetrances and the profile
// bounds agree to 1e-4, with unknown codes up to 30 %, under each model.
TEST(StandardEstimation, AgreesWithPlainMaximisation) {
  const small_case cases[] = {
      {2, 60, 0.15, mode_dominant, 11},  {2, 80, 0.30, mode_genotype, 12},
      {3, 70, 0.10, mode_recessive, 13}, {3, 90, 0.30, mode_dominant, 14},
      {3, 60, 0.0, mode_genotype, 15},
      // The upper bound of the second class needs a haplotype that is at 0 at the estimate.
      {3, 80, 0.30, mode_recessive, 103},
  };
  for (const small_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "L " << c.L << " N " << c.N << " unknown " << c.unknown_rate
                                    << " mode " << c.mode);
    genotype_data g = effect_population(c);
    estimate_set table = prepared_run(g, c.mode, target_of(c.L), 0);
    const standard_summary summary =
        estimate_standard(table, {estimator_kind::standard, 3, 5}, true);
    EXPECT_TRUE(summary.converged);

    const plain_problem problem(g, c.mode, target_of(c.L));
    const plain_fit best = maximise(problem, -1, 0.0,
                                    std::vector<double>(problem.H - 1 + problem.K, 0.0));
    EXPECT_NEAR(summary.log10_likelihood, best.log_likelihood / std::log(10.0), 1e-4);
    EXPECT_NEAR(standard_log10_likelihood(table, table.frequency), summary.log10_likelihood, 1e-12);
    for (int k = 0; k < problem.K; ++k) {
      SCOPED_TRACE(testing::Message() << "class " << k);
      EXPECT_NEAR(table.penetrance[k], best.q[k], 1e-4);
      EXPECT_NEAR(table.penetrance_ci[k][0], plain_bound(problem, best, k, 0.0), 1e-4);
      EXPECT_NEAR(table.penetrance_ci[k][1], plain_bound(problem, best, k, 1.0), 1e-4);
    }
  }
}

}  // namespace

namespace {

// Random starts: the same seed gives the same fit bit for bit, the best start is kept (never below
// the uniform start alone by more than the stop rule allows) and the spread of the maxima is
// reported.
TEST(StandardEstimation, SeededStartsKeepTheBest) {
  genotype_data g = effect_population({3, 120, 0.3, mode_genotype, 21});
  const auto fit = [&](int random_starts, std::uint64_t seed, estimate_set& table) {
    table = prepared_run(g, mode_genotype, target_of(3), 0);
    return estimate_standard(table, {estimator_kind::standard, random_starts, seed}, false);
  };
  estimate_set uniform, first, again;
  const standard_summary alone = fit(0, 1, uniform);
  const standard_summary a = fit(6, 99, first);
  const standard_summary b = fit(6, 99, again);
  EXPECT_EQ(alone.starts, 1);
  EXPECT_EQ(alone.spread, 0.0);
  EXPECT_EQ(a.starts, 7);
  EXPECT_EQ(a.seed, 99u);
  EXPECT_GE(a.log10_likelihood, alone.log10_likelihood - 1e-8);  // equal up to the stop rule
  EXPECT_GE(a.spread, 0.0);
  EXPECT_GT(a.all_em_steps, a.em_steps);
  EXPECT_EQ(first.frequency, again.frequency);
  EXPECT_EQ(first.penetrance, again.penetrance);
  EXPECT_EQ(a.log10_likelihood, b.log10_likelihood);
}

// The starts and the profile bounds share the threads: one thread or three give the same fit and
// intervals bit for bit.
TEST(StandardEstimation, ThreadsChangeNothing) {
  genotype_data g = effect_population({3, 150, 0.3, mode_genotype, 31});
  std::vector<estimate_set> tables;
  for (const unsigned threads : {1u, 3u}) {
    tables.push_back(prepared_run(g, mode_genotype, target_of(3), 0));
    tables.back().threads = threads;
    estimate_standard(tables.back(), {estimator_kind::standard, 4, 7}, true);
  }
  EXPECT_EQ(tables[0].frequency, tables[1].frequency);
  EXPECT_EQ(tables[0].penetrance, tables[1].penetrance);
  EXPECT_EQ(tables[0].penetrance_ci, tables[1].penetrance_ci);
}

}  // namespace
