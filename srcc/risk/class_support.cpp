/*
 * Grades a penetrance class by its expected subject count. Those counts come from spreading each
 * affected or unaffected pack's subjects over the classes by its diplotype posteriors.
 */
#include "risk/class_support.h"

#include <cmath>
#include <vector>

#include "engine/em_estimation.h"

namespace velmora {

class_support support_of(const class_basis& basis) {
  // Both comparisons are strict: 0.8 subjects is not_estimable, 1.0 to 4.9 is thin, and 5.0 or
  // more is informed.
  if (basis.subjects < estimable_subjects) return class_support::not_estimable;
  if (basis.subjects < informed_subjects) return class_support::thin;
  return class_support::informed;
}

std::array<class_basis, 3> informing_subjects(const estimate_set& table) {
  std::array<class_basis, 3> basis{};
  std::vector<double> posterior;
  for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
    const genotype_pack& pack = table.geno_info[p];
    if (pack.phenotype != 0 && pack.phenotype != 1) continue;
    posterior.resize(static_cast<std::size_t>(pack.number_of_combi));
    const double sum = diplotype_probability_with_penetrance(
        pack.number_of_combi, table.combi_of(p), pack.dclass, pack.phenotype, table,
        table.frequency, posterior);
    // A pack the estimates give no weight has no posterior to spread.
    if (!(sum > 0.0) || !std::isfinite(sum)) continue;
    for (std::size_t d = 0; d < posterior.size(); ++d) {
      class_basis& c = basis[pack.dclass[d].penetrance_class];
      // A pack of 4 subjects whose diplotypes have posteriors 0.75 and 0.25 adds 3 and 1 expected
      // subjects to their classes. Affected packs add the same amounts to affected.
      c.subjects += posterior[d] * pack.count;
      if (pack.phenotype == 1) c.affected += posterior[d] * pack.count;
    }
  }
  return basis;
}

}  // namespace velmora
