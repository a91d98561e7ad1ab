#include "risk/prevalence.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "engine_test_population.h"
#include "risk/calc_risk.h"

using namespace velmora;

namespace {

TEST(PopulationPenetrance, Identities) {
  struct row {
    double penetrance, case_share, prevalence, expected;
  };
  const row rows[] = {
      {0.0, 0.5, 0.01, 0.0},    // nobody affected stays so
      {1.0, 0.5, 0.01, 1.0},    // everybody affected stays so
      {0.3, 0.3, 0.3, 0.3},     // a sample at the population's share needs no correction
      {0.5, 0.5, 0.1, 0.1},     // odds 1 scaled by (1/9) / 1
      {0.2, 0.5, 0.2, 1.0 / 17.0},  // odds 1/4 x 1/4 = 1/16
  };
  for (const row& r : rows)
    EXPECT_NEAR(population_penetrance(r.penetrance, r.case_share, r.prevalence), r.expected, 1e-15)
        << r.penetrance << " " << r.case_share << " " << r.prevalence;
  EXPECT_LT(population_penetrance(0.30, 0.5, 0.05), population_penetrance(0.31, 0.5, 0.05));
  for (const double k : {0.0, 1.0, -0.1, 1.5}) EXPECT_FALSE(is_prevalence(k)) << k;
  EXPECT_TRUE(is_prevalence(0.05));
}

// A population with known penetrances: haplotypes a, b, c at 0.6, 0.25, 0.15 on two loci; carriers
// of b (dominant) fall ill at 0.08, the others at 0.02. Cases and controls drawn from it, 400 each,
// as a case/control study draws them.
TEST(PopulationPenetrance, CaseControlSampleCoversThePopulationTruth) {
  constexpr int loci = 2;
  constexpr std::array<std::uint32_t, 3> haplotypes{0b00, 0b01, 0b10};
  constexpr std::array<double, 3> frequency{0.6, 0.25, 0.15};
  constexpr std::array<double, 2> truth{0.02, 0.08};  // non-carriers, carriers of b
  const double carriers = 1.0 - (1.0 - frequency[1]) * (1.0 - frequency[1]);
  const double prevalence = (1.0 - carriers) * truth[0] + carriers * truth[1];

  std::mt19937 rng(20261214);
  std::discrete_distribution<std::size_t> haplotype(frequency.begin(), frequency.end());
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<test_subject> subjects;
  int cases = 0, controls = 0;
  while (cases < 400 || controls < 400) {
    const std::size_t h1 = haplotype(rng), h2 = haplotype(rng);
    const bool carrier = h1 == 1 || h2 == 1;
    const bool affected = unit(rng) < truth[carrier ? 1 : 0];
    int& taken = affected ? cases : controls;
    if (taken == 400) continue;
    ++taken;
    subjects.push_back({codes_of_pair(loci, haplotypes[h1], haplotypes[h2]), affected ? 1 : 0});
  }
  // The keyed-in genotype a/b is a carrier for certain.
  genotype_data g = make_population(codes_of_pair(loci, haplotypes[0], haplotypes[1]), subjects);
  estimate_set record;
  record.mode = mode_dominant;
  record.target_haplotype = haplotypes[1];
  const risk_report report = calculate_risk(g, record);
  const std::optional<population_values> values = at_prevalence(report, prevalence);
  ASSERT_TRUE(values);
  EXPECT_DOUBLE_EQ(values->case_share, 0.5);
  for (std::size_t c = 0; c < truth.size(); ++c) {
    SCOPED_TRACE(c);
    // The cohort's penetrances are near its case share, far from the truth; corrected, the
    // interval covers it.
    EXPECT_GT(report.model.interval[c][0], truth[c]);
    EXPECT_LE(values->interval[c][0], truth[c]);
    EXPECT_GE(values->interval[c][1], truth[c]);
    EXPECT_LE(values->interval[c][0], values->penetrance[c]);
    EXPECT_GE(values->interval[c][1], values->penetrance[c]);
  }
  EXPECT_NEAR(values->risk, values->penetrance[1], 1e-12);
  EXPECT_LE(values->risk_interval[0], truth[1]);
  EXPECT_GE(values->risk_interval[1], truth[1]);
}

TEST(PopulationPenetrance, NeedsAffectedAndUnaffected) {
  std::vector<test_subject> subjects;
  for (int s = 0; s < 10; ++s) subjects.push_back({codes_of_pair(2, 0b00, 0b01), 0});
  subjects.push_back({codes_of_pair(2, 0b01, 0b01), 0});
  genotype_data g = make_population(codes_of_pair(2, 0b00, 0b00), subjects);
  estimate_set record;
  record.mode = mode_dominant;
  record.target_haplotype = 0b01;
  EXPECT_FALSE(at_prevalence(calculate_risk(g, record), 0.1));
}

}  // namespace
