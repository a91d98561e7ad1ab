// The haplotype scan on simulated cohorts whose answer is known: the one risk haplotype comes
// first, shuffled phenotypes give nothing, each row is the engine's own estimate for its target,
// and the threads change nothing.
#include "risk/haplotype_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cohort.h"
#include "engine/em_estimation.h"
#include "engine/genotype_packs.h"
#include "engine/inheritance.h"
#include "engine/penetrance_interval.h"
#include "input/haplotype_texts.h"
#include "risk/risk_calculation.h"

using namespace velmora;

namespace {

// 5 loci, 600 subjects, 8 founder haplotypes; the second founder raises the penetrance from
// 0.05 to 0.40 (dominant).
cohort risk_cohort() {
  cohort_settings s;
  s.loci = 5;
  s.subjects = 600;
  s.seed = 20260214;
  s.mode = "DOMINANT";
  s.penetrance = {0.05, 0.40};
  return generate_cohort(s);
}

std::uint32_t pattern_bits(const std::string& pattern) {
  std::uint32_t bits = 0;
  for (const char c : pattern) bits = (bits << 1) | (c == '1' ? 1u : 0u);
  return bits;
}

// The cohort as a data file, read back as a scan reads it: the file's subjects alone. The file
// is named after the test too, since the tests may run side by side.
genotype_data read_back(const cohort& c, const std::string& name, estimate_set& record) {
  const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string path = (std::filesystem::path(testing::TempDir()) / (test + "_" + name)).string();
  std::ofstream(path, std::ios::binary) << format_cohort(c);
  return without_keyin_slot(read_file_population(path, record));
}

scan_result scan(const cohort& c, std::vector<std::int32_t> modes, unsigned jobs) {
  estimate_set record;
  genotype_data subjects = read_back(c, "scan.txt", record);
  scan_settings settings;
  settings.modes = std::move(modes);
  settings.jobs = jobs;
  return scan_haplotypes(subjects, settings);
}

const std::vector<std::int32_t> all_modes{mode_dominant, mode_recessive, mode_genotype};

// Every row: a statistic of at least 0, p and adjusted p in order, Bonferroni over the rows
// tested, the untested after them.
void expect_sound_rows(const scan_result& r) {
  const auto tested = std::count_if(r.rows.begin(), r.rows.end(), [](const scan_row& row) { return row.tested; });
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const scan_row& row = r.rows[i];
    ASSERT_FALSE(row.failure) << "row " << i;
    EXPECT_GE(row.statistic, 0.0) << "row " << i;
    EXPECT_EQ(row.tested, i < static_cast<std::size_t>(tested)) << "row " << i;
    if (!row.tested) continue;
    EXPECT_EQ(row.adjusted_p, std::min(1.0, row.p_value * static_cast<double>(tested)));
    if (i > 0) {
      EXPECT_LE(r.rows[i - 1].p_value, row.p_value) << "row " << i;
    }
  }
}

TEST(HaplotypeScan, TheRiskHaplotypeComesFirst) {
  const cohort c = risk_cohort();
  const scan_result r = scan(c, all_modes, 2);
  ASSERT_GE(r.candidates, 3);
  EXPECT_EQ(r.rows.size(), 3u * static_cast<std::size_t>(r.candidates));
  expect_sound_rows(r);
  const scan_row& top = r.rows.front();
  EXPECT_EQ(top.haplotype, pattern_bits(c.target));
  EXPECT_LT(top.adjusted_p, 1e-10);
  EXPECT_GT(top.penetrance[1], 0.25);
  EXPECT_LT(top.penetrance[0], 0.10);
  // The null fit: the case share, and the candidates by decreasing frequency.
  EXPECT_EQ(r.null.affected + r.null.unaffected, 600);
  EXPECT_NEAR(r.null.case_share, r.null.affected / 600.0, 1e-12);
  for (std::size_t k = 1; k < r.null.frequency.size(); ++k)
    EXPECT_GE(r.null.frequency[k - 1], r.null.frequency[k]);
}

TEST(HaplotypeScan, ShuffledPhenotypesGiveNoSignificantRow) {
  cohort c = risk_cohort();
  // Fisher-Yates with the raw outputs of std::mt19937, which the standard fixes.
  std::mt19937 draw(4242);
  for (std::size_t i = c.subjects.size() - 1; i > 0; --i)
    std::swap(c.subjects[i].phenotype, c.subjects[draw() % (i + 1)].phenotype);
  const scan_result r = scan(c, all_modes, 2);
  expect_sound_rows(r);
  for (const scan_row& row : r.rows) EXPECT_GE(row.adjusted_p, 0.05);
}

TEST(HaplotypeScan, RowsEqualTheRunOfTheirTargetWithoutKeyedInSubject) {
  cohort c = risk_cohort();
  const scan_result r = scan(c, all_modes, 1);
  for (const std::size_t i : {std::size_t{0}, r.rows.size() / 2, r.rows.size() - 1}) {
    const scan_row& row = r.rows[i];
    // The data file written with this row's target and model, estimated by the engine's plain
    // functions as a run does, over the file's subjects.
    const std::string pattern = ck_binary(static_cast<int>(c.locus_names.size()), row.haplotype);
    c.target = pattern;
    c.mode = row.mode == mode_dominant ? "DOMINANT" : row.mode == mode_recessive ? "RECESSIVE" : "GENOTYPE";
    estimate_set table;
    genotype_data subjects = read_back(c, "target.txt", table);
    ASSERT_EQ(table.target_haplotype, row.haplotype);
    calc_pre(subjects, table);
    alloc_diplotype_class(table);
    set_diplotype_class(table);
    table.number_of_parameters = trait_inheritance_model(table, table.mode);
    std::vector<double> f1, f2(static_cast<std::size_t>(table.number_of_haplotypes)), fs;
    Init_frequency(table, f2, 0);
    const double likelihood = EM_iteration_with_penetrance(table, f1, f2, fs);
    table.frequency = f2;
    Confidence_interval_for_penetrance(table, Total_likelihood_with_penetrance);

    SCOPED_TRACE("row " + std::to_string(i) + ", target " + pattern + " " + c.mode);
    EXPECT_EQ(row.log10_likelihood, likelihood);
    EXPECT_EQ(row.df, std::max(0, table.number_of_parameters - row.classes_lost));
    const int classes = row.mode == mode_genotype ? 3 : 2;
    for (int k = 0; k < classes; ++k) {
      EXPECT_EQ(row.penetrance[k], table.penetrance[k]) << "class " << k;
      EXPECT_EQ(row.penetrance_ci[k], table.penetrance_ci[k]) << "class " << k;
    }
  }
}

TEST(HaplotypeScan, TheNumberOfThreadsChangesNothing) {
  const cohort c = risk_cohort();
  const scan_result one = scan(c, all_modes, 1);
  const scan_result three = scan(c, all_modes, 3);
  ASSERT_EQ(one.rows.size(), three.rows.size());
  for (std::size_t i = 0; i < one.rows.size(); ++i) {
    EXPECT_EQ(one.rows[i].haplotype, three.rows[i].haplotype) << "row " << i;
    EXPECT_EQ(one.rows[i].mode, three.rows[i].mode) << "row " << i;
    EXPECT_EQ(one.rows[i].log10_likelihood, three.rows[i].log10_likelihood) << "row " << i;
    EXPECT_EQ(one.rows[i].penetrance_ci, three.rows[i].penetrance_ci) << "row " << i;
  }
}

// A watched scan gives the same rows; one told to stop, during the null fit or among the rows on
// three threads, ends as cancelled rather than with failed rows, and begins no row after the stop.
TEST(HaplotypeScan, AStopRequestCancelsTheScan) {
  const cohort c = risk_cohort();
  const scan_result unwatched = scan(c, all_modes, 3);
  estimate_set record;
  genotype_data subjects = read_back(c, "stopped.txt", record);
  for (const int stop_after : {-1, 1, 200}) {
    std::atomic<int> calls = 0, after_stop = 0;
    stop_request stop;
    scan_settings settings;
    settings.modes = all_modes;
    settings.jobs = 3;
    settings.stop = &stop;
    // Each thread may finish the step it is in; none goes on to a further one.
    settings.progress = [&](run_stage, int) {
      if (stop.requested()) ++after_stop;
      if (++calls == stop_after) stop.request();
    };
    if (stop_after < 0) {
      const scan_result watched = scan_haplotypes(subjects, settings);
      ASSERT_EQ(watched.rows.size(), unwatched.rows.size());
      for (std::size_t i = 0; i < watched.rows.size(); ++i)
        EXPECT_EQ(watched.rows[i].log10_likelihood, unwatched.rows[i].log10_likelihood) << "row " << i;
    } else {
      EXPECT_THROW(scan_haplotypes(subjects, settings), run_cancelled) << "stopped after " << stop_after;
      EXPECT_LE(after_stop, 2) << "stopped after " << stop_after;
    }
  }
}

TEST(HaplotypeScan, RefusesWhatCannotBeTested) {
  cohort c = risk_cohort();
  for (const int only : {0, 1}) {
    for (cohort_subject& s : c.subjects) s.phenotype = only;
    EXPECT_THROW(scan(c, all_modes, 1), no_phenotype_contrast) << "all phenotypes " << only;
  }
  c = risk_cohort();
  estimate_set record;
  genotype_data subjects = read_back(c, "settings.txt", record);
  for (const double f : {0.0, -0.1, 0.51, std::nan("")}) {
    scan_settings settings;
    settings.modes = all_modes;
    settings.min_frequency = f;
    EXPECT_THROW(scan_haplotypes(subjects, settings), std::invalid_argument) << f;
  }
  scan_settings no_model;
  EXPECT_THROW(scan_haplotypes(subjects, no_model), std::invalid_argument);
}

}  // namespace
