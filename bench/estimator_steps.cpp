// The two estimators on genotype data files, side by side, without timing: the EM steps each
// needs (the default's loop; the standard estimator's best start, all starts and its profile
// intervals), each one's maximum, the textbook log10 likelihood at the default's estimate, and
// the penetrances with their intervals. The first subject's genotype is keyed in, as the timing
// script keys it into `velmora-cli run`.
//   estimator_steps [--starts N] [--seed S] DATA...
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/em_estimation.h"
#include "engine/em_kernel.h"
#include "engine/genotype_packs.h"
#include "engine/inheritance.h"
#include "engine/penetrance_interval.h"
#include "engine/standard_estimation.h"
#include "records/genotype_records.h"
#include "risk/risk_calculation.h"

using namespace velmora;

namespace {

// The data file's population with its first subject keyed in, packed and classed for its model.
struct prepared_run {
  estimate_set record;
  genotype_data population;
};

void prepare(const std::string& path, prepared_run& run) {
  run.population = read_file_population(path, run.record);
  const std::span<const locus_code> first = run.population.Subjects.at(1).Locus;
  std::vector<std::uint8_t> codes;
  for (const locus_code& c : first) codes.push_back(c.allele_code);
  run.population.set_keyin_genotype(codes);
  calc_pre(run.population, run.record);
  alloc_diplotype_class(run.record);
  set_diplotype_class(run.record);
  run.record.number_of_parameters = trait_inheritance_model(run.record, run.record.mode);
}

void print_penetrances(const char* name, const estimate_set& t) {
  std::printf("  %-9s penetrances", name);
  const int classes = t.mode == mode_genotype ? 3 : 2;
  for (int c = 0; c < classes; ++c)
    std::printf("  %.4f (%.4f - %.4f)", t.penetrance[c], t.penetrance_ci[c][0], t.penetrance_ci[c][1]);
  std::printf("\n");
}

void compare(const std::string& path, const estimator_settings& settings) {
  prepared_run plain, standard;
  prepare(path, plain);
  prepare(path, standard);

  em_kernel kernel(plain.record, 1);
  std::vector<double> f_old, f_new(static_cast<std::size_t>(plain.record.number_of_haplotypes)),
      f_subject;
  Init_frequency(plain.record, f_new, 0);
  int steps = 0;
  const double own = EM_iteration_with_penetrance(plain.record, kernel, f_old, f_new, f_subject, &steps);
  plain.record.frequency = std::move(f_new);
  Confidence_interval_for_penetrance(plain.record, [&kernel](const estimate_set& t, std::span<const double> f) {
    return kernel.likelihood(t, f);
  });
  const double textbook_at_default = standard_log10_likelihood(plain.record, plain.record.frequency);

  const standard_summary summary = estimate_standard(standard.record, settings, true);

  std::printf("%s: %d haplotypes, %d packs, %d diplotypes\n", path.c_str(),
              plain.record.number_of_haplotypes, plain.record.tot_group, plain.record.tot_combi);
  std::printf("  default   EM steps %d; its own log10 L %.4f; textbook log10 L at its estimate %.4f\n",
              steps, own, textbook_at_default);
  std::printf("  standard  EM steps %d (best start), %d (all %d starts), %d (profile intervals); "
              "log10 L %.4f, spread %.4f%s\n",
              summary.em_steps, summary.all_em_steps, summary.starts, summary.interval_em_steps,
              summary.log10_likelihood, summary.spread, summary.converged ? "" : ", NOT CONVERGED");
  print_penetrances("default", plain.record);
  print_penetrances("standard", standard.record);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("EM steps and maxima of the default and the standard estimator");
  estimator_settings settings;
  settings.kind = estimator_kind::standard;
  std::vector<std::string> files;
  app.add_option("--starts", settings.random_starts, "random starts besides the uniform one")
      ->capture_default_str();
  app.add_option("--seed", settings.seed, "seed of the random starts")->capture_default_str();
  app.add_option("DATA", files, "genotype data files")->required();
  CLI11_PARSE(app, argc, argv);
  try {
    for (const std::string& file : files) compare(file, settings);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "estimator_steps: %s\n", e.what());
    return 3;
  }
  return 0;
}
