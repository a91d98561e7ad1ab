#include "risk/calc_risk.h"

#include <cstddef>

#include "base/c_format.h"
#include "engine/genotype_packs.h"
#include "engine/model_fit.h"
#include "numeric/index_heap_sort.h"
#include "records/faults.h"
#include "risk/estimates_file.h"
#include "risk/result_texts.h"

namespace velmora {

namespace {

void rank_haplotypes(estimate_set& table) {
  table.order.assign(static_cast<std::size_t>(table.number_of_haplotypes), 0);
  hpsort_reverse_index_of_double_array(table.number_of_haplotypes, table.frequency, table.order);
}

}  // namespace

risk_report calculate_risk(genotype_data& g_Data, estimate_set& estimate_set,
                           const estimator_settings& estimator) {
  // Without a model there is no free penetrance and no interval: refuse before any work.
  if (!is_model_mode(estimate_set.mode))
    throw estimation_error(estimation_fault::unknown_mode,
                           c_format("the data file names no known inheritance model (mode %d)",
                                    static_cast<int>(estimate_set.mode)));
  // A target of * at every locus takes every haplotype: there is nothing to compare it with.
  const std::uint32_t every_locus = (std::uint32_t{1} << g_Data.Number_of_Loci) - 1;
  if (g_Data.Number_of_Loci > 0 && (estimate_set.target_mask & every_locus) == every_locus)
    throw estimation_error(estimation_fault::no_target, "");
  calc_pre(g_Data, estimate_set);
  const model_fit fit = fit_model(estimate_set, estimator, true);
  rank_haplotypes(estimate_set);
  return make_report(estimate_set, g_Data, fit.standard);
}

int calc_risk(genotype_data& g_Data, estimate_set& estimate_set, const std::string& out_filename,
              std::string& result, std::string& result2) {
  const risk_report report = calculate_risk(g_Data, estimate_set);
  // The record's copy of what the report decided, for the callers that read the record.
  estimate_set.number_of_reported_haplotypes = static_cast<std::int32_t>(report.reported);
  estimate_set.subject_risk = report.keyin.risk;
  estimate_set.subject_risk_ci = report.keyin.interval;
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
