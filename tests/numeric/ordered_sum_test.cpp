#include "numeric/ordered_sum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace velmora;

namespace {

double plain_sum(const std::vector<double>& x) {
  double t = 0.0;
  for (const double v : x) t += v;
  return t;
}

}  // namespace

// Bit for bit the sum in order, whatever the zeros: long stretches of them and lone ones, -0.0,
// lengths that do not fill the last stretch, tiny and huge terms whose order shows, NaN and
// infinities.
TEST(OrderedSum, EqualsTheSumInOrder) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::vector<double> specials{-0.0, tiny, 1e300, 1.0, std::nan(""), HUGE_VAL, -HUGE_VAL};
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 31u, 64u, 1000u})
    for (const double zero_share : {0.0, 0.5, 0.95, 1.0})
      for (int round = 0; round < 20; ++round) {
        std::vector<double> x(n);
        for (double& v : x) {
          const bool zero = unit(rng) < zero_share;
          const double magnitude = std::pow(10.0, 40 * unit(rng) - 20);
          v = zero ? (unit(rng) < 0.5 ? 0.0 : -0.0) : unit(rng) * magnitude;
        }
        if (n > 0 && round % 4 == 1) x[rng() % n] = specials[rng() % specials.size()];
        const double want = plain_sum(x), got = ordered_sum(x);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
            << "n " << n << " zeros " << zero_share << " round " << round;
      }
}
