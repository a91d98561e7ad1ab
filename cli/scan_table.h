// The results table of `scan`: one line per row of the scan, in its order.
#pragma once

#include <string>
#include <vector>

#include "records/genotype_records.h"
#include "scan/haplotype_scan.h"

// UTF-8 with LF line ends: a header line, then one line per row. Columns: rank, haplotype (bit
// pattern of the data file's target line), alleles, frequency, model, p0, p0_lower, p0_upper,
// p1, p1_lower, p1_upper, p2, p2_lower, p2_upper (empty but under GENOTYPE), log10_likelihood,
// statistic, df, p_value, adjusted_p, em_steps, status, then what the row rests on: n0,
// n0_affected, n1, n1_affected, n2, n2_affected (each class's expected subjects and affected),
// null_log10_likelihood and case_share, with a `prevalence` (0: none) prevalence and
// p0_population, its _lower and _upper, the same for p1 and p2 (a not estimable class's empty),
// then log10_p (-log10 p_value, finite where p_value underflows) and, with permutations, p_perm
// (the row's empirical p) and p_fwer (family-wise, from the permutations' maxima). The haplotype
// and alleles show `*` at the loci a target leaves open.
// `status` holds each row's status text ("ok" or why it failed); a failed row leaves its numbers
// after the model empty, a row not tested its p-values.
std::string scan_table(const velmora::scan_result& scan, const velmora::genotype_data& subjects,
                       const std::vector<std::string>& status, double prevalence = 0.0);

