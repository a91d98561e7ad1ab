/*
 * Checks how calculate_risk spreads a cohort's subjects over the classes of each inheritance model
 * and rates each class by support_of. Each table row builds a population from cohort(), runs the
 * risk calculation and checks four things: the class sums, each class's support label, the class
 * that weakest_class picks, and whether a target frequency is reported. Further tests check that
 * each support bound belongs to the higher label, and that calculate_risk leaves the estimates
 * exactly as calc_risk gives them.
 */
#include "risk/class_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "class_support_cohort.h"
#include "engine_test_population.h"
#include "risk/calc_risk.h"
#include "risk/risk_report.h"

using namespace velmora;
using namespace class_support_cohort;

namespace {

// One row gives the mode and target for calculate_risk, the count passed to cohort(), the keyed-in
// pair of codes, the expected support of each class and the expected weakest_class index.
struct estimability_case {
  const char* name;
  int mode;
  std::uint32_t target;
  int homozygous_b;
  std::uint32_t keyin_first, keyin_second;
  // Only the first model_class_count(mode) entries are compared; two-class rows leave the third
  // value-initialized.
  std::array<class_support, 3> classes;  // of the model's classes
  std::size_t keyin_weakest;
};

TEST(ClassSupport, EachModelsEmptyThinAndInformedClasses) {
  using enum class_support;
  // Rows 1 and 2, and rows 4 and 5, differ only in the keyed-in pair, yet expect weakest class 0
  // against 1 and 1 against 2: the keyed-in genotype decides which class weakest_class picks.
  const estimability_case cases[] = {
      {"absent target, dominant", mode_dominant, absent, 0, a, a, {informed, not_estimable}, 0},
      {"absent target, keyed-in homozygote", mode_dominant, absent, 0, absent, absent, {informed, not_estimable}, 1},
      {"recessive, nobody homozygous", mode_recessive, c, 0, c, c, {informed, not_estimable}, 1},
      {"genotype, nobody homozygous", mode_genotype, c, 0, a, c, {informed, informed, not_estimable}, 1},
      {"genotype, keyed-in homozygote", mode_genotype, c, 0, c, c, {informed, informed, not_estimable}, 2},
      {"recessive, three homozygotes", mode_recessive, b, 3, b, b, {informed, thin}, 1},
      {"recessive, eight homozygotes", mode_recessive, b, 8, b, b, {informed, informed}, 1},
  };
  for (const estimability_case& t : cases) {
    SCOPED_TRACE(t.name);
    const std::vector<test_subject> subjects = cohort(t.homozygous_b);
    genotype_data g = make_population(codes_of_pair(loci, t.keyin_first, t.keyin_second), subjects);
    estimate_set record;
    record.mode = t.mode;
    record.target_haplotype = t.target;
    const risk_report report = calculate_risk(g, record);
    // Every affected or unaffected subject of the file is spread over the classes, the keyed-in
    // genotype never.
    double subjects_sum = 0.0, affected_sum = 0.0;
    for (const class_basis& basis : report.classes) {
      subjects_sum += basis.subjects;
      affected_sum += basis.affected;
    }
    // Class counts are summed as doubles, so they are compared within a tolerance; the next check
    // ties the total to the cohort size, leaving the keyed-in genotype out.
    EXPECT_NEAR(subjects_sum, report.affected + report.unaffected, 1e-9);
    EXPECT_NEAR(affected_sum, report.affected, 1e-9);
    EXPECT_EQ(report.affected + report.unaffected, static_cast<int>(subjects.size()));
    for (std::size_t k = 0; k < model_class_count(t.mode); ++k)
      EXPECT_EQ(support_of(report.classes[k]), t.classes[k]) << "class " << k << ": " << report.classes[k].subjects;
    EXPECT_EQ(weakest_class(report, true), t.keyin_weakest);
    // The keyed-in genotype counts in the frequencies, not in the classes.
    const bool keyed_in_absent = t.keyin_first == absent || t.keyin_second == absent;
    // Reported unless the target is absent, and then still reported when a keyed-in haplotype is
    // absent: row 2 expects a frequency, row 1 (keyed-in pair a, a) none.
    EXPECT_EQ(is_reported(target_frequency(report)), t.target != absent || keyed_in_absent);
  }
}

TEST(ClassSupport, BoundsAreExclusive) {
  // Each bound falls in the higher label: just under estimable_subjects is not_estimable, exactly
  // at it thin; likewise thin and informed at informed_subjects.
  EXPECT_EQ(support_of({0.0, 0.0}), class_support::not_estimable);
  EXPECT_EQ(support_of({estimable_subjects - 1e-9, 0.0}), class_support::not_estimable);
  EXPECT_EQ(support_of({estimable_subjects, 0.0}), class_support::thin);
  EXPECT_EQ(support_of({informed_subjects - 1e-9, 0.0}), class_support::thin);
  EXPECT_EQ(support_of({informed_subjects, 0.0}), class_support::informed);
}

// The counts are read after the estimation: the estimates are those of a run without them.
TEST(ClassSupport, CountingChangesNoEstimate) {
  // Two identical populations, so each run starts from its own data.
  genotype_data g1 = make_population(codes_of_pair(loci, a, b), cohort(3));
  genotype_data g2 = make_population(codes_of_pair(loci, a, b), cohort(3));
  estimate_set r1, r2;
  r1.mode = r2.mode = mode_genotype;
  r1.target_haplotype = r2.target_haplotype = b;
  std::string pop1, risk1, pop2, risk2;
  calc_risk(g1, r1, "", pop1, risk1);
  const risk_report report = calculate_risk(g2, r2);
  // Exact equality: reading the counts after the estimation must not move even the last bit.
  EXPECT_EQ(r1.penetrance, r2.penetrance);
  EXPECT_EQ(r1.penetrance_ci, r2.penetrance_ci);
  EXPECT_EQ(r1.frequency, r2.frequency);
  EXPECT_EQ(r1.subject_risk, report.keyin.risk);
}

}  // namespace
