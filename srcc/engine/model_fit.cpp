#include "engine/model_fit.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "engine/em_estimation.h"
#include "engine/em_kernel.h"
#include "engine/inheritance.h"
#include "engine/penetrance_interval.h"

namespace velmora {

namespace {

// init type 0 of Init_frequency: every haplotype starts at 1/H.
constexpr int uniform_start = 0;

model_fit fit_default(estimate_set& table, bool intervals) {
  model_fit fit;
  // One flattened kernel for the EM loop and the interval search, which evaluates the likelihood
  // up to 103 times: it gives Total_likelihood_with_penetrance bit for bit at a fraction of the
  // cost.
  em_kernel kernel(table, table.threads);
  std::vector<double> f_old, f_new(static_cast<std::size_t>(table.number_of_haplotypes)), f_subject;
  Init_frequency(table, f_new, uniform_start);
  fit.log10_likelihood = EM_iteration_with_penetrance(table, kernel, f_old, f_new, f_subject, &fit.em_steps);
  table.frequency = std::move(f_new);
  if (intervals)
    Confidence_interval_for_penetrance(
        table, [&kernel](const estimate_set& t, std::span<const double> f) {
          return kernel.likelihood(t, f);
        });
  return fit;
}

model_fit fit_standard(estimate_set& table, const estimator_settings& estimator, bool intervals) {
  const standard_summary summary = estimate_standard(table, estimator, intervals);
  return {summary.log10_likelihood, summary.em_steps, summary.converged, summary};
}

}  // namespace

model_fit fit_model(estimate_set& table, const estimator_settings& estimator, bool intervals) {
  apply_inheritance_model(table);
  return estimator.kind == estimator_kind::standard ? fit_standard(table, estimator, intervals)
                                                    : fit_default(table, intervals);
}

}  // namespace velmora
