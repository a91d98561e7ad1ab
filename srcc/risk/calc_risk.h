// One risk calculation after its data file is read, as named stages: enumerate (packs, diplotypes,
// haplotypes), estimate (model, EM, intervals, ranking), report (what is shown, decided once) and
// render (the two result texts and the estimates output file).
#pragma once

#include <string>

#include "engine/standard_estimation.h"
#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "risk/risk_report.h"

namespace velmora {

// Enumerates, estimates and reports: `g_Data` holds the population with the keyed-in genotype in
// slot 0; `estimate_set` is fresh with mode and target set by set_dat. What is reported (the
// reporting cut, the keyed-in risk) is the report's alone; the record keeps the estimates. Throws
// estimation_error / numeric_error when the run cannot go ahead (unknown mode, too many
// diplotypes ...), and run_cancelled when the record's progress function says stop. `estimator`
// chooses the default estimator or the standard one (standard_estimation.h).
risk_report calculate_risk(genotype_data& g_Data, estimate_set& estimate_set,
                           const estimator_settings& estimator = {});

// calculate_risk, then `result` (population text) and `result2` (risk text), both cp932 with CR LF
// line ends, and the estimates file unless `out_filename` is empty; the record designates
// `result2` afterwards and holds number_of_reported_haplotypes, subject_risk and subject_risk_ci
// as the report has them. Returns 0. Throws as calculate_risk before any text is written, and
// output_error after both texts are complete when the estimates file cannot be written (an
// existing file is left as it was).
int calc_risk(genotype_data& g_Data, estimate_set& estimate_set, const std::string& out_filename,
              std::string& result, std::string& result2);

// The keyed-in individual's onset probability, its interval and breakdown text into `result2`
// (which the record designates afterwards), from a record whose estimation is done.
int calc_risk_for_subject(estimate_set& table, const genotype_data& genotype, std::string& result2);

}  // namespace velmora
