// The haplotype scan on simulated cohorts whose answer is known: the one risk haplotype comes
// first, shuffled phenotypes give nothing, each row is the engine's own estimate for its target,
// and the threads change nothing; the permutation p-values and the partial targets.
#include "scan/haplotype_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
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
  return read_scan_population(text_file_image(path), record);
}

scan_result scan(const cohort& c, std::vector<std::int32_t> modes, unsigned jobs,
                 scan_settings settings = {}) {
  estimate_set record;
  genotype_data subjects = read_back(c, "scan.txt", record);
  settings.modes = std::move(modes);
  settings.jobs = jobs;
  return scan_haplotypes(subjects, settings);
}

scan_settings permuted(int permutations, int first = 1, int last = 0) {
  scan_settings settings;
  settings.permutations = permutations;
  settings.seed = 77;
  settings.first_permutation = first;
  settings.last_permutation = last;
  return settings;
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
  // The null fit does not depend on the labels, under either estimator: the permutations reuse it.
  for (const estimator_kind kind : {estimator_kind::default_estimator, estimator_kind::standard}) {
    scan_settings settings;
    settings.estimator.kind = kind;
    EXPECT_NEAR(scan(c, {mode_dominant}, 2, settings).null.log10_likelihood,
                scan(risk_cohort(), {mode_dominant}, 2, settings).null.log10_likelihood, 1e-8);
  }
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

// A watched scan gives the same rows; one told to stop, during the null fit, among the rows on
// three threads or among the permutations, ends as cancelled rather than with failed rows, and
// begins no row after the stop.
TEST(HaplotypeScan, AStopRequestCancelsTheScan) {
  const cohort c = risk_cohort();
  const scan_result unwatched = scan(c, all_modes, 3);
  estimate_set record;
  genotype_data subjects = read_back(c, "stopped.txt", record);
  int observed_calls = 0;  // of the unstopped scan without permutations
  // -1: not stopped; 0: stopped among the permutations, after every call of the observed rows.
  for (const int stop_after : {-1, 1, 200, 0}) {
    const int stop_at = stop_after == 0 ? observed_calls + 100 : stop_after;
    std::atomic<int> calls = 0, after_stop = 0;
    stop_request stop;
    scan_settings settings;
    settings.modes = all_modes;
    settings.jobs = 3;
    settings.permutations = stop_after == 0 ? 50 : 0;
    settings.stop = &stop;
    // Each thread may finish the step it is in; none goes on to a further one.
    settings.progress = [&](run_stage, int) {
      if (stop.requested()) ++after_stop;
      if (++calls == stop_at) stop.request();
    };
    if (stop_after < 0) {
      const scan_result watched = scan_haplotypes(subjects, settings);
      observed_calls = calls;
      ASSERT_EQ(watched.rows.size(), unwatched.rows.size());
      for (std::size_t i = 0; i < watched.rows.size(); ++i)
        EXPECT_EQ(watched.rows[i].log10_likelihood, unwatched.rows[i].log10_likelihood) << "row " << i;
    } else {
      EXPECT_THROW(scan_haplotypes(subjects, settings), run_cancelled) << "stopped after " << stop_after;
      EXPECT_LE(after_stop, 2) << "stopped after " << stop_after;
    }
  }
}

// One permutation a thread, each with its own seed: the maxima and counts are the same on 1, 2
// and 4 threads, and two shards' parts add up to the whole run. The risk haplotype beats every
// permutation; the empirical p is never above the family-wise one.
TEST(HaplotypeScan, PermutationPIsTheSameOnAnyThreadsAndShardSplit) {
  const cohort c = risk_cohort();
  const int n = 12;
  const scan_result one = scan(c, {mode_dominant, mode_genotype}, 1, permuted(n));
  ASSERT_EQ(one.permutation_maxima.size(), std::size_t{n});
  const scan_row& top = one.rows.front();
  EXPECT_EQ(top.haplotype, pattern_bits(c.target));
  EXPECT_EQ(top.permutations_reached, 0);
  EXPECT_EQ(top.familywise_p, 1.0 / (n + 1));
  for (const scan_row& row : one.rows) {
    if (!row.tested) continue;
    EXPECT_LE(row.permutation_p, row.familywise_p);
    EXPECT_EQ(row.permutation_p, (1.0 + row.permutations_reached) / (n + 1));
  }
  const auto expect_same = [&one](const scan_result& other, const std::string& what) {
    ASSERT_EQ(other.rows.size(), one.rows.size()) << what;
    EXPECT_EQ(other.permutation_maxima, one.permutation_maxima) << what;
    for (std::size_t i = 0; i < one.rows.size(); ++i) {
      EXPECT_EQ(other.rows[i].permutations_reached, one.rows[i].permutations_reached) << what << " row " << i;
      EXPECT_EQ(other.rows[i].familywise_p, one.rows[i].familywise_p) << what << " row " << i;
    }
  };
  expect_same(scan(c, {mode_dominant, mode_genotype}, 2, permuted(n)), "2 threads");
  expect_same(scan(c, {mode_dominant, mode_genotype}, 4, permuted(n)), "4 threads");
  scan_result merged = scan(c, {mode_dominant, mode_genotype}, 2, permuted(n, 1, 5));
  const scan_result rest = scan(c, {mode_dominant, mode_genotype}, 3, permuted(n, 6, n));
  EXPECT_EQ(merged.rows.front().familywise_p, 1.0);  // a part alone gives no p
  merged.permutation_maxima.insert(merged.permutation_maxima.end(), rest.permutation_maxima.begin(),
                                   rest.permutation_maxima.end());
  for (std::size_t i = 0; i < merged.rows.size(); ++i)
    merged.rows[i].permutations_reached += rest.rows[i].permutations_reached;
  set_permutation_p(merged);
  expect_same(merged, "shards 1-5 and 6-12");
}

// Under the null hypothesis (shuffled phenotypes of a small cohort) the family-wise p is valid:
// with 19 permutations, p <= 0.05 only when no permutation reaches the top row, which happens in
// 1 of 20 data sets when every row is tested on its own permutation distribution. Over 240 data
// sets the rate stays within two standard errors of 0.05.
TEST(HaplotypeScan, FamilywiseErrorUnderTheNullStaysAtItsLevel) {
  cohort_settings s;
  s.loci = 3;
  s.subjects = 80;
  s.seed = 5;
  s.haplotypes = 4;
  s.penetrance = {0.3, 0.3};
  cohort c = generate_cohort(s);
  std::mt19937 draw(99);
  const int sets = 240;
  int rejected = 0;
  for (int set = 0; set < sets; ++set) {
    for (std::size_t i = c.subjects.size() - 1; i > 0; --i)
      std::swap(c.subjects[i].phenotype, c.subjects[draw() % (i + 1)].phenotype);
    scan_settings settings = permuted(19);
    settings.seed = static_cast<std::uint64_t>(set) + 1;
    const scan_result r = scan(c, {mode_dominant, mode_recessive}, 2, settings);
    rejected += !r.rows.empty() && r.rows.front().tested && r.rows.front().familywise_p <= 0.05;
  }
  const double rate = static_cast<double>(rejected) / sets;
  EXPECT_LE(rate, 0.05 + 2.0 * std::sqrt(0.05 * 0.95 / sets)) << rejected << " of " << sets;
  EXPECT_GT(rejected, 0) << "a test that never rejects checks nothing";
}

// Single alleles and pairs: the targets fix one or two loci and leave `*` at the others, their
// frequencies are the null fit's summed over the `*`, and each locus's alleles share out 1.
TEST(HaplotypeScan, AllelesAndPairsAreTargetsWithTheOtherLociOpen) {
  const cohort c = risk_cohort();
  const int loci = static_cast<int>(c.locus_names.size());
  const std::uint32_t every_locus = (1u << loci) - 1;
  scan_settings low;
  low.min_frequency = 1e-9;
  const struct {
    scan_candidates kind;
    int fixed;  // loci a partial target fixes; 0: a full haplotype
    int targets;
  } cases[] = {{scan_candidates::alleles, 1, 2 * loci}, {scan_candidates::pairs, 2, 4 * loci * (loci - 1) / 2}};
  for (const auto& k : cases) {
    low.candidates = k.kind;
    const scan_result r = scan(c, {mode_dominant}, 2, low);
    SCOPED_TRACE("fixing " + std::to_string(k.fixed) + " loci");
    EXPECT_LE(r.candidates, k.targets);
    double allele_sums = 0.0;
    for (const scan_row& row : r.rows) {
      EXPECT_EQ(std::popcount(every_locus & ~row.mask), k.fixed);
      EXPECT_EQ(row.haplotype & row.mask, 0u);
      double frequency = 0.0;
      for (std::size_t h = 0; h < r.null.haplotype.size(); ++h)
        if ((r.null.haplotype[h] & ~row.mask) == row.haplotype) frequency += r.null.frequency[h];
      EXPECT_NEAR(row.frequency, frequency, 1e-12);
      allele_sums += row.frequency;
    }
    // Every allele (pair) of every locus (pair) that occurs: the frequencies add up to one per set.
    EXPECT_NEAR(allele_sums, k.fixed == 1 ? loci : loci * (loci - 1) / 2, 1e-9);
  }
  // `all` is the three kinds together.
  const auto candidates = [&c, &low](scan_candidates kind) {
    scan_settings settings = low;
    settings.candidates = kind;
    return scan(c, {mode_dominant}, 2, settings).candidates;
  };
  EXPECT_EQ(candidates(scan_candidates::all), candidates(scan_candidates::full) +
                                                  candidates(scan_candidates::alleles) +
                                                  candidates(scan_candidates::pairs));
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
  for (const auto& [first, last] : {std::pair{0, 3}, {4, 3}, {2, 11}}) {
    scan_settings settings = permuted(10, first, last);
    settings.modes = all_modes;
    EXPECT_THROW(scan_haplotypes(subjects, settings), std::invalid_argument) << first << ":" << last;
  }
}

}  // namespace
