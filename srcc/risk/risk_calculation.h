// One calculation as the window, the command line and the batch run it, stage by stage: read the
// data file once around the keyed-in genotype; enumerate, estimate and report (calculate_risk);
// render the two texts and the estimates file from the report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/standard_estimation.h"
#include "input/allele_table.h"
#include "records/estimation_records.h"
#include "records/faults.h"
#include "records/genotype_records.h"
#include "risk/prevalence.h"
#include "risk/risk_report.h"
#include "text/text_lines.h"

namespace velmora {

struct risk_request {
  std::string data_file;               // cp932 path, as the control table gives it
  // The data file already read whole (the batch reads it once for all its genotypes); none: it is
  // read here.
  std::shared_ptr<const text_file_image> data_image;
  std::vector<std::uint8_t> genotype;  // the keyed-in codes, one per locus
  std::string estimates_file;          // empty: no estimates file is written
  std::optional<std::string> trace_dir;  // where ck_set_dat.txt goes; none: no trace file
  // Counts read when the phenotype was chosen; a data file whose header differs is refused.
  // Negative: taken from the file itself (read_dat is called first).
  std::int32_t expected_loci = -1;
  std::int32_t expected_subjects = -1;
  progress_function progress;  // as estimate_set::progress
  const stop_request* stop = nullptr;  // as estimate_set::stop; also checked before the estimates file
  std::int64_t memory_limit = 0;  // as estimate_set::memory_limit
  unsigned threads = 0;           // as estimate_set::threads
  // The phenotype's prevalence in the population, in (0, 1), for population values beside the
  // cohort's (which stay in the texts and the estimates file); 0: none.
  double prevalence = 0.0;
  estimator_settings estimator;   // the default estimator unless it says otherwise
  // The phenotype's allele table, naming each breakdown row's alleles and class; none: no names.
  std::shared_ptr<const allele_table> alleles;
};

struct risk_outcome {
  std::string population_text;  // cp932, CR LF
  std::string risk_text;        // cp932, CR LF
  risk_report report;  // what the texts and the estimates file show
  // At the request's prevalence; none without one, or when the data file lacks affected or
  // unaffected subjects.
  std::optional<population_values> population_estimates;
  genotype_data population;
  estimate_set record;
  std::optional<output_error> estimates_error;  // the texts are valid even when this is set
  std::optional<output_error> trace_error;      // a trace file not written; the run went on
  // Each row of report.keyin.rows named by the request's allele table; empty without one.
  std::vector<named_diplotype> named_rows;
};

// Throws input_error, estimation_error or numeric_error when no result can be computed, and
// run_cancelled once `stop` is requested; nothing but the trace files is written then. A subject
// count that the file's lines cannot hold is refused (input_error bad_subject_count) before
// anything is sized from it; keyed-in codes must be one per locus, each 0..3 (estimation_error
// code_out_of_range). Neither a failed estimates file nor a failed trace file is thrown: see
// estimates_error and trace_error.
risk_outcome run_risk_calculation(const risk_request& request);

// The breakdown's rows named by the allele table, a line each (cp932, no line end): the two
// haplotypes, the names, the class and the probability,
// "GCTCGAG GTTCAAG  NAT2*4/*6A  中間型アセチル化  0.9532"; none without a table.
std::vector<std::string> named_breakdown_lines(const risk_outcome& outcome);

// The data file's population as a run reads it (counts checked against the file first), subject
// slot 0 left empty for a keyed-in genotype, and its mode and target into `record`. Throws
// input_error as run_risk_calculation does.
genotype_data read_file_population(const std::string& data_file, estimate_set& record);
genotype_data read_file_population(const text_file_image& file, estimate_set& record);

}  // namespace velmora
