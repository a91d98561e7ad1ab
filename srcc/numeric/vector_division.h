// Divisions over arrays, as wide as the processor allows: each lane of a packed division is the
// same IEEE operation as the scalar one (no reciprocal, no fused operation, the rounding mode of
// the thread), so every width gives the same bits. The width is chosen once, at run time.
#pragma once

#include <cstddef>
#include <vector>

namespace velmora {

enum class vector_level { sse2, avx, avx512 };

// out[k] = (x[k] / t) * c, then x[k] = +0.0, for k < n. `out` and `x` do not overlap.
void divide_and_scale(double* x, std::size_t n, double t, double c, double* out);
// x[k] = x[k] / t for k < n.
void divide_in_place(double* x, std::size_t n, double t);

// The levels this processor runs, and the two routines at a given one of them (for tests).
std::vector<vector_level> supported_vector_levels();
void divide_and_scale_at(vector_level level, double* x, std::size_t n, double t, double c, double* out);
void divide_in_place_at(vector_level level, double* x, std::size_t n, double t);

}  // namespace velmora
