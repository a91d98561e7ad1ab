// The scan's rows lose the penetrance classes nobody informs, as the single calculation does.
#include "scan/haplotype_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "class_support_cohort.h"
#include "engine_test_population.h"
#include "records/estimation_records.h"

using namespace velmora;
using namespace class_support_cohort;

namespace {

// A scan row whose class nobody falls in loses that class's degree of freedom; with none left it
// is not tested and not counted in the Bonferroni factor.
TEST(ClassSupport, ScanRowLosesItsEmptyClass) {
  std::vector<test_subject> subjects = cohort(0);
  add(subjects, a, c, 10, 8);  // c carriers at risk, still no c/c
  add(subjects, b, c, 6, 2);   // without a, so that its own classes are all filled
  genotype_data g = without_keyin_slot(make_population(codes_of_pair(loci, a, a), subjects));
  scan_settings settings;
  settings.modes = {mode_dominant, mode_recessive, mode_genotype};
  settings.min_frequency = 0.1;
  const scan_result scan = scan_haplotypes(g, settings);
  int tested = 0;
  for (const scan_row& row : scan.rows) tested += row.tested;
  bool seen_untested = false;
  for (const scan_row& row : scan.rows) {
    SCOPED_TRACE(row.haplotype * 10 + row.mode);
    ASSERT_FALSE(row.failure);
    // Nobody is b/b or c/c: their second copy's class is empty.
    const bool homozygotes_needed = row.haplotype != a && row.mode != mode_dominant;
    EXPECT_EQ(row.classes_lost, homozygotes_needed ? 1 : 0);
    if (homozygotes_needed && row.mode == mode_recessive) {
      EXPECT_FALSE(row.tested);
      EXPECT_EQ(row.df, 0);
    } else {
      EXPECT_TRUE(row.tested);
      EXPECT_EQ(row.df, static_cast<int>(model_class_count(row.mode)) - 1 - row.classes_lost);
      EXPECT_EQ(row.adjusted_p, std::min(1.0, row.p_value * tested));
      EXPECT_FALSE(seen_untested) << "a tested row after one not tested";
    }
    seen_untested = seen_untested || !row.tested;
  }
  EXPECT_TRUE(seen_untested);
}

}  // namespace
