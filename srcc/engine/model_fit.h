// One fit of the model to a run's packs, as the calculation and each of the scan's rows and null
// fits make it: the inheritance model's classes, then the chosen estimator from its start and,
// when asked, the penetrances' intervals.
#pragma once

#include <optional>

#include "engine/standard_estimation.h"
#include "records/estimation_records.h"

namespace velmora {

struct model_fit {
  double log10_likelihood = 0.0;  // of the estimate
  int em_steps = 0;               // of the estimate (the standard estimator's: its best start's)
  bool converged = true;          // false when a standard fit stopped before its stop rule
  std::optional<standard_summary> standard;  // what a standard fit rests on; none by default
};

// Fits the record's mode and target to its packs (after calc_pre): frequencies and penetrances
// into the record, and with `intervals` their bounds. The default estimator starts from uniform
// frequencies and searches the intervals with the kernel of its EM; the standard one as
// estimate_standard does. Throws as they do (run_cancelled when the
// record's progress says stop).
model_fit fit_model(estimate_set& table, const estimator_settings& estimator, bool intervals);

}  // namespace velmora
