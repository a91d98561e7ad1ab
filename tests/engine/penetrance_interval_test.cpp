#include "engine/penetrance_interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numeric/chi_square.h"
#include "records/faults.h"

using namespace velmora;

namespace {

// Published 95 % chi-square quantiles for 1 and 2 degrees of freedom.
constexpr double chi_1 = 3.841458820694124;
constexpr double chi_2 = 5.991464547107979;  // 2 ln 20

// A run record whose penetrances are set to `est` (complements kept in step); row 2 of the bounds
// holds a marker so that a search of class 2 shows.
estimate_set make_table(int mode, int parameters, std::vector<double> est) {
  estimate_set table;
  table.mode = mode;
  table.number_of_parameters = parameters;
  table.frequency = {0.25, 0.75};
  for (std::size_t c = 0; c < est.size(); ++c) {
    table.penetrance[c] = est[c];
    table.non_penetrance[c] = 1.0 - est[c];
  }
  table.penetrance_ci[2] = {-7.0, -7.0};
  return table;
}

// Log10 likelihood of a class informed by `affected` and `unaffected` subjects certain to be in it.
double class_term(const estimate_set& t, int c, int affected, int unaffected) {
  double sum = 0.0;
  if (affected > 0) sum += affected * std::log10(t.penetrance[c]);
  if (unaffected > 0) sum += unaffected * std::log10(t.non_penetrance[c]);
  return sum;
}

// Where a class with one affected and one unaffected subject, estimate 1/2, crosses the cut-off:
// p (1 - p) = 10^-drop / 4.
double half_half_bound(double chi, double sign) {
  const double drop = chi / (2.0 * std::log(10.0));
  return 0.5 + sign * 0.5 * std::sqrt(1.0 - std::pow(10.0, -drop));
}

// One affected and one unaffected subject per class (plus a constant): estimate 1/2 and the
// bounds 0.038 and 0.962 under one degree of freedom; rows 0 and 1 only under DOMINANT and
// RECESSIVE, all three under GENOTYPE (two degrees of freedom).
TEST(PenetranceInterval, BoundsOfSymmetricClasses) {
  struct {
    int mode, parameters, classes;
    double chi;
  } const cases[] = {
      {mode_dominant, 1, 2, chi_1},
      {mode_recessive, 1, 2, chi_1},
      {mode_genotype, 2, 3, chi_2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    estimate_set table = make_table(c.mode, c.parameters, {0.5, 0.5, 0.5});
    const double* frequency = table.frequency.data();
    const auto likelihood = [&](const estimate_set& t, std::span<const double> f) {
      EXPECT_EQ(f.data(), frequency);
      double sum = -12.5;
      for (int k = 0; k < 3; ++k) sum += class_term(t, k, 1, 1);
      return sum;
    };
    EXPECT_EQ(Confidence_interval_for_penetrance(table, likelihood), 0);
    for (int k = 0; k < c.classes; ++k) {
      EXPECT_NEAR(table.penetrance_ci[k][0], half_half_bound(c.chi, -1.0), 1e-5) << k;
      EXPECT_NEAR(table.penetrance_ci[k][1], half_half_bound(c.chi, 1.0), 1e-5) << k;
    }
    if (c.classes == 2) {
      EXPECT_EQ(table.penetrance_ci[2][0], -7.0);
      EXPECT_EQ(table.penetrance_ci[2][1], -7.0);
    }
  }
  // The values to three decimals, one degree of freedom.
  EXPECT_EQ(std::round(half_half_bound(chi_1, -1.0) * 1000.0), 38.0);
  EXPECT_EQ(std::round(half_half_bound(chi_1, 1.0) * 1000.0), 962.0);
}

// Unequal classes: every penetrance and complement is back, bit for bit, after the search, and an
// asymmetric profile (2 affected, 1 unaffected: estimate 2/3) gets its own bounds.
TEST(PenetranceInterval, RestoresEstimatesExactly) {
  estimate_set table = make_table(mode_dominant, 1, {0.5, 2.0 / 3.0, 0.3});
  table.non_penetrance[2] = 0.123;  // not searched under DOMINANT, must stay as it is
  const estimate_set before = table;
  const auto likelihood = [](const estimate_set& t, std::span<const double>) {
    return class_term(t, 0, 1, 1) + class_term(t, 1, 2, 1);
  };
  Confidence_interval_for_penetrance(table, likelihood);
  EXPECT_EQ(table.penetrance, before.penetrance);
  EXPECT_EQ(table.non_penetrance, before.non_penetrance);

  // Class 1: 2 log10 p + log10(1 - p) = log10(4/27) - drop, solved here by fine bisection.
  const double cut = std::log10(4.0 / 27.0) - chi_1 / (2.0 * std::log(10.0));
  const auto root = [cut](double inside, double outside) {
    for (int k = 0; k < 200; ++k) {
      const double mid = (inside + outside) / 2.0;
      (2.0 * std::log10(mid) + std::log10(1.0 - mid) > cut ? inside : outside) = mid;
    }
    return inside;
  };
  EXPECT_NEAR(table.penetrance_ci[1][0], root(2.0 / 3.0, 0.0), 1e-5);
  EXPECT_NEAR(table.penetrance_ci[1][1], root(2.0 / 3.0, 1.0), 1e-5);
}

// Ends without a crossing: an estimate of 0.0 (lower bound 0.0 with no trial at all) or 1.0, and
// a class whose likelihood never leaves the cut-off (no subject informs it) gets the whole range.
TEST(PenetranceInterval, NoCrossingGivesTheEnd) {
  estimate_set table = make_table(mode_genotype, 2, {0.0, 1.0, 0.3});
  std::vector<double> trials_of_class0;
  const auto likelihood = [&](const estimate_set& t, std::span<const double>) {
    trials_of_class0.push_back(t.penetrance[0]);
    return class_term(t, 0, 0, 1) + class_term(t, 1, 1, 0);  // class 2 uninformed
  };
  Confidence_interval_for_penetrance(table, likelihood);
  // Call 0 is the maximum; the next one is already the upper search's first trial at 1/2.
  ASSERT_GE(trials_of_class0.size(), 2U);
  EXPECT_EQ(trials_of_class0[1], 0.5);
  EXPECT_EQ(table.penetrance_ci[0][0], 0.0);
  EXPECT_NEAR(table.penetrance_ci[0][1], 1.0 - 1.0 / 20.0, 1e-5);  // log10(1 - p) = -log10 20
  EXPECT_NEAR(table.penetrance_ci[1][0], 1.0 / 20.0, 1e-5);
  EXPECT_EQ(table.penetrance_ci[1][1], 1.0);
  EXPECT_EQ(table.penetrance_ci[2][0], 0.0);
  EXPECT_EQ(table.penetrance_ci[2][1], 1.0);

  // Estimates within 2e-5 of an end: that end, without a trial.
  estimate_set near_ends = make_table(mode_dominant, 1, {0.99999, 0.00001});
  int calls = 0;
  Confidence_interval_for_penetrance(near_ends, [&](const estimate_set&, std::span<const double>) {
    ++calls;
    return 0.0;
  });
  EXPECT_EQ(near_ends.penetrance_ci[0][1], 1.0);
  EXPECT_EQ(near_ends.penetrance_ci[1][0], 0.0);
  EXPECT_EQ(calls, 1 + 16 + 16);  // the maximum, then each far end halved down to 1e-5
}

// A likelihood exactly at the cut-off counts as inside while halving, as outside while bisecting.
// Here L is the maximum above 0.3, exactly the cut-off on [0.2, 0.3) and below it under 0.2.
TEST(PenetranceInterval, TiesAtTheCutOff) {
  const double l_max = -1.0;
  const double cut = l_max - calc_statistic_by_chi_square(1, 1.0 - 0.95) / (2.0 * std::log(10.0));
  const auto stepped = [&](double floor_below) {
    return [=](const estimate_set& t, std::span<const double>) {
      const double p = t.penetrance[0];
      return p >= 0.3 ? l_max : p >= 0.2 ? cut : floor_below;
    };
  };
  // Halving from 0.5: 0.25 sits on the cut-off and stays inside, 0.125 falls below; the
  // bisection of [0.125, 0.25] counts [0.2, 0.25) as outside, so the bound closes on 0.25.
  estimate_set table = make_table(mode_dominant, 1, {0.5, 0.5});
  Confidence_interval_for_penetrance(table, stepped(cut - 1.0));
  EXPECT_NEAR(table.penetrance_ci[0][0], 0.25, 1e-5);
  EXPECT_GT(table.penetrance_ci[0][0], 0.2 + 1e-5);
  // Everything below 0.3 on the cut-off: halving never leaves the interval.
  Confidence_interval_for_penetrance(table, stepped(cut));
  EXPECT_EQ(table.penetrance_ci[0][0], 0.0);
}

// No free parameter (mode 0): the cut-off is undefined; the numeric_error reaches the caller
// before any likelihood is evaluated or any bound written.
TEST(PenetranceInterval, NoFreeParameterRaises) {
  estimate_set table = make_table(mode_no_association, 0, {0.4});
  int calls = 0;
  EXPECT_THROW(Confidence_interval_for_penetrance(
                   table, [&](const estimate_set&, std::span<const double>) { return ++calls; }),
               numeric_error);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(table.penetrance_ci[0][0], 0.0);
}

}  // namespace
