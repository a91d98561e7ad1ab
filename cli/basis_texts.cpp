/*
 * Builds the command line's English sentences about what an onset estimate rests on: each class's
 * name under the inheritance mode, its expected subjects with the bound it falls below, whether
 * values are the cohort's or the population's, and two refusal messages. Target strings from the
 * data file arrive in cp932 and are converted to UTF-8 before being embedded. class_count_text and
 * class_support_text both classify the class through support_of, so the printed bound and the
 * chosen prefix always agree.
 */
#include "basis_texts.h"

#include "base/c_format.h"
#include "records/estimation_records.h"
#include "risk/risk_report.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

// The bound a class's count falls below, by its support.
double bound_of(class_support support) {
  // Only the non-informed cases are ever asked for: a not-estimable class is reported below
  // estimable_subjects, a thin one below informed_subjects.
  return support == class_support::not_estimable ? estimable_subjects : informed_subjects;
}

}  // namespace

// Dominant and recessive have two classes, so any `c` other than 0 names the second one; under the
// genotype mode any `c` of 2 or more reads "two copies"; an unknown mode gives "everybody"
// whatever `c` is.
std::string class_name(std::int32_t mode, std::size_t c, const std::string& target) {
  const std::string t = cp932_to_utf8(target);
  switch (mode) {
    case mode_dominant:
      return c == 0 ? "without " + t : "with " + t + " (one copy or two)";
    case mode_recessive:
      return c == 0 ? "with fewer than two copies of " + t : "with two copies of " + t;
    case mode_genotype:
      return c == 0 ? "with no copy of " + t : c == 1 ? "with one copy of " + t : "with two copies of " + t;
    default:
      return "everybody";
  }
}

std::string class_count_text(const onset_basis& basis, std::size_t c) {
  const class_basis& b = basis.classes[c];
  // Counts are expected values and so fractional, hence two decimals, e.g. 0.31 subjects with 0.00
  // affected.
  std::string text = c_format("subjects %s: %.2f expected subjects of the data file (%.2f affected)",
                              class_name(basis.mode, c, basis.target).c_str(), b.subjects, b.affected);
  const class_support support = support_of(b);
  // %g drops trailing zeros, so a bound of 1 prints as "fewer than 1"; informed classes get no
  // bound.
  if (support != class_support::informed) append_format(text, ", fewer than %g", bound_of(support));
  return text;
}

std::string class_support_text(const onset_basis& basis, std::size_t c) {
  // Informed falls out of the switch to an empty string, which is how callers tell that there is
  // nothing to warn about.
  switch (support_of(basis.classes[c])) {
    case class_support::not_estimable:
      return "not estimable: " + class_count_text(basis, c);
    case class_support::thin:
      return "thinly informed: " + class_count_text(basis, c);
    case class_support::informed:
      break;
  }
  return {};
}

std::string cohort_basis_text(std::int32_t affected, std::int32_t unaffected) {
  const std::int32_t phenotyped = affected + unaffected;
  // With no phenotyped subjects the share is printed as 0 instead of dividing by zero; 200
  // affected and 200 unaffected give 0.5000.
  return c_format("cohort values: case share %.4f (%d affected, %d unaffected in the data file)",
                  phenotyped == 0 ? 0.0 : static_cast<double>(affected) / phenotyped,
                  static_cast<int>(affected), static_cast<int>(unaffected));
}

std::string population_basis_text(const population_values& values) {
  return c_format("population values at prevalence %g (the cohort's case share %.4f corrected)",
                  values.prevalence, values.case_share);
}

std::string prevalence_not_applicable(double prevalence, std::int32_t affected,
                                      std::int32_t unaffected) {
  return c_format("--prevalence %g cannot be applied: the data file has %d affected and %d "
                  "unaffected subjects, and a correction needs both",
                  prevalence, static_cast<int>(affected), static_cast<int>(unaffected));
}

std::string absent_target_text(const onset_basis& basis) {
  // Six decimals keep a frequency below the cut visible instead of rounding it to zero.
  return c_format("the target %s has an estimated frequency of %.6f, below the reporting cut %g: "
                  "no subject of the data file carries it (when "
                  "importing, give the target by --target-alleles)",
                  cp932_to_utf8(basis.target).c_str(), basis.target_frequency, reporting_cut);
}
