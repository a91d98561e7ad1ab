// x[0] + x[1] + ... + x[n-1], added in this order, bit for bit, at less cost where many entries
// are zero.
#pragma once

#include <span>

namespace velmora {

// A sum that starts at +0.0 never becomes -0.0, and adding a zero of either sign to it changes no
// bit: stretches of zeros are passed over instead of lengthening the chain of dependent additions.
double ordered_sum(std::span<const double> x);

}  // namespace velmora
