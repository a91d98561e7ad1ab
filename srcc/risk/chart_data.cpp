#include "risk/chart_data.h"

#include <cstddef>
#include <string_view>

#include "risk/calc_risk.h"
#include "text/cp932.h"
#include "text/jp_texts.h"
#include "risk/result_texts.h"
#include "risk/risk_calculation.h"

namespace velmora {

namespace {

struct model_texts {
  const char* model_line;
  std::array<const char*, 3> class_lines;  // nullptr past the model's classes
};

model_texts texts_of(std::int32_t mode) {
  switch (mode) {
    case mode_genotype:
      return {jp::model_genotype, {jp::genotype_class0, jp::genotype_class1, jp::genotype_class2}};
    case mode_dominant:
      return {jp::model_dominant, {jp::dominant_class0, jp::dominant_class1, nullptr}};
    case mode_recessive:
      return {jp::model_recessive, {jp::recessive_class0, jp::recessive_class1, nullptr}};
    default:
      return {nullptr, {nullptr, nullptr, nullptr}};
  }
}

bool starts_with(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}
bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Drops ASCII blanks, line ends and ideographic spaces at both ends.
std::string trimmed(std::string_view text) {
  constexpr std::string_view ideographic_space = "\u3000";
  bool changed = true;
  while (changed && !text.empty()) {
    changed = false;
    for (std::string_view blank : {std::string_view(" "), std::string_view("\r"),
                                   std::string_view("\n"), ideographic_space}) {
      if (starts_with(text, blank)) text.remove_prefix(blank.size()), changed = true;
      if (ends_with(text, blank)) text.remove_suffix(blank.size()), changed = true;
    }
  }
  return std::string(text);
}

// The class line as the population text has it, from the target's text up to the "=":
// "GTTCAAG を持たない場合".
std::string penetrance_label(const char* class_line, const std::string& target) {
  const std::string line = cp932_to_utf8(class_line);
  const std::size_t slot = line.find("%s");
  const std::size_t rest = slot + 2;
  return target + " " + trimmed(std::string_view(line).substr(rest, line.find('=', rest) - rest));
}

}  // namespace

chart_data make_chart_data(const risk_outcome& outcome) {
  const estimate_set& record = outcome.record;
  const genotype_data& population = outcome.population;
  chart_data data;

  for (std::int32_t i = 0; i < record.number_of_reported_haplotypes; ++i) {
    const std::uint32_t h = record.order[static_cast<std::size_t>(i)];
    data.haplotype_labels.push_back(
        cp932_to_utf8(sprint_haplotype(record.haplotype[h], record, population)));
    data.haplotype_frequencies.push_back(record.frequency[h]);
  }

  // Slot 0 is the keyed-in genotype, not a subject of the file.
  for (std::size_t s = 1; s < population.Subjects.size(); ++s) {
    const std::int32_t phenotype = population.Subjects[s].phenotype;
    ++(phenotype == 1 ? data.affected : phenotype == 0 ? data.unaffected : data.unknown_phenotype);
  }

  const model_texts texts = texts_of(record.mode);
  if (texts.model_line != nullptr) data.model = trimmed(cp932_to_utf8(texts.model_line));
  data.target = cp932_to_utf8(
      sprint_haplotype_with_mask(record.target_haplotype, record.target_mask, record, population));
  for (std::size_t c = 0; c < texts.class_lines.size() && texts.class_lines[c] != nullptr; ++c) {
    data.penetrance_labels.push_back(penetrance_label(texts.class_lines[c], data.target));
    data.penetrances.push_back(record.penetrance[c]);
    data.penetrance_lower.push_back(record.penetrance_ci[c][0]);
    data.penetrance_upper.push_back(record.penetrance_ci[c][1]);
  }

  // The keyed-in pack's diplotypes as the breakdown lists them: probabilities given the genotype,
  // sorted largest first, cut at the first one below the reporting cut.
  if (!record.geno_info.empty()) {
    const keyin_diplotypes ranked = rank_keyin_diplotypes(record, population);
    const genotype_pack& pack = record.geno_info[ranked.pack];
    const std::span<const diplotype> combi = record.combi_of(ranked.pack);
    for (const std::uint32_t k : ranked.order) {
      if (ranked.p_combi[k] < reporting_cut) break;
      const diplotype& pair = combi[k];
      data.diplotype_labels.push_back(
          cp932_to_utf8(sprint_haplotype(record.haplotype[pair.first], record, population) + " " +
                        sprint_haplotype(record.haplotype[pair.second], record, population)));
      data.diplotype_probabilities.push_back(ranked.p_combi[k]);
      data.diplotype_classes.push_back(pack.dclass[k].penetrance_class);
    }
  }
  data.subject_risk = record.subject_risk;
  data.subject_risk_lower = record.subject_risk_ci[0];
  data.subject_risk_upper = record.subject_risk_ci[1];
  return data;
}

}  // namespace velmora
