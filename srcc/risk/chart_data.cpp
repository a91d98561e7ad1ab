/*
 * Copies a finished calculation's report and population into chart_data as plain values with UTF-8
 * labels. It also tells, from the copied expected-subject counts, whether a class or the keyed-in
 * probability may be shown. make_chart_data fills parallel vectors, so index c of every penetrance
 * vector belongs to the same class and index i of the diplotype vectors to the same row. The
 * estimability checks read only those vectors.
 */
#include "risk/chart_data.h"

#include <cstddef>

#include "input/haplotype_texts.h"
#include "risk/class_support.h"
#include "risk/result_texts.h"
#include "risk/risk_calculation.h"
#include "text/cp932.h"

namespace velmora {

bool class_estimable(const chart_data& data, std::size_t c) {
  // A class past the end of the counts counts as estimable. support_of gets zero affected, since
  // only the subject count decides it.
  return c >= data.penetrance_subjects.size() ||
         support_of({data.penetrance_subjects[c], 0.0}) != class_support::not_estimable;
}

bool keyin_estimable(const chart_data& data) {
  // One breakdown row in an unestimable class is enough to make the keyed-in risk unestimable;
  // with no rows it stays estimable.
  for (const int c : data.diplotype_classes)
    if (!class_estimable(data, static_cast<std::size_t>(c))) return false;
  return true;
}

chart_data make_chart_data(const risk_outcome& outcome) {
  const risk_report& report = outcome.report;
  chart_data data;

  for (const ranked_haplotype& h : report.reported_haplotypes()) {
    data.haplotype_labels.push_back(cp932_to_utf8(haplotype_text(h.pattern, report.loci)));
    data.haplotype_frequencies.push_back(h.frequency);
  }

  // Slot 0 is the keyed-in genotype, not a subject of the file.
  const genotype_data& population = outcome.population;
  for (std::size_t s = 1; s < population.Subjects.size(); ++s) {
    const std::int32_t phenotype = population.Subjects[s].phenotype;
    // Any phenotype other than 1 and 0 is counted as unknown.
    ++(phenotype == 1 ? data.affected : phenotype == 0 ? data.unaffected : data.unknown_phenotype);
  }

  const penetrance_estimates& model = report.model;
  data.model = cp932_to_utf8(model_name(model.mode));
  data.target = cp932_to_utf8(haplotype_text(model.target, report.loci, model.target_mask));
  const std::vector<std::string> labels = class_labels(model, report.loci);
  // Index c reads the same class c of the penetrances, intervals and report.classes, which keeps
  // every penetrance vector aligned with the labels.
  for (std::size_t c = 0; c < labels.size(); ++c) {
    data.penetrance_labels.push_back(cp932_to_utf8(labels[c]));
    data.penetrances.push_back(model.penetrance[c]);
    data.penetrance_lower.push_back(model.interval[c][0]);
    data.penetrance_upper.push_back(model.interval[c][1]);
    data.penetrance_subjects.push_back(report.classes[c].subjects);
    data.penetrance_affected.push_back(report.classes[c].affected);
  }

  for (const reported_diplotype& row : report.keyin.rows) {
    data.diplotype_labels.push_back(cp932_to_utf8(haplotype_text(row.first, report.loci) + " " +
                                                  haplotype_text(row.second, report.loci)));
    data.diplotype_probabilities.push_back(row.probability);
    data.diplotype_classes.push_back(row.penetrance_class);
  }
  // diplotype_names and phenotype_classes grow only from named_rows, so their length need not
  // match diplotype_labels.
  for (const named_diplotype& named : outcome.named_rows) {
    data.diplotype_names.push_back(cp932_to_utf8(diplotype_name_text(named)));
    data.phenotype_classes.push_back(cp932_to_utf8(named.phenotype_class));
  }
  data.subject_risk = report.keyin.risk;
  data.subject_risk_lower = report.keyin.interval[0];
  data.subject_risk_upper = report.keyin.interval[1];
  return data;
}

}  // namespace velmora
