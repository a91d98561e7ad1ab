// The results table of `batch`: one line per row of the sample sheet.
#pragma once

#include <string>
#include <vector>

#include "batch/risk_batch.h"
#include "batch/sample_sheet.h"

// UTF-8 with LF line ends: a header line, then one line per row of the sheet in input order.
// `status` holds each row's status text ("ok" or its reason). Columns: sample_id, one code per
// locus (data-file order), risk, risk_full, lower, lower_full, upper, upper_full, diplotypes,
// top_diplotype_1, top_diplotype_2, top_probability, top_probability_full, status, case_share
// (of the data file: the risk columns are the cohort's values); with a `prevalence` (0: none)
// also prevalence and the population values population_risk, population_lower, population_upper,
// each with its _full. "_full" columns are "%.17g", the others "%.4f". A row whose onset
// probability draws on a not estimable class leaves its risk cells empty. With `named` (the
// phenotype has an allele table) two more follow: diplotype_name and phenotype_class of the top
// diplotype, empty for a row without an estimate.
std::string batch_table(const std::vector<std::string>& locus_names, const velmora::batch_sheet& sheet,
                        const std::vector<velmora::batch_estimate>& estimates,
                        const std::vector<std::string>& status, double prevalence = 0.0, bool named = false);

// The header line of the table, and the line of one row (its estimate at estimates[row.genotype]
// when the row is good), each with its line feed: the pieces of batch_table.
std::string batch_table_header(const std::vector<std::string>& locus_names, double prevalence,
                               bool named = false);
std::string batch_table_line(const velmora::batch_row& row, std::size_t loci,
                             const std::vector<velmora::batch_estimate>& estimates,
                             const std::string& status, double prevalence, bool named = false);
