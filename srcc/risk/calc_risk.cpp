#include "risk/calc_risk.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "base/c_format.h"
#include "engine/em_estimation.h"
#include "engine/em_kernel.h"
#include "records/faults.h"
#include "engine/genotype_packs.h"
#include "engine/inheritance.h"
#include "engine/penetrance_interval.h"
#include "numeric/index_heap_sort.h"
#include "risk/estimates_file.h"
#include "risk/result_texts.h"

namespace velmora {

namespace {

// init type 0 of Init_frequency: every haplotype starts at 1/H.
constexpr int uniform_start = 0;

bool known_mode(std::int32_t mode) {
  return mode == mode_dominant || mode == mode_recessive || mode == mode_genotype;
}

void rank_haplotypes(estimate_set& table) {
  table.order.assign(static_cast<std::size_t>(table.number_of_haplotypes), 0);
  hpsort_reverse_index_of_double_array(table.number_of_haplotypes, table.frequency, table.order);
}

// The model's classes, the EM estimates of frequencies and penetrances, the penetrances'
// intervals and the haplotypes ranked by frequency, all into the record.
void estimate(estimate_set& table) {
  const auto h = static_cast<std::size_t>(table.number_of_haplotypes);
  std::vector<double> f_old(h), f_new(h), f_subject(h);

  apply_inheritance_model(table);

  // One flattened kernel for the EM loop and the interval search, which evaluates the likelihood
  // up to 103 times: it gives Total_likelihood_with_penetrance bit for bit at a fraction of the
  // cost.
  em_kernel kernel(table, table.threads);
  Init_frequency(table, f_new, uniform_start);
  EM_iteration_with_penetrance(table, kernel, f_old, f_new, f_subject);
  table.frequency = std::move(f_new);

  Confidence_interval_for_penetrance(
      table, [&kernel](const estimate_set& t, std::span<const double> f) {
        return kernel.likelihood(t, f);
      });
  rank_haplotypes(table);
}

// The same by the standard estimator, with its profile intervals; returns what the fit rests on.
standard_summary estimate_standard_way(estimate_set& table, const estimator_settings& settings) {
  apply_inheritance_model(table);
  standard_summary summary = estimate_standard(table, settings);
  summary.interval_em_steps = standard_profile_intervals(table, summary.converged);
  rank_haplotypes(table);
  return summary;
}

}  // namespace

risk_report calculate_risk(genotype_data& g_Data, estimate_set& estimate_set,
                           const estimator_settings& estimator) {
  // Without a model there is no free penetrance and no interval: refuse before any work.
  if (!known_mode(estimate_set.mode))
    throw estimation_error(estimation_fault::unknown_mode,
                           c_format("the data file names no known inheritance model (mode %d)",
                                    static_cast<int>(estimate_set.mode)));
  // A target of * at every locus takes every haplotype: there is nothing to compare it with.
  const std::uint32_t every_locus = (std::uint32_t{1} << g_Data.Number_of_Loci) - 1;
  if (g_Data.Number_of_Loci > 0 && (estimate_set.target_mask & every_locus) == every_locus)
    throw estimation_error(estimation_fault::no_target, "");
  calc_pre(g_Data, estimate_set);
  std::optional<standard_summary> standard;
  if (estimator.kind == estimator_kind::standard)
    standard = estimate_standard_way(estimate_set, estimator);
  else
    estimate(estimate_set);
  risk_report report = make_report(estimate_set, g_Data, standard);
  estimate_set.number_of_reported_haplotypes = static_cast<std::int32_t>(report.reported);
  estimate_set.subject_risk = report.keyin.risk;
  estimate_set.subject_risk_ci = report.keyin.interval;
  return report;
}

int calc_risk(genotype_data& g_Data, estimate_set& estimate_set, const std::string& out_filename,
              std::string& result, std::string& result2) {
  const risk_report report = calculate_risk(g_Data, estimate_set);
  result = population_text(report);
  result2 = risk_text(report);
  estimate_set.result = &result2;
  write_estimates_file(out_filename, report);
  return 0;
}

int calc_risk_for_subject(estimate_set& table, const genotype_data& genotype, std::string& result2) {
  const keyin_breakdown keyin = keyin_breakdown_of(table, genotype);
  result2.clear();
  append_risk(result2, keyin, genotype.Locus_List);
  table.subject_risk = keyin.risk;
  table.subject_risk_ci = keyin.interval;
  table.result = &result2;
  return 0;
}

}  // namespace velmora
