// MT19937: a twisted generalised feedback shift register over 624 words of 32 bits, period
// 2^19937 - 1, with a tempering transform on every output word.

#include "numeric/mt19937.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <ctime>

#include "base/failures.h"

namespace velmora {

namespace {

constexpr int state_words = 624;                        // n: 19937 bits rounded up to words
constexpr int middle_offset = 397;                      // m: the word mixed into each twist
constexpr std::uint32_t matrix_a = 0x9908b0dfU;         // last row of the twist matrix
constexpr std::uint32_t upper_mask = 0x80000000U;       // the one high bit taken from word k
constexpr std::uint32_t lower_mask = 0x7fffffffU;       // the 31 low bits taken from word k + 1
constexpr std::uint32_t tempering_b = 0x9d2c5680U;      // tempering mask after the 7-bit shift
constexpr std::uint32_t tempering_c = 0xefc60000U;      // tempering mask after the 15-bit shift
constexpr std::uint32_t seed_multiplier = 1812433253U;  // linear recurrence filling the state
constexpr std::uint32_t default_seed = 5489U;           // used when drawing before any seeding
constexpr std::uint32_t array_seed = 19650218U;         // state the array seeding starts from
constexpr std::uint32_t array_mix_first = 1664525U;      // first mixing pass over the key
constexpr std::uint32_t array_mix_second = 1566083941U;  // second pass, without the key
constexpr int not_seeded = state_words + 1;             // index value before any seeding
constexpr double closed_unit = 1.0 / 4294967295.0;      // 1 / (2^32 - 1): 2^32 - 1 maps to 1.0
constexpr double open_unit = 1.0 / 4294967296.0;        // 1 / 2^32: every output stays below 1
constexpr double two_to_26 = 67108864.0;                 // 2^26: shifts a above the 26 bits of b
constexpr double unit_53 = 1.0 / 9007199254740992.0;    // 1 / 2^53: 53 bits fill a double

// The generator's state lives for the whole process (single-threaded use).
std::array<std::uint32_t, state_words> mt;
int mti = not_seeded;
constexpr std::uint32_t mag01[2] = {0U, matrix_a};  // x A for the low bit of x being 0 or 1

// x_{k+1} = f (x_k xor (x_k >> 30)) + k, all modulo 2^32.
void fill_state(std::uint32_t s) {
  mt[0] = s;
  for (int k = 1; k < state_words; ++k) {
    mt[k] = seed_multiplier * (mt[k - 1] ^ (mt[k - 1] >> 30)) + static_cast<std::uint32_t>(k);
  }
}

// Next index of the array seeding's passes, which run round words 1..623; whenever they wrap,
// word 0 takes a copy of word 623.
int next_array_index(int k) {
  ++k;
  if (k >= state_words) {
    mt[0] = mt[state_words - 1];
    k = 1;
  }
  return k;
}

// Regenerates all 624 words: word k becomes word k + m xor the twist of the upper bit of word k
// joined to the lower 31 bits of word k + 1 (indices modulo n; words already renewed are used).
void twist() {
  for (int k = 0; k < state_words; ++k) {
    const std::uint32_t y = (mt[k] & upper_mask) | (mt[(k + 1) % state_words] & lower_mask);
    mt[k] = mt[(k + middle_offset) % state_words] ^ (y >> 1) ^ mag01[y & 1U];
  }
}

}  // namespace

void init_genrand(std::uint32_t s) {
  fill_state(s);
  mti = state_words;
}

void init_by_array(std::span<const std::uint32_t> init_key) {
  if (init_key.empty()) numeric_failure("init_by_array: empty key", 0.0);
  const std::size_t key_length = init_key.size();
  init_genrand(array_seed);
  int i = 1;
  std::size_t j = 0;
  for (std::size_t k = std::max<std::size_t>(state_words, key_length); k > 0; --k) {
    const std::uint32_t previous = mt[i - 1] ^ (mt[i - 1] >> 30);
    mt[i] = (mt[i] ^ (previous * array_mix_first)) + init_key[j] + static_cast<std::uint32_t>(j);
    i = next_array_index(i);
    if (++j >= key_length) j = 0;
  }
  for (int k = state_words - 1; k > 0; --k) {
    const std::uint32_t previous = mt[i - 1] ^ (mt[i - 1] >> 30);
    mt[i] = (mt[i] ^ (previous * array_mix_second)) - static_cast<std::uint32_t>(i);
    i = next_array_index(i);
  }
  mt[0] = upper_mask;  // a non-zero state is guaranteed whatever the key
}

std::uint32_t genrand_int32() {
  if (mti >= state_words) {
    if (mti == not_seeded) init_genrand(default_seed);
    twist();
    mti = 0;
  }
  std::uint32_t y = mt[mti++];
  y ^= y >> 11;
  y ^= (y << 7) & tempering_b;
  y ^= (y << 15) & tempering_c;
  y ^= y >> 18;
  return y;
}

std::int32_t genrand_int31() { return static_cast<std::int32_t>(genrand_int32() >> 1); }

double genrand_real1() { return genrand_int32() * closed_unit; }

double genrand_real2() { return genrand_int32() * open_unit; }

double genrand_real3() { return (static_cast<double>(genrand_int32()) + 0.5) * open_unit; }

double genrand_res53() {
  const std::uint32_t a = genrand_int32() >> 5;  // 27 bits
  const std::uint32_t b = genrand_int32() >> 6;  // 26 bits
  return (a * two_to_26 + b) * unit_53;
}

void set_random_seed(int seed) {
  if (seed == 0) {
    init_genrand(static_cast<std::uint32_t>(std::time(nullptr)));
  } else {
    init_genrand(static_cast<std::uint32_t>(seed));
  }
}

double random_number() { return genrand_real3(); }

}  // namespace velmora
