#include "numeric/chi_square.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/failures.h"

using namespace velmora;

namespace {

// Published chi-square quantiles (upper-tail probability p, df degrees of freedom).
TEST(ChiSquare, StatisticMatchesPublishedQuantiles) {
  struct {
    int df;
    double p, expected;
  } const cases[] = {
      {1, 1.0 - 0.95, 3.841458820694124}, {2, 1.0 - 0.95, 5.991464547107979},
      {2, 0.5, 1.386294361119891},        {1, 0.5, 0.454936423119573},
      {1, 0.01, 6.634896601021214},       {3, 0.05, 7.814727903251178},
      {4, 0.01, 13.276704135987622},      {10, 0.05, 18.307038053275146},
      {30, 0.95, 18.492660981953467},     {1, 0.999, 1.570878579e-06},
  };
  for (const auto& c : cases) {
    const double x = calc_statistic_by_chi_square(c.df, c.p);
    EXPECT_NEAR(x, c.expected, 5e-6) << "df=" << c.df << " p=" << c.p;
    EXPECT_NEAR(calc_p_value_by_chi_square(c.df, c.expected), c.p, 1e-6)
        << "df=" << c.df << " x=" << c.expected;
  }
}

// The trivial tails are answered before df is used, so even df 0 gives them.
TEST(ChiSquare, TrivialTailsForAnyDf) {
  for (const int df : {0, 1, 2, 7}) {
    EXPECT_EQ(calc_statistic_by_chi_square(df, 0.0), 99999.0) << df;
    EXPECT_EQ(calc_statistic_by_chi_square(df, -0.5), 99999.0) << df;
    EXPECT_EQ(calc_statistic_by_chi_square(df, 1.0), 0.0) << df;
    EXPECT_EQ(calc_statistic_by_chi_square(df, 1.5), 0.0) << df;
  }
}

// No degrees of freedom: Q(0, x) is undefined, reported as a numeric_error.
TEST(ChiSquare, ZeroDegreesOfFreedomRaise) {
  EXPECT_THROW(calc_statistic_by_chi_square(0, 1.0 - 0.95), numeric_error);
  EXPECT_THROW(calc_p_value_by_chi_square(0, 3.0), numeric_error);
  EXPECT_THROW(calc_statistic_by_chi_square(-1, 0.05), numeric_error);
}

// -log10 p agrees with the p-value wherever that is a normal number, and goes on where the p-value
// underflows to 0: there it follows the tail's closed form (df 2: e^-x/2; df 1: the leading
// term of erfc's asymptotic series, relative error about 1/x).
TEST(ChiSquare, MinusLog10TailWithoutUnderflow) {
  for (const int df : {1, 2, 3, 7})
    for (const double x : {0.0, 0.3, 3.84, 12.0, 60.0, 700.0, 1300.0}) {
      const double p = calc_p_value_by_chi_square(df, x);
      ASSERT_GT(p, 1e-300) << "df=" << df << " x=" << x;
      EXPECT_NEAR(minus_log10_p_by_chi_square(df, x), -std::log10(p), 1e-9 * (1.0 - std::log10(p)))
          << "df=" << df << " x=" << x;
    }
  EXPECT_EQ(std::signbit(minus_log10_p_by_chi_square(1, 0.0)), false);
  const double ln10 = std::log(10.0);
  for (const double x : {5000.0, 40000.0, 1e6}) {
    EXPECT_EQ(calc_p_value_by_chi_square(2, x), 0.0) << x;
    EXPECT_NEAR(minus_log10_p_by_chi_square(2, x), x / 2.0 / ln10, 1e-9 * x) << x;
    const double leading = x / 2.0 / ln10 + 0.5 * std::log10(std::acos(-1.0) * x / 2.0);
    EXPECT_NEAR(minus_log10_p_by_chi_square(1, x), leading, 1.0 / x) << x;
  }
}

}  // namespace
