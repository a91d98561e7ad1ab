#include "engine/em_estimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/em_kernel.h"
#include "engine_test_population.h"
#include "engine/genotype_packs.h"
#include "engine/inheritance.h"

using namespace velmora;

namespace {

std::vector<double> uniform_start(estimate_set& es) {
  std::vector<double> f(static_cast<std::size_t>(es.number_of_haplotypes));
  Init_frequency(es, f, 0);
  return f;
}

bool same_bits(std::span<const double> a, std::span<const double> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The EM loop exactly as the algorithm states it, over the plain step and likelihood.
struct em_result {
  std::vector<double> f1, f2;
  std::array<double, 3> penetrance, non_penetrance;
  double likelihood;
  int steps;
};

em_result plain_em(estimate_set table, std::vector<double> start) {
  const std::size_t H = start.size();
  std::vector<double> f1(H), f2 = std::move(start), f_subject(H);
  table.penetrance = {0.1, 0.1, 0.1};
  table.non_penetrance = {1 - 0.1, 1 - 0.1, 1 - 0.1};
  double l_prev = Total_likelihood_with_penetrance(table, f2), l = 0.0, change = 100.0;
  int steps = 0;
  while (change > std::log10(1.00001)) {
    Pop_frequency_with_penetrance(table, f2, f1, f_subject);
    std::swap(f1, f2);
    l = Total_likelihood_with_penetrance(table, f2);
    change = std::fabs(l - l_prev);
    l_prev = l;
    ++steps;
  }
  return {f1, f2, table.penetrance, table.non_penetrance, l, steps};
}

// One kernel step and both kernel likelihoods from `f` against the plain step and likelihood.
void expect_same_step(em_kernel& kernel, const estimate_set& es, std::span<const double> f) {
  const std::size_t H = f.size();
  std::vector<double> plain_new(H), fast_new(H), scratch(H);
  std::array<double, 3> fast_penetrance{};
  double fused = 0.0;
  const double plain_likelihood = Total_likelihood_with_penetrance(es, f);
  const double fast_sum = kernel.step(es, f, fast_new, fast_penetrance, &fused);
  const double kernel_likelihood = kernel.likelihood(es, f);
  estimate_set plain_table = es;
  const double plain_sum = Pop_frequency_with_penetrance(plain_table, f, plain_new, scratch);
  EXPECT_TRUE(same_bits(fast_new, plain_new));
  EXPECT_TRUE(same_bits(fast_penetrance, plain_table.penetrance));
  EXPECT_TRUE(same_bits(std::span(&fast_sum, 1), std::span(&plain_sum, 1)));
  EXPECT_TRUE(same_bits(std::span(&fused, 1), std::span(&plain_likelihood, 1)));
  EXPECT_TRUE(same_bits(std::span(&kernel_likelihood, 1), std::span(&plain_likelihood, 1)));
}

// The EM loop from uniform frequencies against the plain loop; returns the plain loop's result.
em_result expect_same_run(estimate_set& es, unsigned threads, int& steps) {
  const em_result want = plain_em(es, uniform_start(es));
  std::vector<double> f1, f2 = uniform_start(es), f_subject;
  em_kernel kernel(es, threads);
  const double l = EM_iteration_with_penetrance(es, kernel, f1, f2, f_subject, &steps);
  EXPECT_EQ(steps, want.steps);
  EXPECT_TRUE(same_bits(f2, want.f2));
  EXPECT_TRUE(same_bits(f1, want.f1));
  EXPECT_TRUE(same_bits(es.penetrance, want.penetrance));
  EXPECT_TRUE(same_bits(es.non_penetrance, want.non_penetrance));
  EXPECT_TRUE(same_bits(std::span(&l, 1), std::span(&want.likelihood, 1)));
  return want;
}

// The kernel's tests run on one thread and on two, which share the packs of every step.
class EmKernel : public testing::TestWithParam<unsigned> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Threads, EmKernel, testing::Values(1u, 2u));

TEST(EmEstimation, ToleranceIsLog10Of1_00001) { EXPECT_EQ(em_tolerance, std::log10(1.00001)); }

// Keyed-in 00; an affected 10/00 (class 1: 10 is the target) and an unaffected 11/11 (class 0).
// From 1/3 each: the first step gives f = (1/2, 1/6, 1/3) for 00, 10, 11 and penetrances
// (0, 1, 0); that is a fixed point, so the second step changes nothing and the loop stops.
TEST(EmEstimation, HandWorkedRun) {
  genotype_data g = make_population({0, 0}, {{{1, 0}, 1}, {{2, 2}, 0}});
  estimate_set es = prepared_run(g, mode_dominant, 0b10, 0);
  ASSERT_EQ(es.haplotype, (std::vector<std::uint32_t>{0b00, 0b10, 0b11}));
  std::vector<double> f1, f2 = uniform_start(es), f_subject;
  int steps = 0;
  const double l = EM_iteration_with_penetrance(es, f1, f2, f_subject, &steps);
  EXPECT_EQ(steps, 2);
  const std::array<double, 3> f_want{0.5, 1.0 / 6, 1.0 / 3};
  for (std::size_t h = 0; h < 3; ++h) {
    EXPECT_NEAR(f2[h], f_want[h], 1e-15) << "final, haplotype " << h;
    EXPECT_NEAR(f1[h], f_want[h], 1e-15) << "previous, haplotype " << h;
  }
  EXPECT_EQ(es.penetrance, (std::array<double, 3>{0.0, 1.0, 0.0}));
  EXPECT_EQ(es.non_penetrance, (std::array<double, 3>{1.0, 0.0, 1.0}));
  EXPECT_NEAR(l, -std::log10(432.0), 1e-13);  // (1/4) (1/12) (1/9)

  std::vector<double> l_subject(3);
  EXPECT_EQ(Subject_likelihood_with_penetrance(es, f2, l_subject), l);
  EXPECT_NEAR(l_subject[1], -std::log10(12.0), 1e-14);

  // The posterior counts a heterozygous pair in full: 00/11 and 01/10 of a keyed-in 1,1.
  genotype_data g2 = make_population({1, 1}, {});
  estimate_set es2 = prepared_run(g2, mode_dominant, 0b10, 0);
  ASSERT_EQ(es2.haplotype, (std::vector<std::uint32_t>{0b00, 0b11, 0b01, 0b10}));
  const std::vector<double> f{0.1, 0.2, 0.3, 0.4};
  std::vector<double> p(2);
  const double s = diplotype_probability_with_penetrance(2, es2.combi_of(0), es2.geno_info[0].dclass,
                                                         -1, es2, f, p);
  EXPECT_NEAR(s, 0.14, 1e-15);
  EXPECT_NEAR(p[0], 0.02 / 0.14, 1e-15);
  EXPECT_NEAR(p[1], 0.12 / 0.14, 1e-15);
}

TEST(EmEstimation, StepSumAndUnreachedClasses) {
  struct row {
    int mode;
    std::array<bool, 3> reached;
  };
  const std::vector<row> rows{{mode_no_association, {true, false, false}},
                              {mode_dominant, {true, true, false}},
                              {mode_genotype, {true, true, true}}};
  for (const row& r : rows) {
    genotype_data g = random_population(6, 300, 0.05, 4, 7);
    estimate_set es = prepared_run(g, r.mode, 0b100000, 0b011111);
    es.penetrance = {0.1, 0.1, 0.1};
    es.non_penetrance = {0.9, 0.9, 0.9};
    const std::vector<double> f = uniform_start(es);
    std::vector<double> f_new(f.size()), f_subject(f.size());
    const double sum = Pop_frequency_with_penetrance(es, f, f_new, f_subject);
    EXPECT_NEAR(sum, g.Number_of_Subjects, 1e-9) << "mode " << r.mode;
    for (std::size_t c = 0; c < 3; ++c)
      if (!r.reached[c]) {
        EXPECT_EQ(es.penetrance[c], 0.0) << "mode " << r.mode << " class " << c;
        EXPECT_EQ(es.non_penetrance[c], 1.0) << "mode " << r.mode << " class " << c;
      }
  }
}

// One haplotype: the frequency stays 1, the penetrance is the affected share from the first step
// on, and the second step's likelihood equals the first: two steps, change 0.
TEST(EmEstimation, SingleHaplotypeStopsAfterTwoSteps) {
  genotype_data g = make_population({0, 2}, {{{0, 2}, 1}, {{0, 2}, 0}, {{0, 2}, 0}, {{0, 2}, 1}, {{0, 2}, 0}});
  estimate_set es = prepared_run(g, mode_dominant, 0b01, 0);
  ASSERT_EQ(es.number_of_haplotypes, 1);
  std::vector<double> f1, f2 = uniform_start(es), f_subject;
  int steps = 0;
  EM_iteration_with_penetrance(es, f1, f2, f_subject, &steps);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(f2, std::vector<double>{1.0});
  EXPECT_EQ(es.penetrance[1], 2.0 / 5.0);
}

// The kernel's step, likelihood and loop against the plain ones, bit for bit, on random
// populations of every mode; the step counts must agree too, odd and even ones both occurring.
TEST_P(EmKernel, FastPathEqualsPlainAlgorithm) {
  struct row {
    int L, N, pool;
    double unknown_rate;
  };
  const std::vector<row> rows{{2, 60, 3, 0.0},   {3, 120, 4, 0.05}, {4, 200, 6, 0.2},
                              {6, 300, 8, 0.02}, {8, 250, 12, 0.05}, {10, 200, 16, 0.01},
                              {10, 120, 40, 0.1}};
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int odd = 0, even = 0;
  std::uint32_t seed = 100;
  for (const row& r : rows)
    for (int mode = 0; mode <= 3; ++mode) {
      const std::string where = "L " + std::to_string(r.L) + " unknown " +
                                std::to_string(r.unknown_rate) + " mode " + std::to_string(mode);
      SCOPED_TRACE(where);
      genotype_data g = random_population(r.L, r.N, r.unknown_rate, r.pool, seed++);
      const std::uint32_t target = g.Subjects[1].Locus[0].allele_code == 2 ? 1u << (r.L - 1) : 0u;
      const std::uint32_t mask = (1u << (r.L - 1)) - 1 - (r.L > 3 ? 1u : 0u);
      estimate_set es = prepared_run(g, mode, target, mask);
      const std::size_t H = static_cast<std::size_t>(es.number_of_haplotypes);

      // One step and the likelihood from random frequencies and penetrances.
      std::vector<double> f(H);
      double sum = 0.0;
      for (double& x : f) sum += (x = unit(rng));
      for (double& x : f) x /= sum;
      for (std::size_t c = 0; c < 3; ++c) {
        es.penetrance[c] = unit(rng);
        es.non_penetrance[c] = 1.0 - es.penetrance[c];
      }
      em_kernel kernel(es, GetParam());
      expect_same_step(kernel, es, f);

      // The whole loop (it sets the penetrances to their starting values).
      int steps = 0;
      expect_same_run(es, GetParam(), steps);
      (steps % 2 == 1 ? odd : even) += 1;
    }
  EXPECT_GT(odd, 0);
  EXPECT_GT(even, 0);
}

// Haplotypes whose frequency reaches exactly +0.0 during the run: the kernel then leaves out the
// diplotypes that hold them. Loop, single steps after such a run, a step from frequencies where a
// left-out haplotype is positive again, and steps from frequencies with a NaN or an infinity
// (where 0 times them is not 0) must all equal the plain algorithm bit for bit.
TEST_P(EmKernel, ZeroFrequencyHaplotypesLeftOutExactly) {
  genotype_data g = random_population(12, 300, 0.05, 10, 77);
  estimate_set es = prepared_run(g, mode_genotype, 1u << 11, (1u << 11) - 1);
  const std::size_t H = static_cast<std::size_t>(es.number_of_haplotypes);
  int steps = 0;
  const em_result run = expect_same_run(es, GetParam(), steps);
  const std::vector<double>& f2 = run.f2;
  const auto zeros = static_cast<std::size_t>(std::count(f2.begin(), f2.end(), 0.0));
  ASSERT_GT(zeros, 0u) << "the run must drive some haplotypes to +0.0";

  em_kernel kernel(es, GetParam());
  const auto compare_step = [&](const std::vector<double>& f, const std::string& what) {
    SCOPED_TRACE(what);
    expect_same_step(kernel, es, f);
  };
  compare_step(f2, "final estimate");
  compare_step(run.f1, "estimate before");

  // Random frequencies, three in five exactly +0.0.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> holes(H);
  for (double& x : holes) x = unit(rng) < 0.6 ? 0.0 : unit(rng);
  compare_step(holes, "random frequencies with holes");
  EXPECT_LT(kernel.number_of_pairs_used() * 2, kernel.number_of_pairs());
  for (std::size_t h = 0; h < H; h += 7)
    if (holes[h] != 0.0) holes[h] = 0.0;
  compare_step(holes, "more holes");

  std::vector<double> revived = f2;
  for (std::size_t h = 0; h < H; h += 3)
    if (revived[h] == 0.0) revived[h] = 1e-3;
  compare_step(revived, "left-out haplotypes positive again");

  // Products of two tiny frequencies underflow to +0.0 and are left out as well: a tiny
  // frequency grown far past what the left-out lists rely on.
  compare_step(f2, "final estimate once more");
  const auto tiny = std::find_if(f2.begin(), f2.end(), [](double x) { return x > 0.0 && x < 1e-200; });
  ASSERT_NE(tiny, f2.end()) << "the run must drive some haplotypes near underflow";
  std::vector<double> grown = f2;
  grown[static_cast<std::size_t>(tiny - f2.begin())] = 1e-3;
  compare_step(grown, "a tiny frequency grown past its bound");
  compare_step(f2, "back to the final estimate");

  // Every pack's diplotypes at +0.0 but one haplotype's: packs without any positive pair.
  std::vector<double> sparse(H, 0.0);
  sparse[0] = 1.0;
  compare_step(sparse, "one positive haplotype");
  compare_step(f2, "final estimate again");

  // A frequency or a penetrance that is not finite, where diplotypes were left out: 0 times it
  // is NaN. Every pack keeps its first diplotype, so that no pack falls back on its full list.
  std::vector<double> thinned(H);
  for (double& x : thinned) x = unit(rng) < 0.5 ? 0.0 : unit(rng) + 0.01;
  for (std::size_t p = 0; p < es.geno_info.size(); ++p)
    for (const std::int32_t h : {es.combi_of(p)[0].first, es.combi_of(p)[0].second})
      if (thinned[static_cast<std::size_t>(h)] == 0.0) thinned[static_cast<std::size_t>(h)] = 0.5;
  compare_step(thinned, "every pack with a positive diplotype");
  const auto most =
      static_cast<std::size_t>(std::max_element(thinned.begin(), thinned.end()) - thinned.begin());
  for (const double bad : {std::nan(""), HUGE_VAL}) {
    std::vector<double> f = thinned;
    f[most] = bad;
    compare_step(f, "a frequency that is not finite");
  }
  const std::array<double, 3> penetrance = es.penetrance;
  for (std::size_t c = 0; c < 3; ++c) {
    es.penetrance = {0.5, 0.5, 0.5};
    es.penetrance[c] = HUGE_VAL;
    compare_step(thinned, "a penetrance that is not finite");
  }
  es.penetrance = penetrance;
}

// A pack none of whose diplotypes has a positive product (T = 0) gives every haplotype (0 / 0)
// times its count: the kernel folds such a pack over all H haplotypes, here a pack of 1,024
// haplotypes.
TEST_P(EmKernel, PackWithoutPositiveDiplotypeReachesEveryHaplotype) {
  const std::vector<std::uint8_t> homozygous(12, 0), wide{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 2};
  genotype_data g = make_population(homozygous, {{wide, 1}, {homozygous, 0}, {wide, 0}});
  estimate_set es = prepared_run(g, mode_dominant, 1u << 11, 0);
  const std::size_t H = static_cast<std::size_t>(es.number_of_haplotypes);
  ASSERT_GT(H, 1024u);
  std::vector<double> f(H, 0.0);
  f[0] = 1.0;  // the keyed-in haplotype: only the homozygous packs keep a positive diplotype
  em_kernel kernel(es, GetParam());
  expect_same_step(kernel, es, f);
}

// One kernel for the loop and the likelihoods after it, as the calculation uses it: the loop
// equals the plain one, and the kernel, holding the left-out lists of the run, then gives the
// plain likelihood bit for bit under other penetrances.
TEST_P(EmKernel, KernelSharedByLoopAndLikelihood) {
  genotype_data g = random_population(10, 200, 0.01, 16, 5);
  estimate_set es = prepared_run(g, mode_genotype, 1u << 9, (1u << 9) - 1);
  const em_result want = plain_em(es, uniform_start(es));
  em_kernel kernel(es, GetParam());
  std::vector<double> f1, f2 = uniform_start(es), f_subject;
  int steps = 0;
  const double l = EM_iteration_with_penetrance(es, kernel, f1, f2, f_subject, &steps);
  EXPECT_EQ(steps, want.steps);
  EXPECT_TRUE(same_bits(f2, want.f2));
  EXPECT_TRUE(same_bits(f1, want.f1));
  EXPECT_TRUE(same_bits(es.penetrance, want.penetrance));
  EXPECT_TRUE(same_bits(std::span(&l, 1), std::span(&want.likelihood, 1)));
  ASSERT_LT(kernel.number_of_pairs_used(), kernel.number_of_pairs());

  for (const double q : {0.0, 0.25, 1.0}) {
    SCOPED_TRACE(q);
    es.penetrance[1] = q;
    es.non_penetrance[1] = 1.0 - q;
    const double fast = kernel.likelihood(es, f2);
    const double plain = Total_likelihood_with_penetrance(es, f2);
    EXPECT_TRUE(same_bits(std::span(&fast, 1), std::span(&plain, 1)));
  }
}
