// 95 % profile-likelihood intervals of the penetrances.
#pragma once

#include <functional>
#include <span>

#include "records/estimation_records.h"

namespace velmora {

// Log10 likelihood of all packs for the record's current penetrances and the frequencies given.
// Confidence level of the intervals, in per cent, as the texts print it.
inline constexpr int confidence_level = 95;

using likelihood_function_t = std::function<double(const estimate_set&, std::span<const double>)>;

// Fills penetrance_ci for classes 0 and 1 (and 2 under mode 3), evaluating `likelihood_function`
// always on table.frequency. Penetrances are restored exactly. Returns 0. Throws numeric_error
// when the chi-square cut-off cannot be computed (mode 0 has no free parameter).
int Confidence_interval_for_penetrance(estimate_set& table,
                                       const likelihood_function_t& likelihood_function);

}  // namespace velmora
