#include "risk/result_texts.h"

#include <cstddef>
#include <stdexcept>

#include "base/c_format.h"
#include "risk/report_cut.h"
#include "input/genotype_file.h"
#include "text/jp_texts.h"

namespace velmora {

namespace {

// Locus i of n loci is bit n - 1 - i: the first locus is the highest bit in use.
bool locus_bit(std::uint32_t pattern, int n, int i) { return ((pattern >> (n - 1 - i)) & 1u) != 0; }

std::string& result_buffer(const estimate_set& table) {
  if (table.result == nullptr) throw std::logic_error("result texts: no result buffer designated");
  return *table.result;
}

}  // namespace

std::string sprint_haplotype(std::uint32_t haplo, const estimate_set& /*table*/,
                             const genotype_data& genotype) {
  std::string text;
  const int n = genotype.Number_of_Loci;
  for (int i = 0; i < n; ++i)
    text += genotype.Locus_List[static_cast<std::size_t>(i)].Allele_Name[locus_bit(haplo, n, i)];
  return text;
}

std::string sprint_haplotype_with_mask(std::uint32_t haplo, std::uint32_t mask,
                                       const estimate_set& /*table*/,
                                       const genotype_data& genotype) {
  std::string text;
  const int n = genotype.Number_of_Loci;
  for (int i = 0; i < n; ++i) {
    if (locus_bit(mask, n, i))
      text += '*';
    else
      text += genotype.Locus_List[static_cast<std::size_t>(i)].Allele_Name[locus_bit(haplo, n, i)];
  }
  return text;
}

int print_haplotype_frequency(estimate_set& table, const genotype_data& genotype) {
  std::string& out = result_buffer(table);
  out += jp::frequency_title;
  out += jp::frequency_header;
  double sum = 0.0;
  for (int i = 0; i < table.number_of_reported_haplotypes; ++i) {
    const std::uint32_t h = table.order[static_cast<std::size_t>(i)];
    sum += table.frequency[h];
    append_format(out, "%7d %7.4f %7.4f  ", i + 1, table.frequency[h], sum);
    out += sprint_haplotype(table.haplotype[h], table, genotype);
    out += "\r\n";
  }
  append_format(out, jp::frequency_total, sum);
  return 0;
}

int print_penetrances(estimate_set& table, const genotype_data& genotype) {
  std::string& out = result_buffer(table);
  out += jp::penetrance_title;
  const char* model_line = nullptr;
  const char* class_lines[3] = {nullptr, nullptr, nullptr};
  switch (table.mode) {
    case mode_genotype:
      model_line = jp::model_genotype;
      class_lines[0] = jp::genotype_class0;
      class_lines[1] = jp::genotype_class1;
      class_lines[2] = jp::genotype_class2;
      break;
    case mode_dominant:
      model_line = jp::model_dominant;
      class_lines[0] = jp::dominant_class0;
      class_lines[1] = jp::dominant_class1;
      break;
    case mode_recessive:
      model_line = jp::model_recessive;
      class_lines[0] = jp::recessive_class0;
      class_lines[1] = jp::recessive_class1;
      break;
    default:  // no association: nothing after the title
      return 0;
  }
  out += model_line;
  const std::string target =
      sprint_haplotype_with_mask(table.target_haplotype, table.target_mask, table, genotype);
  for (std::size_t c = 0; c < 3 && class_lines[c] != nullptr; ++c)
    append_format(out, class_lines[c], target.c_str(), table.penetrance[c], confidence_level,
                  table.penetrance_ci[c][0], table.penetrance_ci[c][1]);
  return 0;
}

double print_risk(estimate_set& table, const genotype_data& genotype, int number_of_combi,
                  std::span<const diplotype> combi, std::span<const diploclass> dclass,
                  std::span<const double> p_subj, std::span<const std::uint32_t> order) {
  std::string& out = result_buffer(table);
  const auto n = static_cast<std::size_t>(number_of_combi);
  // The sums run in list order over the reported diplotypes only; they are not rescaled for the
  // ones below the cut.
  double risk = 0.0;
  table.subject_risk_ci = {0.0, 0.0};
  for (std::size_t k = 0; k < n; ++k) {
    if (p_subj[k] < reporting_cut) continue;
    const std::size_t c = dclass[k].penetrance_class;
    risk += p_subj[k] * table.penetrance[c];
    table.subject_risk_ci[0] += p_subj[k] * table.penetrance_ci[c][0];
    table.subject_risk_ci[1] += p_subj[k] * table.penetrance_ci[c][1];
  }
  append_format(out, jp::risk_line, risk, confidence_level, table.subject_risk_ci[0],
                table.subject_risk_ci[1]);
  out += jp::breakdown_head;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t k = order[i];
    if (p_subj[k] < reporting_cut) break;
    const std::size_t c = dclass[k].penetrance_class;
    append_format(out, "%10.4f            %10.4f  ", table.penetrance[c], p_subj[k]);
    out += sprint_haplotype(table.haplotype[static_cast<std::size_t>(combi[k].first)], table,
                            genotype);
    out += ' ';
    out += sprint_haplotype(table.haplotype[static_cast<std::size_t>(combi[k].second)], table,
                            genotype);
    out += "\r\n";
  }
  return risk;
}

std::string out_file(const genotype_data& g_Data, const estimate_set& estimate_set) {
  const int n = g_Data.Number_of_Loci;
  std::string out = jp::out_description;
  append_format(out, "%d %d\n", n, estimate_set.number_of_reported_haplotypes);
  out += jp::out_comment;
  for (int i = 0; i < n; ++i) {
    const locus_data& locus = g_Data.Locus_List[static_cast<std::size_t>(i)];
    append_format(out, "%10d\t", i + 1);
    out += locus.Allele_Name[0];
    out += '\t';
    out += locus.Allele_Name[1];
    out += '\n';
  }
  out += jp::out_haplotype_header;
  // Every haplotype with a positive frequency, reported or not, most frequent first.
  for (int j = 0; j < estimate_set.number_of_haplotypes; ++j) {
    const std::uint32_t h = estimate_set.order[static_cast<std::size_t>(j)];
    if (!(estimate_set.frequency[h] > 0.0)) continue;
    out += ck_binary(n, estimate_set.haplotype[h]);
    append_format(out, "\t%6.4f\n", estimate_set.frequency[h]);
  }
  out += jp::out_model_header;
  switch (estimate_set.mode) {
    case mode_dominant: out += "DOMINANT\t"; break;
    case mode_recessive: out += "RECESSIVE\t"; break;
    case mode_genotype: out += "GENOTYPE\t"; break;
    default: break;
  }
  out += int2binary(n, estimate_set.target_haplotype, estimate_set.target_mask);
  const auto& q = estimate_set.penetrance;
  if (estimate_set.mode == mode_genotype)
    append_format(out, "\t%6.4f\t%6.4f\t%6.4f\n", q[0], q[1], q[2]);
  else
    append_format(out, "\t%6.4f\t%6.4f\n", q[0], q[1]);
  return out;
}

}  // namespace velmora
