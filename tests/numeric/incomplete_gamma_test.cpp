#include "numeric/incomplete_gamma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/failures.h"

using namespace velmora;

namespace {

struct gamma_case {
  double a, x, expected_q, tolerance;
};

// Closed forms: Q(1, x) = e^-x, Q(2, x) = (1 + x) e^-x, Q(1/2, x) = erfc(sqrt x). Cases on both
// sides of x = a + 1 run through the series and through the continued fraction.
TEST(IncompleteGamma, MatchesClosedForms) {
  const gamma_case cases[] = {
      {1.0, 1.0, std::exp(-1.0), 3e-7},
      {1.0, 0.25, std::exp(-0.25), 3e-7},
      {1.0, 3.0, std::exp(-3.0), 3e-7},
      {1.0, 20.0, std::exp(-20.0), 1e-14},
      {2.0, 0.5, 1.5 * std::exp(-0.5), 3e-7},
      {2.0, 7.0, 8.0 * std::exp(-7.0), 3e-7},
      {0.5, 0.3, std::erfc(std::sqrt(0.3)), 3e-7},
      {0.5, 1.920729410347062, 0.05, 3e-7},  // half the 95 % quantile of chi2 with 1 df
      {0.5, 4.0, std::erfc(2.0), 3e-7},
      {0.5, 0.0, 1.0, 0.0},
      {1.0, 0.0, 1.0, 0.0},
      {7.5, 0.0, 1.0, 0.0},
  };
  for (const gamma_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a << " x=" << c.x);
    EXPECT_NEAR(gammq(c.a, c.x), c.expected_q, c.tolerance);
    EXPECT_NEAR(gammp(c.a, c.x), 1.0 - c.expected_q, c.tolerance);
  }
}

TEST(IncompleteGamma, SeriesAndFractionGiveLnGamma) {
  double value = 0.0;
  double gln = -1.0;
  gser(value, 3.0, 1.0, gln);
  EXPECT_NEAR(gln, std::log(2.0), 1e-10);
  EXPECT_NEAR(value, 1.0 - 2.5 * std::exp(-1.0), 3e-7);  // P(3, 1) = 1 - (1 + 1 + 1/2) e^-1
  gln = -1.0;
  gcf(value, 3.0, 6.0, gln);
  EXPECT_NEAR(gln, std::log(2.0), 1e-10);
  EXPECT_NEAR(value, 25.0 * std::exp(-6.0), 3e-7);  // Q(3, 6) = (1 + 6 + 18) e^-6
}

TEST(IncompleteGamma, LnGamma) {
  struct {
    double xx, expected, tolerance;
  } const cases[] = {
      {1.0, 0.0, 1e-10},
      {2.0, 0.0, 1e-10},
      {0.5, std::log(std::sqrt(std::numbers::pi)), 1e-10},
      {1.5, std::log(std::sqrt(std::numbers::pi) / 2.0), 1e-10},
      {10.0, std::log(362880.0), 1e-9},
      {0.1, std::lgamma(0.1), 1e-9},
      {150.0, std::lgamma(150.0), 1e-8},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(gammln(c.xx), c.expected, c.tolerance) << "xx=" << c.xx;
  }
}

// Arguments outside the domain and expansions that do not converge in 200 steps all raise a
// numeric_error carrying the offending value; nothing ends the process.
TEST(IncompleteGamma, FailuresRaiseNumericError) {
  const auto raised_value = [](auto&& call) {
    try {
      call();
    } catch (const numeric_error& e) {
      return e.value();
    }
    ADD_FAILURE() << "no numeric_error";
    return std::nan("");
  };
  double value = 0.0;
  double gln = 0.0;
  EXPECT_EQ(raised_value([] { gammq(1.0, -0.5); }), -0.5);
  EXPECT_EQ(raised_value([] { gammq(0.0, 1.0); }), 0.0);
  EXPECT_EQ(raised_value([] { gammp(-2.0, 1.0); }), -2.0);
  EXPECT_EQ(raised_value([] { gammp(1.0, -1e-300); }), -1e-300);
  EXPECT_EQ(raised_value([&] { gser(value, 2.0, -1.0, gln); }), -1.0);
  EXPECT_EQ(raised_value([] { gammln(0.0); }), 0.0);
  // x just below a + 1 with a large a: the series needs thousands of terms.
  EXPECT_EQ(raised_value([] { gammq(1e6, 1e6); }), 1e6);
  EXPECT_EQ(raised_value([&] { gser(value, 1.0, 1000.0, gln); }), 1.0);
  EXPECT_THROW(gammq(1.0, std::nan("")), numeric_error);
}

}  // namespace
