// Penetrances estimated from a case/control sample carried to the population it was drawn from.
// When cases and controls are sampled by their phenotype alone, whatever their genotype, every
// class's odds of being affected are scaled by one factor, the sample's case odds over the
// population's:
//   population odds = sample odds x (K / (1 - K)) / (s / (1 - s)),
// K the phenotype's prevalence in the population, s the sample's case share.
#pragma once

#include <array>
#include <optional>

#include "risk/risk_report.h"

namespace velmora {

// A prevalence is a proportion strictly between 0 and 1.
bool is_prevalence(double value);

// `penetrance` estimated in a sample of case share `case_share` (in (0, 1)), at prevalence
// `prevalence`. Monotone, so an interval's ends map to the ends of the mapped interval; 0 and 1
// stay.
double population_penetrance(double penetrance, double case_share, double prevalence);

// A report's penetrances, intervals and onset probability at a prevalence. The onset probability
// and its interval are the breakdown's sums with the mapped penetrances, as the cohort's are.
struct population_values {
  double prevalence = 0.0;
  double case_share = 0.0;
  std::array<double, 3> penetrance{};
  std::array<std::array<double, 2>, 3> interval{};  // [class][0 lower, 1 upper]
  double risk = 0.0;
  std::array<double, 2> risk_interval{};
};

// None when the data file lacks affected or unaffected subjects: a sample without both says
// nothing of the odds it was drawn at.
std::optional<population_values> at_prevalence(const risk_report& report, double prevalence);

}  // namespace velmora
