// Rendering a calculation's report as the two result texts (population text, risk text), cp932
// with CR LF line ends, and the names the charts show; with the texts' named functions
// (sprint_haplotype, print_haplotype_frequency, print_penetrances, print_risk) over a run record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "risk/risk_report.h"

namespace velmora {

// The header lines, the haplotype frequency table and the penetrance section.
std::string population_text(const risk_report& report);
// The risk line and the breakdown of the keyed-in genotype.
std::string risk_text(const risk_report& report);

// The sections of the texts, each appended to `out`.
void append_frequency_table(std::string& out, std::span<const ranked_haplotype> reported,
                            std::span<const locus_data> loci);
void append_penetrances(std::string& out, const penetrance_estimates& model,
                        std::span<const locus_data> loci);
void append_risk(std::string& out, const keyin_breakdown& keyin, std::span<const locus_data> loci);
// The line that names the standard estimator and what its fit rests on (with a warning when a fit
// stopped before its stop rule); nothing for the default estimator. `fit` false: the line of
// several fits (the scan), without one run's maximum.
void append_estimator(std::string& out, const std::optional<standard_summary>& standard,
                      bool fit = true);

// The model's name ("遺伝形式：優性" and the like, cp932); empty for no model.
std::string model_name(std::int32_t mode);
// One label per class line of the penetrance section, its words between the target and the "="
// ("G* を持たない場合", cp932); none for no model.
std::vector<std::string> class_labels(const penetrance_estimates& model,
                                      std::span<const locus_data> loci);

// Allele names of the loci in locus order (first locus = highest bit); kept whole. `table` is
// not read.
std::string sprint_haplotype(std::uint32_t haplo, const estimate_set& table,
                             const genotype_data& genotype);
// The same with "*" at loci whose bit is set in `mask`.
std::string sprint_haplotype_with_mask(std::uint32_t haplo, std::uint32_t mask,
                                       const estimate_set& table, const genotype_data& genotype);

// Each appends to *table.result (a logic_error when it designates no text) what the report of the
// record would show. Return 0.
int print_haplotype_frequency(estimate_set& table, const genotype_data& genotype);
int print_penetrances(estimate_set& table, const genotype_data& genotype);
// Appends the risk text of the pack given, sets subject_risk_ci and returns the onset probability.
double print_risk(estimate_set& table, const genotype_data& genotype, int number_of_combi,
                  std::span<const diplotype> combi, std::span<const diploclass> dclass,
                  std::span<const double> p_subj, std::span<const std::uint32_t> order);

}  // namespace velmora
