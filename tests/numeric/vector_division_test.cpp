/*
 * Checks that divide_in_place_at and divide_and_scale_at give, at each level
 * supported_vector_levels reports, exactly the bits of a plain scalar loop. The first computes x /
 * t in place. The second writes (x / t) * 2.5 to a separate output and leaves its input zeroed.
 * Lengths around the lane widths and divisors that overflow, underflow, divide by zero or give NaN
 * cover each rounding path.
 */
#include "numeric/vector_division.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace velmora;

namespace {

// Values whose quotients round in every way: ordinary, subnormal, zero, infinite and NaN.
std::vector<double> awkward_values(std::size_t n) {
  // Magnitudes reach down to 1e-320, into the subnormal range. The specials sit at fixed positions
  // up to 13, so at least 16 values are always made.
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> x(n);
  for (std::size_t k = 0; k < n; ++k) x[k] = unit(rng) * std::pow(10.0, -320.0 * unit(rng));
  x[3] = 0.0;
  x[5] = std::numeric_limits<double>::denorm_min();
  x[8] = std::numeric_limits<double>::infinity();
  x[13] = std::nan("");
  return x;
}

// memcmp compares bits, so a NaN matches a NaN and -0.0 differs from 0.0, unlike ==. The empty
// check keeps memcmp off an empty vector's data pointer.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

// Every width this processor runs gives the scalar bits, for every length around its lanes.
TEST(VectorDivision, EveryWidthGivesTheScalarBits) {
  // 0.7e-300 drives quotients to infinity, 1e300 drives them to subnormals or zero, and 0.0 and
  // NaN give infinities and NaN.
  const std::vector<double> divisors{3.0, 0.7e-300, 1e300, 0.0, std::nan("")};
  for (const vector_level level : supported_vector_levels())
    for (const std::size_t n : {0, 1, 7, 8, 9, 17, 100})
      for (const double t : divisors) {
        SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << " n " << n << " t " << t);
        const std::vector<double> x = awkward_values(std::max<std::size_t>(n, 16));
        std::vector<double> want_scaled(n), want_divided(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t k = 0; k < n; ++k) {
          // Divide, then multiply, each rounded on its own; a fused or reordered form would differ
          // in the last bit.
          want_scaled[k] = (x[k] / t) * 2.5;
          want_divided[k] = x[k] / t;
        }
        std::vector<double> cleared(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n)), scaled(n);
        divide_and_scale_at(level, cleared.data(), n, t, 2.5, scaled.data());
        EXPECT_TRUE(same_bits(scaled, want_scaled));
        // divide_and_scale_at must leave its input buffer all zeros.
        EXPECT_TRUE(same_bits(cleared, std::vector<double>(n, 0.0)));
        std::vector<double> divided(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        divide_in_place_at(level, divided.data(), n, t);
        EXPECT_TRUE(same_bits(divided, want_divided));
      }
}
