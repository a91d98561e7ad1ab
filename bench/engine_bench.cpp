// The estimation engine on synthetic cohorts: calc_pre, the EM loop (steps, time per step,
// ns per diplotype per step), the fused kernel step beside a plain streaming pass over the same
// diplotype arrays (sum of f[i] f[j] q[c]: the floor a step can approach), the interval search
// with the plain and the kernel likelihood, and the whole calculation. Counters carry the shape of each cohort (packs,
// diplotypes, haplotypes) and the peak memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cohort.h"
#include "engine/em_estimation.h"
#include "engine/em_kernel.h"
#include "engine/genotype_packs.h"
#include "engine/inheritance.h"
#include "base/large_blocks.h"
#include "engine/penetrance_interval.h"

using namespace velmora;

namespace {

// The heap as the programs set it up at start.
const bool heap_reserved = (reserve_heap_in_huge_pages(), true);

// A cohort shape: its founders are mutated copies of a few ancestral haplotypes (cohort.h), so
// subjects are heterozygous at a realistic number of loci.
struct cohort_shape {
  int loci, subjects;
  double unknown_rate;
  founder_drift drift;
  std::uint64_t seed;
};

std::uint32_t bits_of(const std::string& pattern, char c) {
  std::uint32_t bits = 0;
  for (const char x : pattern) bits = (bits << 1) | (x == c ? 1u : 0u);
  return bits;
}

// The population with the first subject's genotype keyed in, and the run record up to the
// inheritance model.
struct prepared_cohort {
  genotype_data g;
  estimate_set es;
  std::unique_ptr<em_kernel> kernel;
};

// The diplotypes of all packs as plain records with haplotype indices, and each pack's range and
// penetrance vector: what the streaming floor reads.
struct flat_pair {
  std::uint32_t first, second_class;  // the class in the top two bits
  std::uint32_t second() const { return second_class & 0x3fffffff; }
  std::uint32_t penetrance_class() const { return second_class >> 30; }
};
struct flat_pack {
  std::uint32_t begin, end, q_kind;
};
struct flat_lists {
  std::vector<flat_pair> pairs;
  std::vector<flat_pack> packs;
};

flat_lists flatten(const estimate_set& es) {
  flat_lists flat;
  for (std::size_t p = 0; p < es.geno_info.size(); ++p) {
    const genotype_pack& pack = es.geno_info[p];
    const std::span<const diplotype> combi = es.combi_of(p);
    const auto begin = static_cast<std::uint32_t>(flat.pairs.size());
    for (std::size_t d = 0; d < combi.size(); ++d)
      flat.pairs.push_back({static_cast<std::uint32_t>(combi[d].first),
                            static_cast<std::uint32_t>(combi[d].second) |
                                (std::uint32_t{pack.dclass[d].penetrance_class} << 30)});
    const std::uint32_t q_kind = pack.phenotype == 1 ? 1 : pack.phenotype == 0 ? 0 : 2;
    flat.packs.push_back({begin, static_cast<std::uint32_t>(flat.pairs.size()), q_kind});
  }
  return flat;
}

prepared_cohort& prepared(const cohort_shape& shape) {
  static std::map<std::string, std::unique_ptr<prepared_cohort>> cache;
  const std::string key = std::to_string(shape.loci) + "x" + std::to_string(shape.subjects) +
                          "/" + std::to_string(shape.seed);
  std::unique_ptr<prepared_cohort>& slot = cache[key];
  if (slot) return *slot;
  cohort_settings settings;
  settings.loci = shape.loci;
  settings.subjects = shape.subjects;
  settings.founders = drifted_founders(shape.loci, shape.drift, shape.seed);
  settings.unknown_rate = shape.unknown_rate;
  settings.seed = shape.seed;
  settings.mode = "DOMINANT";
  const cohort c = generate_cohort(settings);
  slot = std::make_unique<prepared_cohort>();
  genotype_data& g = slot->g;
  g.allocate(shape.loci, shape.subjects + 1);
  std::vector<std::uint8_t> keyin;
  for (const int code : c.subjects[0].codes) keyin.push_back(static_cast<std::uint8_t>(code));
  g.set_keyin_genotype(keyin);
  for (std::size_t s = 0; s < c.subjects.size(); ++s) {
    g.Subjects[s + 1].phenotype = c.subjects[s].phenotype;
    for (std::size_t k = 0; k < keyin.size(); ++k)
      g.Subjects[s + 1].Locus[k].allele_code = static_cast<std::uint8_t>(c.subjects[s].codes[k]);
  }
  estimate_set& es = slot->es;
  es.mode = mode_dominant;
  es.target_haplotype = bits_of(c.target, '1');
  es.target_mask = bits_of(c.target, '*');
  calc_pre(g, es);
  alloc_diplotype_class(es);
  set_diplotype_class(es);
  es.number_of_parameters = trait_inheritance_model(es, es.mode);
  slot->kernel = std::make_unique<em_kernel>(es);
  return *slot;
}

void shape_counters(benchmark::State& state, const prepared_cohort& p) {
  state.counters["packs"] = p.es.tot_group;
  state.counters["diplotypes"] = static_cast<double>(p.kernel->number_of_pairs());
  state.counters["listed"] = p.es.tot_combi;
  state.counters["haplotypes"] = p.es.number_of_haplotypes;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["maxrss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Starts the record where the run starts the EM: uniform frequencies, the estimate in `frequency`.
std::vector<double> run_em(estimate_set& es, int& steps, unsigned threads = 1) {
  const auto H = static_cast<std::size_t>(es.number_of_haplotypes);
  std::vector<double> f_old, f_new(H), f_subject;
  Init_frequency(es, f_new, 0);
  em_kernel kernel(es, threads);
  EM_iteration_with_penetrance(es, kernel, f_old, f_new, f_subject, &steps);
  return f_new;
}

void BM_calc_pre(benchmark::State& state, cohort_shape shape) {
  prepared_cohort& p = prepared(shape);
  for (auto _ : state) {
    estimate_set es;
    es.mode = p.es.mode;
    calc_pre(p.g, es);
    benchmark::DoNotOptimize(es.haplotype.data());
  }
  shape_counters(state, p);
}

// The EM loop.
void BM_em_loop(benchmark::State& state, cohort_shape shape, unsigned threads) {
  prepared_cohort& p = prepared(shape);
  int steps = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> f = run_em(p.es, steps, threads);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(f.data());
  }
  shape_counters(state, p);
  const double per_step = seconds / static_cast<double>(state.iterations()) / steps;
  state.counters["steps"] = steps;
  state.counters["step_us"] = per_step * 1e6;
  state.counters["ns_per_diplotype_step"] =
      per_step * 1e9 / static_cast<double>(p.kernel->number_of_pairs());
}

// Fused passes of `kernel` from `f` (the likelihood of f and the next estimate), timed.
void time_steps(benchmark::State& state, em_kernel& kernel, const estimate_set& es,
                std::span<const double> f) {
  std::vector<double> f_new(f.size());
  std::array<double, 3> penetrance_new{};
  double likelihood = 0.0;
  for (auto _ : state) {
    kernel.step(es, f, f_new, penetrance_new, &likelihood);
    benchmark::DoNotOptimize(f_new.data());
  }
}

// One step from uniform frequencies.
void BM_kernel_step(benchmark::State& state, cohort_shape shape, unsigned threads) {
  prepared_cohort& p = prepared(shape);
  em_kernel kernel(p.es, threads);
  std::vector<double> f(static_cast<std::size_t>(p.es.number_of_haplotypes));
  Init_frequency(p.es, f, 0);
  p.es.penetrance = {0.1, 0.1, 0.1};
  p.es.non_penetrance = {0.9, 0.9, 0.9};
  time_steps(state, kernel, p.es, f);
  shape_counters(state, p);
  state.counters["s_per_diplotype"] = benchmark::Counter(
      static_cast<double>(p.kernel->number_of_pairs()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One step at the converged estimate, as the last steps of a run go: most diplotypes are left
// out, and fixed costs per step and per pack weigh most.
void BM_kernel_step_late(benchmark::State& state, cohort_shape shape, unsigned threads) {
  prepared_cohort& p = prepared(shape);
  int steps = 0;
  const std::vector<double> f = run_em(p.es, steps);
  em_kernel kernel(p.es, threads);
  time_steps(state, kernel, p.es, f);
  shape_counters(state, p);
  state.counters["pairs_used"] = static_cast<double>(kernel.number_of_pairs_used());
}

// Building the kernel from the packs: what a calculation saves by sharing one kernel between the
// EM loop and the interval search.
void BM_kernel_build(benchmark::State& state, cohort_shape shape) {
  prepared_cohort& p = prepared(shape);
  for (auto _ : state) {
    const em_kernel kernel(p.es);
    benchmark::DoNotOptimize(kernel.number_of_pairs());
  }
  shape_counters(state, p);
}

// The floor: one streaming pass over the same arrays, sum of f[i] f[j] q[c].
void BM_streaming_floor(benchmark::State& state, cohort_shape shape) {
  prepared_cohort& p = prepared(shape);
  const auto H = static_cast<std::size_t>(p.es.number_of_haplotypes);
  std::vector<double> f(H);
  Init_frequency(p.es, f, 0);
  const std::array<const double*, 3> q_of = em_kernel::penetrance_vectors(p.es);
  const flat_lists flat = flatten(p.es);
  const std::vector<flat_pair>& pairs = flat.pairs;
  for (auto _ : state) {
    double sum = 0.0;
    for (const flat_pack& pack : flat.packs) {
      const double* q = q_of[pack.q_kind];
      for (std::uint32_t d = pack.begin; d < pack.end; ++d)
        sum += f[pairs[d].first] * f[pairs[d].second()] * q[pairs[d].penetrance_class()];
    }
    benchmark::DoNotOptimize(sum);
  }
  shape_counters(state, p);
  state.counters["s_per_diplotype"] = benchmark::Counter(
      static_cast<double>(pairs.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The plain step that the kernel replaces: three passes over H per pack.
void BM_plain_step(benchmark::State& state, cohort_shape shape) {
  prepared_cohort& p = prepared(shape);
  const auto H = static_cast<std::size_t>(p.es.number_of_haplotypes);
  std::vector<double> f(H), f_new(H), f_subject(H);
  Init_frequency(p.es, f, 0);
  for (auto _ : state) {
    p.es.penetrance = {0.1, 0.1, 0.1};
    p.es.non_penetrance = {0.9, 0.9, 0.9};
    Pop_frequency_with_penetrance(p.es, f, f_new, f_subject);
    benchmark::DoNotOptimize(f_new.data());
  }
  shape_counters(state, p);
}

// The interval search after the EM, with the plain likelihood or the kernel's.
void BM_interval(benchmark::State& state, cohort_shape shape, bool with_kernel) {
  prepared_cohort& p = prepared(shape);
  int steps = 0;
  p.es.frequency = run_em(p.es, steps);
  em_kernel& kernel = *p.kernel;
  const likelihood_function_t plain = Total_likelihood_with_penetrance;
  const likelihood_function_t fast = [&kernel](const estimate_set& t, std::span<const double> f) {
    return kernel.likelihood(t, f);
  };
  for (auto _ : state) Confidence_interval_for_penetrance(p.es, with_kernel ? fast : plain);
  shape_counters(state, p);
}

// calc_pre, the inheritance model, the EM and the interval search with the kernel likelihood.
void BM_whole_calculation(benchmark::State& state, cohort_shape shape, unsigned threads) {
  prepared_cohort& p = prepared(shape);
  int steps = 0;
  for (auto _ : state) {
    estimate_set es;
    es.mode = p.es.mode;
    es.target_haplotype = p.es.target_haplotype;
    es.target_mask = p.es.target_mask;
    calc_pre(p.g, es);
    alloc_diplotype_class(es);
    set_diplotype_class(es);
    es.number_of_parameters = trait_inheritance_model(es, es.mode);
    // As calc_risk runs it: one kernel for the EM loop and the interval search.
    em_kernel kernel(es, threads);
    const auto H = static_cast<std::size_t>(es.number_of_haplotypes);
    std::vector<double> f_old, f_new(H), f_subject;
    Init_frequency(es, f_new, 0);
    EM_iteration_with_penetrance(es, kernel, f_old, f_new, f_subject, &steps);
    es.frequency = std::move(f_new);
    Confidence_interval_for_penetrance(es, [&kernel](const estimate_set& t, std::span<const double> f) {
      return kernel.likelihood(t, f);
    });
    benchmark::DoNotOptimize(es.penetrance_ci.data());
  }
  shape_counters(state, p);
  state.counters["steps"] = steps;
}

// 16 loci x 5000 subjects with 1 % unknown codes, and 10 loci x 20000 subjects.
// (about 250,000 diplotypes, 23,000 haplotypes and 400 EM steps, 170,000 / 1,024 / 80).
const cohort_shape loci16{16, 5000, 0.01, {3, 400, 0.04, 0.99}, 3};
const cohort_shape loci10{10, 20000, 0.01, {4, 120, 0.15, 0.97}, 5};

}  // namespace

BENCHMARK_CAPTURE(BM_calc_pre, 16x5000, loci16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_calc_pre, 10x20000, loci10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_em_loop, 16x5000_1thread, loci16, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_em_loop, 16x5000_2thread, loci16, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_em_loop, 10x20000_1thread, loci10, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_em_loop, 10x20000_2thread, loci10, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_kernel_step, 16x5000_1thread, loci16, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_kernel_step, 16x5000_2thread, loci16, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_kernel_step, 10x20000_1thread, loci10, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_kernel_step, 10x20000_2thread, loci10, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_kernel_step_late, 16x5000_1thread, loci16, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_kernel_step_late, 16x5000_2thread, loci16, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_kernel_build, 16x5000, loci16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_kernel_build, 10x20000, loci10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_streaming_floor, 16x5000, loci16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_streaming_floor, 10x20000, loci10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_plain_step, 16x5000, loci16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_interval, 16x5000_plain, loci16, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_interval, 16x5000_kernel, loci16, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_whole_calculation, 16x5000_1thread, loci16, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_whole_calculation, 16x5000_2thread, loci16, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_whole_calculation, 10x20000_1thread, loci10, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_whole_calculation, 10x20000_2thread, loci10, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
