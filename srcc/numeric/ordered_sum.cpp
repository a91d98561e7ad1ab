#include "numeric/ordered_sum.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace velmora {

namespace {

// Entries tested at once for being all zero: the test costs little against eight additions.
constexpr std::size_t stretch = 8;

}  // namespace

double ordered_sum(std::span<const double> x) {
  double t = 0.0;
  std::size_t k = 0;
  for (; k + stretch <= x.size(); k += stretch) {
    std::uint64_t nonzero = 0;  // the bits of the stretch but the signs
    for (std::size_t j = 0; j < stretch; ++j) nonzero |= std::bit_cast<std::uint64_t>(x[k + j]) << 1;
    if (nonzero == 0) continue;
    for (std::size_t j = 0; j < stretch; ++j) t += x[k + j];
  }
  for (; k < x.size(); ++k) t += x[k];
  return t;
}

}  // namespace velmora
