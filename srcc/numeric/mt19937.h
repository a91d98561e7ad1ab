// MT19937 pseudo-random generator with one state per process.
#pragma once

#include <cstdint>
#include <span>

namespace velmora {

void init_genrand(std::uint32_t s);
void init_by_array(std::span<const std::uint32_t> init_key);
std::uint32_t genrand_int32();
std::int32_t genrand_int31();
double genrand_real1();  // [0, 1]
double genrand_real2();  // [0, 1)
double genrand_real3();  // (0, 1)
double genrand_res53();  // [0, 1), 53-bit
// Seeds with init_genrand(seed), or from the clock's seconds when seed is 0.
void set_random_seed(int seed);
double random_number();  // genrand_real3

}  // namespace velmora
