// How often the 95 % intervals cover the true penetrances: seeded cohorts drawn with known
// penetrances (cohort.h), each estimated by the default and by the standard estimator, and the
// share of cohorts whose interval holds the truth, per class, with its binomial standard error.
//   profile_coverage [--cohorts N] [--seed S] [--subjects N] [--unknown-rate R]
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cohort.h"
#include "engine/standard_estimation.h"
#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "risk/calc_risk.h"

using namespace velmora;

namespace {

struct scenario {
  const char* mode;
  std::vector<double> penetrance;
};

// The cohort as a run reads it: the first subject's genotype keyed in, the model and the target
// from the generator (no locus masked).
void as_run(const cohort& c, genotype_data& g, estimate_set& record) {
  const int loci = static_cast<int>(c.locus_names.size());
  g.allocate(loci, static_cast<std::int32_t>(c.subjects.size()) + 1);
  std::vector<std::uint8_t> keyin;
  for (const int code : c.subjects.front().codes) keyin.push_back(static_cast<std::uint8_t>(code));
  g.set_keyin_genotype(keyin);
  for (std::size_t s = 0; s < c.subjects.size(); ++s) {
    subject_genotype& to = g.Subjects[s + 1];
    to.phenotype = c.subjects[s].phenotype;
    for (int k = 0; k < loci; ++k)
      to.Locus[static_cast<std::size_t>(k)].allele_code =
          static_cast<std::uint8_t>(c.subjects[s].codes[static_cast<std::size_t>(k)]);
  }
  record.mode = mode_of_word(c.mode);
  record.target_haplotype = 0;
  for (const char x : c.target) record.target_haplotype = (record.target_haplotype << 1) | (x == '1');
  record.target_mask = 0;
}

// Cohorts whose interval of class c holds the truth, by estimator (0 default, 1 standard).
struct tally {
  std::vector<std::array<int, 2>> covered;
  int cohorts = 0, not_converged = 0;
};

void run(const scenario& s, int cohorts, std::uint64_t seed, int subjects, double unknown_rate) {
  cohort_settings settings;
  settings.loci = 4;
  settings.subjects = subjects;
  settings.unknown_rate = unknown_rate;
  settings.mode = s.mode;
  settings.penetrance = s.penetrance;
  settings.founders = {{"0000", 0.35}, {"0101", 0.25}, {"1100", 0.2}, {"1011", 0.12}, {"0110", 0.08}};
  settings.target = "0101";
  tally t;
  t.covered.assign(s.penetrance.size(), {0, 0});
  for (int k = 0; k < cohorts; ++k) {
    settings.seed = seed + static_cast<std::uint64_t>(k);
    const cohort c = generate_cohort(settings);
    for (int e = 0; e < 2; ++e) {
      genotype_data g;
      estimate_set record;
      as_run(c, g, record);
      estimator_settings estimator;
      estimator.kind = e == 0 ? estimator_kind::default_estimator : estimator_kind::standard;
      estimator.random_starts = 0;
      const risk_report report = calculate_risk(g, record, estimator);
      if (report.standard && !report.standard->converged) ++t.not_converged;
      for (std::size_t cl = 0; cl < s.penetrance.size(); ++cl)
        t.covered[cl][static_cast<std::size_t>(e)] +=
            record.penetrance_ci[cl][0] <= s.penetrance[cl] && s.penetrance[cl] <= record.penetrance_ci[cl][1];
    }
    ++t.cohorts;
  }
  std::printf("%s, penetrances", s.mode);
  for (const double p : s.penetrance) std::printf(" %.2f", p);
  std::printf(": %d cohorts of %d subjects, %.0f %% unknown codes%s\n", t.cohorts, subjects,
              100.0 * unknown_rate, t.not_converged > 0 ? " (some standard fits NOT CONVERGED)" : "");
  for (std::size_t cl = 0; cl < s.penetrance.size(); ++cl) {
    std::printf("  class %zu:", cl);
    for (int e = 0; e < 2; ++e) {
      const double share = static_cast<double>(t.covered[cl][static_cast<std::size_t>(e)]) / t.cohorts;
      std::printf("  %s %.3f (se %.3f)", e == 0 ? "default" : "standard", share,
                  std::sqrt(share * (1.0 - share) / t.cohorts));
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Coverage of the 95 % penetrance intervals of both estimators on seeded cohorts");
  int cohorts = 400, subjects = 400;
  std::uint64_t seed = 1;
  double unknown_rate = 0.15;
  app.add_option("--cohorts", cohorts, "cohorts per scenario")->capture_default_str();
  app.add_option("--seed", seed, "seed of the first cohort (the k-th takes seed + k)")->capture_default_str();
  app.add_option("--subjects", subjects, "subjects per cohort")->capture_default_str();
  app.add_option("--unknown-rate", unknown_rate, "chance that a code is unknown")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  try {
    for (const scenario& s : {scenario{"DOMINANT", {0.15, 0.35}}, scenario{"GENOTYPE", {0.1, 0.25, 0.5}}})
      run(s, cohorts, seed, subjects, unknown_rate);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "profile_coverage: %s\n", e.what());
    return 3;
  }
  return 0;
}
