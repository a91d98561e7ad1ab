/*
 * Builds a risk_report from a finished estimate_set and the population around the keyed-in
 * genotype. make_report ranks the haplotypes by the table's order, counts the leading reported
 * ones and copies the penetrances and intervals. It then counts affected and unaffected subjects,
 * takes each class's basis, and breaks down the keyed-in genotype's pack. keyin_breakdown_of
 * computes the pack's diplotype probabilities and sorts their indices, and break_down consumes
 * both.
 */
#include "risk/risk_report.h"

#include "engine/em_estimation.h"
#include "numeric/index_heap_sort.h"

namespace velmora {

double case_share(const risk_report& report) {
  // Subjects whose phenotype is neither 1 nor 0 count in neither term, so e.g. 30 affected and 70
  // unaffected give 0.3 whatever the unphenotyped number.
  const std::int32_t phenotyped = report.affected + report.unaffected;
  return phenotyped == 0 ? 0.0 : static_cast<double>(report.affected) / phenotyped;
}

std::optional<std::size_t> weakest_class(const risk_report& report, bool keyin_only) {
  std::array<bool, 3> drawn_on{};
  // Classes at or beyond the mode's class count stay false and are never chosen; with keyin_only
  // every class starts false and only the breakdown rows' classes are switched on.
  for (std::size_t c = 0; c < model_class_count(report.model.mode); ++c) drawn_on[c] = !keyin_only;
  if (keyin_only)
    for (const reported_diplotype& row : report.keyin.rows) drawn_on[row.penetrance_class] = true;
  std::optional<std::size_t> weakest;
  // The strict comparison keeps the lower class on ties: expected subjects 3, 1, 1 choose class 1.
  for (std::size_t c = 0; c < drawn_on.size(); ++c)
    if (drawn_on[c] && (!weakest || report.classes[c].subjects < report.classes[*weakest].subjects))
      weakest = c;
  return weakest;
}

double target_frequency(const risk_report& report) {
  double sum = 0.0;
  for (const ranked_haplotype& h : report.haplotypes)
    if ((h.pattern & ~report.model.target_mask) == report.model.target) sum += h.frequency;
  return sum;
}

std::vector<ranked_haplotype> ranked_haplotypes(const estimate_set& table) {
  std::vector<ranked_haplotype> ranked;
  ranked.reserve(table.order.size());
  for (const std::uint32_t h : table.order) ranked.push_back({table.haplotype[h], table.frequency[h]});
  return ranked;
}

std::size_t leading_reported(std::span<const ranked_haplotype> ranked) {
  std::size_t n = 0;
  while (n < ranked.size() && is_reported(ranked[n].frequency)) ++n;
  return n;
}

penetrance_estimates penetrances_of(const estimate_set& table) {
  return {table.mode, table.target_haplotype, table.target_mask, table.penetrance,
          table.penetrance_ci};
}

keyin_breakdown break_down(const estimate_set& table, std::span<const diplotype> combi,
                           std::span<const diploclass> dclass, std::span<const double> p_subj,
                           std::span<const std::uint32_t> order) {
  keyin_breakdown keyin;
  keyin.diplotypes = static_cast<std::int32_t>(combi.size());
  for (std::size_t k = 0; k < combi.size(); ++k) {
    // Unreported diplotypes are skipped rather than ending the loop, since this pass runs in list
    // order.
    if (!is_reported(p_subj[k])) continue;
    const std::size_t c = dclass[k].penetrance_class;
    keyin.risk += p_subj[k] * table.penetrance[c];
    keyin.interval[0] += p_subj[k] * table.penetrance_ci[c][0];
    keyin.interval[1] += p_subj[k] * table.penetrance_ci[c][1];
  }
  for (const std::uint32_t k : order) {
    // Break, not continue: order is the descending index sort, so every later index is at most as
    // probable.
    if (!is_reported(p_subj[k])) break;
    const std::uint8_t c = dclass[k].penetrance_class;
    keyin.rows.push_back({table.haplotype[static_cast<std::size_t>(combi[k].first)],
                          table.haplotype[static_cast<std::size_t>(combi[k].second)], p_subj[k], c,
                          table.penetrance[c]});
  }
  return keyin;
}

keyin_breakdown keyin_breakdown_of(const estimate_set& table, const genotype_data& genotype,
                                   bool textbook) {
  // Slot 0 is the keyed-in genotype; at() throws std::out_of_range when the slot or its pack is
  // missing.
  const auto p = static_cast<std::size_t>(genotype.Subjects.at(0).pack_index);
  const genotype_pack& pack = table.geno_info.at(p);
  const auto n = static_cast<std::size_t>(pack.number_of_combi);
  // The keyed-in pack's phenotype is -1, so its weights are all 1: p_combi[k] is f(first) f(second)
  // (doubled for a heterozygous pair under the textbook likelihood) over the sum of those products
  // in the pack, whatever the penetrances.
  std::vector<double> p_combi(n);
  std::vector<std::uint32_t> order(n);
  if (textbook)
    standard_diplotype_probabilities(table.combi_of(p), pack.dclass, pack.phenotype, table,
                                     table.frequency, p_combi);
  else
    diplotype_probability_with_penetrance(pack.number_of_combi, table.combi_of(p), pack.dclass,
                                          pack.phenotype, table, table.frequency, p_combi);
  hpsort_reverse_index_of_double_array(pack.number_of_combi, p_combi, order);
  return break_down(table, table.combi_of(p), pack.dclass, p_combi, order);
}

risk_report make_report(const estimate_set& table, const genotype_data& genotype,
                        const std::optional<standard_summary>& standard) {
  risk_report report;
  report.loci = genotype.Locus_List;
  report.subjects = genotype.Number_of_Subjects;
  report.haplotypes = ranked_haplotypes(table);
  report.reported = leading_reported(report.haplotypes);
  report.model = penetrances_of(table);
  // Starting at 1 leaves the keyed-in genotype out of the affected and unaffected counts.
  for (std::size_t s = 1; s < genotype.Subjects.size(); ++s) {
    report.affected += genotype.Subjects[s].phenotype == 1;
    report.unaffected += genotype.Subjects[s].phenotype == 0;
  }
  report.classes = informing_subjects(table);
  // The standard estimator's likelihood is used for the breakdown exactly when a standard summary
  // is given.
  report.keyin = keyin_breakdown_of(table, genotype, standard.has_value());
  report.standard = standard;
  return report;
}

}  // namespace velmora
