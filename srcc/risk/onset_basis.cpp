/*
 * Gathers from a risk report what one keyed-in onset probability rests on into an onset_basis,
 * with the target turned into text and the population values passed through unchanged.
 */
#include "risk/onset_basis.h"

#include "input/haplotype_texts.h"

namespace velmora {

onset_basis onset_basis_of(const risk_report& report,
                           const std::optional<population_values>& population) {
  onset_basis basis;
  basis.mode = report.model.mode;
  basis.target = haplotype_text(report.model.target, report.loci, report.model.target_mask);
  basis.classes = report.classes;
  basis.weakest = weakest_class(report, true);
  basis.affected = report.affected;
  basis.unaffected = report.unaffected;
  basis.target_frequency = target_frequency(report);
  // Stored as given by the caller; none when no prevalence was applied.
  basis.population = population;
  return basis;
}

}  // namespace velmora
