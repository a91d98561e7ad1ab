/*
 * Divides arrays of doubles by one number, either in place or into a second array scaled by a
 * factor while the source is zeroed, using packed GCC vector types of 2, 4 or 8 doubles. The
 * lane-templated routines are forced inline into small wrappers, each compiled for the default
 * target, AVX or AVX-512F, so one source yields each width. routines_at pairs the two wrappers of
 * a level. chosen() picks the widest level the processor reports, once, and the public entry
 * points call through it. The _at variants skip that choice and run the level asked for.
 */
#include "numeric/vector_division.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_X86 1
#include <immintrin.h>
#endif

namespace velmora {

namespace {

// The routines for `lanes` doubles at a time. Inlined into a function compiled for a wider
// instruction set, the same source gives that set's packed division.

// The whole vectors of `scale`; returns where the rest begins.
template <std::size_t lanes>
[[gnu::always_inline]] inline std::size_t scale_vectors(double* x, std::size_t n, double t, double c,
                                                        double* out) {
  typedef double vector __attribute__((vector_size(lanes * sizeof(double))));
  // memcpy into and out of the vector type needs no alignment of x or out. With n = 5 and 2 lanes,
  // k takes 0 and 2 and 4 is returned, leaving one element for the scalar tail.
  std::size_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    vector v;
    std::memcpy(&v, x + k, sizeof v);
    // Divides first and then multiplies, the order the scalar tail also uses, so each lane rounds
    // exactly as the tail does.
    v = (v / t) * c;
    std::memcpy(out + k, &v, sizeof v);
    // Runs only after the result has gone to out. All-zero bytes are the bits of +0.0.
    std::memset(x + k, 0, sizeof v);
  }
  return k;
}

template <std::size_t lanes>
[[gnu::always_inline]] inline void scale(double* x, std::size_t n, double t, double c, double* out) {
  // Starts where the whole vectors ended. With n = 11 and 4 lanes the tail covers k = 8, 9, 10.
  for (std::size_t k = scale_vectors<lanes>(x, n, t, c, out); k < n; ++k) {
    out[k] = (x[k] / t) * c;
    x[k] = 0.0;
  }
}

template <std::size_t lanes>
[[gnu::always_inline]] inline void divide(double* x, std::size_t n, double t) {
  typedef double vector __attribute__((vector_size(lanes * sizeof(double))));
  std::size_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    vector v;
    std::memcpy(&v, x + k, sizeof v);
    v = v / t;
    std::memcpy(x + k, &v, sizeof v);
  }
  for (; k < n; ++k) x[k] /= t;
}

using scale_routine = void (*)(double*, std::size_t, double, double, double*);
using divide_routine = void (*)(double*, std::size_t, double);

struct routines {
  scale_routine scale;
  divide_routine divide;
};

void scale_2(double* x, std::size_t n, double t, double c, double* out) { scale<2>(x, n, t, c, out); }
void divide_2(double* x, std::size_t n, double t) { divide<2>(x, n, t); }

#if defined(VELMORA_X86)
[[gnu::target("avx")]] void scale_4(double* x, std::size_t n, double t, double c, double* out) {
  scale<4>(x, n, t, c, out);
}
[[gnu::target("avx")]] void divide_4(double* x, std::size_t n, double t) { divide<4>(x, n, t); }
// The rest after the whole vectors goes through masked lanes: most packs list a few haplotypes,
// and a scalar loop of varying length costs them more than the division.
[[gnu::target("avx512f")]] void scale_8(double* x, std::size_t n, double t, double c, double* out) {
  const std::size_t k = scale_vectors<8>(x, n, t, c, out);
  if (k == n) return;
  // The low n - k bits are set. scale_vectors leaves fewer than 8 elements, so with n - k = 3 the
  // mask is 0b111 and the shift stays below 8.
  const auto rest = static_cast<__mmask8>((1u << (n - k)) - 1);
  // A zero-masked load reads only the active lanes. Memory past x + n is not touched.
  const __m512d v = _mm512_maskz_loadu_pd(rest, x + k);
  const __m512d q = _mm512_maskz_div_pd(rest, v, _mm512_set1_pd(t));
  _mm512_mask_storeu_pd(out + k, rest, _mm512_maskz_mul_pd(rest, q, _mm512_set1_pd(c)));
  // Only the active lanes are zeroed, so elements past n keep their values.
  _mm512_mask_storeu_pd(x + k, rest, _mm512_setzero_pd());
}
[[gnu::target("avx512f")]] void divide_8(double* x, std::size_t n, double t) { divide<8>(x, n, t); }
#endif

routines routines_at(vector_level level) {
#if defined(VELMORA_X86)
  // AVX-512 is tested before AVX, so the widest level asked for wins.
  if (level == vector_level::avx512) return {scale_8, divide_8};
  if (level == vector_level::avx) return {scale_4, divide_4};
#else
  (void)level;
#endif
  // Used for the sse2 level and on every non-x86 build.
  return {scale_2, divide_2};
}

const routines& chosen() {
  // supported_vector_levels lists the levels in increasing width, so back() is the widest. The
  // static is set on the first call only.
  static const routines best = routines_at(supported_vector_levels().back());
  return best;
}

}  // namespace

std::vector<vector_level> supported_vector_levels() {
  // sse2 is always present and comes first. Wider levels are appended after it in increasing
  // order.
  std::vector<vector_level> levels{vector_level::sse2};
#if defined(VELMORA_X86)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx")) levels.push_back(vector_level::avx);
  if (__builtin_cpu_supports("avx512f")) levels.push_back(vector_level::avx512);
#endif
  return levels;
}

void divide_and_scale(double* x, std::size_t n, double t, double c, double* out) {
  chosen().scale(x, n, t, c, out);
}

void divide_in_place(double* x, std::size_t n, double t) { chosen().divide(x, n, t); }

void divide_and_scale_at(vector_level level, double* x, std::size_t n, double t, double c,
                         double* out) {
  routines_at(level).scale(x, n, t, c, out);
}

void divide_in_place_at(vector_level level, double* x, std::size_t n, double t) {
  routines_at(level).divide(x, n, t);
}

}  // namespace velmora
