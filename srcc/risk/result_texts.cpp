/*
 * Renders a risk report as text by appending sections to a string: the frequency table with
 * running sums, the penetrance lines worded for each inheritance model, the keyed-in breakdown and
 * the estimator line. The wording for a model comes from words_of, which also fixes how many class
 * lines are written. The print_ functions build the same sections from an estimate_set and append
 * them to its designated result buffer.
 */
#include "risk/result_texts.h"

#include <array>
#include <cstddef>
#include <stdexcept>

#include "base/c_format.h"
#include "engine/penetrance_interval.h"
#include "input/haplotype_texts.h"
#include "text/jp_texts.h"

namespace velmora {

namespace {

// A class line reads: head with the target, phrase, a blank, the pad when the line is the
// shorter of a pair (so that its "=" stands under the other's), tail with the numbers.
struct class_words {
  const char* phrase;
  bool padded;
};

struct model_words {
  const char* name = nullptr;  // none: no model, no class lines
  std::vector<class_words> classes;
};

// Gives one phrase per penetrance class, in class order: three for the genotype model, two for
// dominant and recessive. Any other mode yields no name and no classes, which append_penetrances
// and class_labels treat as no model.
model_words words_of(std::int32_t mode) {
  switch (mode) {
    case mode_genotype:
      return {jp::model_genotype,
              {{jp::carries_none, false}, {jp::carries_one, false}, {jp::carries_two, false}}};
    case mode_dominant:
      return {jp::model_dominant, {{jp::carries_none, true}, {jp::carries_one_or_more, false}}};
    case mode_recessive:
      return {jp::model_recessive, {{jp::carries_one_or_fewer, false}, {jp::carries_two, true}}};
    default:
      return {};
  }
}

// Throws instead of writing nowhere when the record designates no result text.
std::string& result_buffer(const estimate_set& table) {
  if (table.result == nullptr) throw std::logic_error("result texts: no result buffer designated");
  return *table.result;
}

}  // namespace

std::string population_text(const risk_report& report) {
  std::string out = c_format(jp::loci_count_line, static_cast<int>(report.loci.size()));
  append_format(out, jp::subject_count_line, static_cast<int>(report.subjects));
  append_frequency_table(out, report.reported_haplotypes(), report.loci);
  append_penetrances(out, report.model, report.loci);
  append_estimator(out, report.standard);
  return out;
}

std::string risk_text(const risk_report& report) {
  std::string out;
  append_risk(out, report.keyin, report.loci);
  append_estimator(out, report.standard);
  return out;
}

void append_frequency_table(std::string& out, std::span<const ranked_haplotype> reported,
                            std::span<const locus_data> loci) {
  out += jp::frequency_title;
  out += jp::frequency_header;
  // Running total shown on each row: frequencies 0.4 then 0.3 print sums 0.4 and 0.7, and the
  // total line prints the final sum.
  double sum = 0.0;
  for (std::size_t i = 0; i < reported.size(); ++i) {
    sum += reported[i].frequency;
    // Ranks are 1-based.
    append_format(out, "%7d %7.4f %7.4f  ", static_cast<int>(i + 1), reported[i].frequency, sum);
    out += haplotype_text(reported[i].pattern, loci);
    out += "\r\n";
  }
  append_format(out, jp::frequency_total, sum);
}

void append_penetrances(std::string& out, const penetrance_estimates& model,
                        std::span<const locus_data> loci) {
  out += jp::penetrance_title;
  const model_words words = words_of(model.mode);
  // For an unknown mode only the section title is written.
  if (words.name == nullptr) return;
  out += "  ";
  out += words.name;
  out += "\r\n";
  const std::string target = haplotype_text(model.target, loci, model.target_mask);
  // c indexes penetrance and interval in the same class order as the phrases, so a two-class model
  // reads only entries 0 and 1.
  for (std::size_t c = 0; c < words.classes.size(); ++c) {
    append_format(out, jp::class_line_head, target.c_str());
    out += words.classes[c].phrase;
    out += ' ';
    if (words.classes[c].padded) out += jp::class_line_pad;
    append_format(out, jp::class_line_tail, model.penetrance[c], confidence_level,
                  model.interval[c][0], model.interval[c][1]);
  }
}

void append_risk(std::string& out, const keyin_breakdown& keyin, std::span<const locus_data> loci) {
  append_format(out, jp::risk_line, keyin.risk, confidence_level, keyin.interval[0],
                keyin.interval[1]);
  out += jp::breakdown_head;
  // One line per row, holding its penetrance, probability and both haplotypes, in the order the
  // breakdown holds them.
  for (const reported_diplotype& row : keyin.rows) {
    append_format(out, "%10.4f            %10.4f  ", row.penetrance, row.probability);
    out += haplotype_text(row.first, loci);
    out += ' ';
    out += haplotype_text(row.second, loci);
    out += "\r\n";
  }
}

void append_estimator(std::string& out, const std::optional<standard_summary>& standard, bool fit) {
  if (!standard) return;
  append_format(out, jp::standard_estimator_head, standard->starts,
                static_cast<unsigned long long>(standard->seed));
  if (fit) append_format(out, jp::standard_estimator_fit, standard->log10_likelihood, standard->spread);
  out += jp::standard_estimator_tail;
  if (!standard->converged) out += jp::standard_not_converged;
}

std::string model_name(std::int32_t mode) {
  const model_words words = words_of(mode);
  // Converted here so that an unknown mode gives an empty string rather than a null pointer.
  return words.name == nullptr ? std::string() : std::string(words.name);
}

std::vector<std::string> class_labels(const penetrance_estimates& model,
                                      std::span<const locus_data> loci) {
  const std::string target = haplotype_text(model.target, loci, model.target_mask);
  std::vector<std::string> labels;
  // Uses the same target text and phrases as the section's class lines, so each label matches one
  // line.
  for (const class_words& words : words_of(model.mode).classes)
    labels.push_back(target + " " + words.phrase);
  return labels;
}

std::string sprint_haplotype(std::uint32_t haplo, const estimate_set& /*table*/,
                             const genotype_data& genotype) {
  return haplotype_text(haplo, genotype.Locus_List);
}

std::string sprint_haplotype_with_mask(std::uint32_t haplo, std::uint32_t mask,
                                       const estimate_set& /*table*/,
                                       const genotype_data& genotype) {
  return haplotype_text(haplo, genotype.Locus_List, mask);
}

int print_haplotype_frequency(estimate_set& table, const genotype_data& genotype) {
  // All haplotypes are ranked, then only the first number_of_reported_haplotypes are kept.
  // std::span::first requires that this count not exceed the ranked list's size.
  const std::vector<ranked_haplotype> ranked = ranked_haplotypes(table);
  append_frequency_table(
      result_buffer(table),
      std::span(ranked).first(static_cast<std::size_t>(table.number_of_reported_haplotypes)),
      genotype.Locus_List);
  return 0;
}

int print_penetrances(estimate_set& table, const genotype_data& genotype) {
  append_penetrances(result_buffer(table), penetrances_of(table), genotype.Locus_List);
  return 0;
}

double print_risk(estimate_set& table, const genotype_data& genotype, int number_of_combi,
                  std::span<const diplotype> combi, std::span<const diploclass> dclass,
                  std::span<const double> p_subj, std::span<const std::uint32_t> order) {
  // number_of_combi trims each input span to the pack's diplotypes, so every span must hold at
  // least that many entries.
  const auto n = static_cast<std::size_t>(number_of_combi);
  const keyin_breakdown keyin =
      break_down(table, combi.first(n), dclass.first(n), p_subj.first(n), order.first(n));
  std::string& out = result_buffer(table);
  // The interval is stored on the record for later readers; only the risk itself is returned.
  table.subject_risk_ci = keyin.interval;
  append_risk(out, keyin, genotype.Locus_List);
  return keyin.risk;
}

}  // namespace velmora
