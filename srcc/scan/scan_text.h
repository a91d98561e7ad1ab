// The Japanese text of a haplotype scan, in the form of the population text: counts, the tests as
// a ranked table (each target's pattern beside its alleles), and the first row's penetrances as
// the population text words them when its adjusted p is below 0.05; else that no row is.
#pragma once

#include <cstdint>
#include <string>

#include "records/genotype_records.h"
#include "scan/haplotype_scan.h"

namespace velmora {

// cp932 with CR LF line ends. `subjects` are the scanned subjects (their loci name the alleles).
std::string scan_text(const scan_result& scan, const genotype_data& subjects, double min_frequency);

// The inheritance model of `mode` in Japanese (cp932): 優性, 劣性, 遺伝子型依存.
const char* scan_mode_name(std::int32_t mode);

}  // namespace velmora
