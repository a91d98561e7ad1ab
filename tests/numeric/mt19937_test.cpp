#include "numeric/mt19937.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

#include "base/failures.h"

using namespace velmora;

namespace {

// Must run first in this program: the generator's state is per process and nothing has seeded
// it yet, so it seeds itself with 5489, the default seed of std::mt19937.
TEST(Mt19937, UnseededDrawsUseDefaultSeed) {
  std::mt19937 reference;
  for (int k = 0; k < 1500; ++k) ASSERT_EQ(genrand_int32(), reference()) << "draw " << k;
}

TEST(Mt19937, MatchesStandardEngine) {
  init_genrand(5489U);
  std::uint32_t value = 0;
  for (int k = 0; k < 10000; ++k) value = genrand_int32();
  EXPECT_EQ(value, 4123659995U);  // fixed by the C++ standard for mt19937

  for (const std::uint32_t seed : {0U, 1U, 42U, 19650218U, 0xffffffffU}) {
    init_genrand(seed);
    std::mt19937 reference(seed);
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(genrand_int32(), reference()) << seed << " " << k;
  }
}

TEST(Mt19937, InitByArrayPublishedOutputs) {
  const std::uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  init_by_array(key);
  for (const std::uint32_t expected :
       {1067595299U, 955945823U, 477289528U, 4107218783U, 4228976476U}) {
    EXPECT_EQ(genrand_int32(), expected);
  }
  EXPECT_THROW(init_by_array({}), numeric_error);
}

// The derived outputs, each from the 32-bit words of the standard engine.
TEST(Mt19937, DerivedOutputs) {
  init_genrand(4357U);
  std::mt19937 reference(4357U);
  const double two32 = std::ldexp(1.0, 32);
  for (int k = 0; k < 1000; ++k) {
    ASSERT_EQ(genrand_int31(), static_cast<std::int32_t>(reference() >> 1));
    ASSERT_EQ(genrand_real1(), reference() * (1.0 / (two32 - 1.0)));  // 2^32 - 1 maps to 1
    ASSERT_EQ(genrand_real2(), reference() / two32);
    ASSERT_EQ(genrand_real3(), (reference() + 0.5) / two32);
    const double a = reference() >> 5;
    const double b = reference() >> 6;
    ASSERT_EQ(genrand_res53(), std::ldexp(std::ldexp(a, 26) + b, -53));
    const double r = random_number();
    ASSERT_EQ(r, (reference() + 0.5) / two32);
    ASSERT_GT(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST(Mt19937, SetRandomSeed) {
  set_random_seed(123);
  std::mt19937 reference(123);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(genrand_int32(), reference());

  set_random_seed(-1);  // the seed's bits, as an unsigned word
  std::mt19937 negative(0xffffffffU);
  EXPECT_EQ(genrand_int32(), negative());

  // 0 seeds from the clock's seconds; the second may turn during the call.
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  set_random_seed(0);
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  const std::uint32_t first = genrand_int32();
  EXPECT_TRUE(first == std::mt19937(before)() || first == std::mt19937(after)());
}

}  // namespace
