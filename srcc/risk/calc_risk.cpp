#include "risk/calc_risk.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "base/c_format.h"
#include "engine/em_estimation.h"
#include "engine/em_kernel.h"
#include "records/faults.h"
#include "engine/genotype_packs.h"
#include "numeric/index_heap_sort.h"
#include "engine/inheritance.h"
#include "text/jp_texts.h"
#include "engine/penetrance_interval.h"
#include "risk/result_texts.h"
#include "text/text_file.h"

namespace velmora {

namespace {

// init type 0 of Init_frequency: every haplotype starts at 1/H.
constexpr int uniform_start = 0;

bool known_mode(std::int32_t mode) {
  return mode == mode_dominant || mode == mode_recessive || mode == mode_genotype;
}

// Steps of one run after the enumeration: header lines, model, EM, intervals, ranking, reporting
// cut and both texts. `population` is the text designated by the record.
void build_texts(genotype_data& g_Data, estimate_set& estimate_set, std::string& population,
                 std::string& result, std::string& result2) {
  append_format(population, jp::loci_count_line, static_cast<int>(g_Data.Number_of_Loci));
  append_format(population, jp::subject_count_line, static_cast<int>(g_Data.Number_of_Subjects));

  const auto h = static_cast<std::size_t>(estimate_set.number_of_haplotypes);
  std::vector<double> f_old(h), f_new(h), f_subject(h);

  alloc_diplotype_class(estimate_set);
  const int mode = estimate_set.mode;
  set_diplotype_class(estimate_set);
  estimate_set.number_of_parameters = trait_inheritance_model(estimate_set, mode);

  // One flattened kernel for the EM loop and the interval search, which evaluates the likelihood
  // up to 103 times: it gives Total_likelihood_with_penetrance bit for bit at a fraction of the
  // cost.
  em_kernel kernel(estimate_set);
  Init_frequency(estimate_set, f_new, uniform_start);
  EM_iteration_with_penetrance(estimate_set, kernel, f_old, f_new, f_subject);
  estimate_set.frequency = std::move(f_new);

  Confidence_interval_for_penetrance(
      estimate_set, [&kernel](const struct estimate_set& table, std::span<const double> f) {
        return kernel.likelihood(table, f);
      });
  f_subject = {};
  f_old = {};

  estimate_set.order.assign(h, 0);
  hpsort_reverse_index_of_double_array(estimate_set.number_of_haplotypes, estimate_set.frequency,
                                       estimate_set.order);

  // The reported haplotypes are the leading run of `order` at or above the cut.
  estimate_set.number_of_reported_haplotypes = estimate_set.number_of_haplotypes;
  for (std::size_t i = 0; i < h; ++i) {
    if (estimate_set.frequency[estimate_set.order[i]] < reporting_cut) {
      estimate_set.number_of_reported_haplotypes = static_cast<std::int32_t>(i);
      break;
    }
  }

  print_haplotype_frequency(estimate_set, g_Data);
  print_penetrances(estimate_set, g_Data);

  std::string risk;
  calc_risk_for_subject(estimate_set, g_Data, risk);

  result = std::move(population);
  result2 = std::move(risk);
  estimate_set.result = &result2;
}

}  // namespace

int calc_risk(genotype_data& g_Data, estimate_set& estimate_set, const std::string& out_filename,
              std::string& result, std::string& result2) {
  // Without a model there is no free penetrance and no interval: refuse before any work.
  if (!known_mode(estimate_set.mode))
    throw estimation_error(estimation_fault::unknown_mode,
                           c_format("the data file names no known inheritance model (mode %d)",
                                    static_cast<int>(estimate_set.mode)));

  calc_pre(g_Data, estimate_set);

  // Both texts are built aside and handed over only when complete, so a run that throws leaves
  // the caller's texts as they were (and the record designates no text).
  std::string population;
  estimate_set.result = &population;
  try {
    build_texts(g_Data, estimate_set, population, result, result2);
  } catch (...) {
    estimate_set.result = nullptr;
    throw;
  }

  if (!out_filename.empty())
    write_file_atomically(out_filename, to_crlf(out_file(g_Data, estimate_set)));
  return 0;
}

keyin_diplotypes rank_keyin_diplotypes(const estimate_set& table, const genotype_data& genotype) {
  keyin_diplotypes ranked;
  ranked.pack = static_cast<std::size_t>(genotype.Subjects.at(0).pack_index);
  const genotype_pack& pack = table.geno_info.at(ranked.pack);
  const auto n = static_cast<std::size_t>(pack.number_of_combi);
  // The keyed-in pack's phenotype is -1, so its weights are all 1: p_combi[k] is f(first) f(second)
  // over the sum of those products in the pack, whatever the penetrances.
  ranked.p_combi.resize(n);
  ranked.order.resize(n);
  diplotype_probability_with_penetrance(pack.number_of_combi, table.combi_of(ranked.pack),
                                        pack.dclass, pack.phenotype, table, table.frequency,
                                        ranked.p_combi);
  hpsort_reverse_index_of_double_array(pack.number_of_combi, ranked.p_combi, ranked.order);
  return ranked;
}

int calc_risk_for_subject(estimate_set& table, const genotype_data& genotype, std::string& result2) {
  const keyin_diplotypes ranked = rank_keyin_diplotypes(table, genotype);
  const genotype_pack& pack = table.geno_info[ranked.pack];
  result2.clear();
  table.result = &result2;
  table.subject_risk = print_risk(table, genotype, pack.number_of_combi, table.combi_of(ranked.pack),
                                  pack.dclass, ranked.p_combi, ranked.order);
  return 0;
}

}  // namespace velmora
