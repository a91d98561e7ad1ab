/*
 * Carries a report's sample penetrances to the population with one odds factor. The same mapping
 * is applied to each class's estimate and to each end of its interval. The onset probability and
 * its interval are then summed again over the keyed-in breakdown, using the mapped values.
 */
#include "risk/prevalence.h"

#include <cstddef>

namespace velmora {

bool is_prevalence(double value) { return value > 0.0 && value < 1.0; }

// p r / (p r + 1 - p) is odds x r back as a probability, written so that p = 1 needs no odds.
double population_penetrance(double penetrance, double case_share, double prevalence) {
  // The factor is population case odds over sample case odds. For example, with prevalence 0.01
  // and case share 0.5 the ratio is about 0.0101, so a sample penetrance of 0.5 maps to 0.00505 /
  // 0.50505, about 0.01.
  const double ratio =
      (prevalence / (1.0 - prevalence)) / (case_share / (1.0 - case_share));
  const double scaled = penetrance * ratio;
  return scaled / (scaled + (1.0 - penetrance));
}

std::optional<population_values> at_prevalence(const risk_report& report, double prevalence) {
  const double s = case_share(report);
  // The negated test also rejects NaN. A case share of exactly 0 or 1 would divide by zero in the
  // ratio.
  if (!(s > 0.0 && s < 1.0)) return std::nullopt;
  population_values values;
  values.prevalence = prevalence;
  values.case_share = s;
  for (std::size_t c = 0; c < values.penetrance.size(); ++c) {
    values.penetrance[c] = population_penetrance(report.model.penetrance[c], s, prevalence);
    for (std::size_t end = 0; end < 2; ++end)
      values.interval[c][end] = population_penetrance(report.model.interval[c][end], s, prevalence);
  }
  for (const reported_diplotype& row : report.keyin.rows) {
    values.risk += row.probability * values.penetrance[row.penetrance_class];
    for (std::size_t end = 0; end < 2; ++end)
      values.risk_interval[end] += row.probability * values.interval[row.penetrance_class][end];
  }
  return values;
}

}  // namespace velmora
