// The estimates output file of a calculation: loci with their allele names, every haplotype of
// positive frequency, the model with its target and penetrances (cp932).
#pragma once

#include <string>

#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "risk/risk_report.h"

namespace velmora {

// The whole file as text with "\n" line ends (to_crlf before writing).
std::string estimates_file_text(const risk_report& report);

// Writes the file of `report` to `path` atomically, CR LF; nothing when `path` is empty. Throws
// output_error, leaving an existing file as it was.
void write_estimates_file(const std::string& path, const risk_report& report);

// The file's text from a run record, as its report would give it.
std::string out_file(const genotype_data& g_Data, const estimate_set& estimate_set);

}  // namespace velmora
