// What one keyed-in onset probability rests on, kept apart from its run's records for those that
// show many of them (the batch, the patients' reports): the model's classes with their expected
// subjects, the class of the breakdown with the fewest, the cohort's case share and, with a
// prevalence, the population values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "risk/class_support.h"
#include "risk/prevalence.h"
#include "risk/risk_report.h"

namespace velmora {

struct onset_basis {
  std::int32_t mode = 0;
  std::string target;  // the target's text, cp932, "*" at the loci it leaves open
  std::array<class_basis, 3> classes{};
  std::optional<std::size_t> weakest;  // weakest_class of the keyed-in breakdown
  std::int32_t affected = 0, unaffected = 0;
  double target_frequency = 0.0;
  std::optional<population_values> population;  // with a prevalence that could be applied

  // The support of the weakest class drawn on; informed when the breakdown has no row.
  class_support support() const {
    return weakest ? support_of(classes[*weakest]) : class_support::informed;
  }
};

onset_basis onset_basis_of(const risk_report& report,
                           const std::optional<population_values>& population);

}  // namespace velmora
