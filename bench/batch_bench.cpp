// The batch core on a 7-locus, 500-subject synthetic phenotype: 1000 samples over 100 distinct
// genotypes, estimated once per genotype on 1 and 2 threads, against 1000 calculations one by one
// in the same process (what 1000 `velmora-cli run` calls compute, without their process start and
// file writing; bench/batch_bench.sh times those). Take the best of the repetitions on a busy
// machine: other work only ever makes a run slower.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cohort.h"
#include "input/genotype_choices.h"
#include "batch/risk_batch.h"
#include "risk/risk_calculation.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

constexpr int loci = 7;
constexpr int subjects = 500;
constexpr std::size_t samples = 1000;
constexpr std::size_t distinct = 100;

struct batch_input {
  risk_request base;
  std::vector<std::vector<std::uint8_t>> genotypes;  // distinct
  std::vector<std::size_t> sample_genotype;          // per sample
};

// The genotypes of bench/batch_bench.sh: a multiplicative spread of the codes, unknown (3) only
// at loci 1, 4 and 7.
std::vector<std::uint8_t> spread_genotype(std::uint64_t g) {
  const std::uint64_t x = g * 2654435761u % 4294967296u;
  std::vector<std::uint8_t> codes(loci);
  for (int k = 0; k < loci; ++k) {
    unsigned c = static_cast<unsigned>(x >> (2 * k)) % 4;
    if (c == 3 && k % 3 != 0) c = 0;
    codes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(c);
  }
  return codes;
}

const batch_input& input() {
  static const batch_input in = [] {
    cohort_settings settings;
    settings.loci = loci;
    settings.subjects = subjects;
    settings.founders = parse_founder_table(
        "0000000 0.66\n0100100 0.20\n0100001 0.10\n0011010 0.02\n0100000 0.02\n");
    settings.unknown_rate = 0.02;
    settings.seed = 20250505;
    settings.mode = "RECESSIVE";
    settings.target = "0100100";
    settings.penetrance = {0.05, 0.35};
    const std::string path =
        (std::filesystem::temp_directory_path() / "velmora-batch-bench.txt").string();
    write_file_atomically(path, format_cohort(generate_cohort(settings)));

    batch_input made;
    made.base.data_file = path;
    read_dat(path, made.base.expected_loci, made.base.expected_subjects);
    std::set<std::vector<std::uint8_t>> seen;
    for (std::uint64_t g = 0; made.genotypes.size() < distinct; ++g) {
      std::vector<std::uint8_t> codes = spread_genotype(g);
      if (seen.insert(codes).second) made.genotypes.push_back(std::move(codes));
    }
    for (std::size_t i = 0; i < samples; ++i)
      made.sample_genotype.push_back((i * 37 + i / 100) % distinct);
    return made;
  }();
  return in;
}

void BM_batch(benchmark::State& state) {
  const batch_input& in = input();
  const auto jobs = static_cast<unsigned>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(estimate_genotypes(in.base, in.genotypes, jobs));
  state.counters["genotypes"] = static_cast<double>(in.genotypes.size());
}
BENCHMARK(BM_batch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_one_by_one(benchmark::State& state) {
  const batch_input& in = input();
  for (auto _ : state) {
    for (const std::size_t g : in.sample_genotype) {
      risk_request request = in.base;
      request.genotype = in.genotypes[g];
      benchmark::DoNotOptimize(run_risk_calculation(request));
    }
  }
  state.counters["samples"] = static_cast<double>(in.sample_genotype.size());
}
BENCHMARK(BM_one_by_one)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

}  // namespace
