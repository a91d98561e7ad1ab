// The results table of `scan`: one line per row of the scan, in its order.
#pragma once

#include <string>
#include <vector>

#include "records/genotype_records.h"
#include "risk/haplotype_scan.h"

// UTF-8 with LF line ends: a header line, then one line per row. Columns: rank, haplotype (bit
// pattern of the data file's target line), alleles, frequency, model, p0, p0_lower, p0_upper,
// p1, p1_lower, p1_upper, p2, p2_lower, p2_upper (empty but under GENOTYPE), log10_likelihood,
// statistic, df, p_value, adjusted_p, em_steps, status. `status` holds each row's status text
// ("ok" or why it failed); a failed row leaves its numbers after the model empty.
std::string scan_table(const velmora::scan_result& scan, const velmora::genotype_data& subjects,
                       const std::vector<std::string>& status);

