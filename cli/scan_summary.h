// What a scan tells on standard error: its refusal of a data file without affected or unaffected
// subjects, and its closing lines.
#pragma once

#include <cstddef>
#include <string>

#include "scan/haplotype_scan.h"

std::string describe_no_contrast(const std::string& data_file,
                                 const velmora::no_phenotype_contrast& e);
// What was tested and the strongest row (its haplotype as bit pattern and alleles, UTF-8, and
// its model word) and whether it is associated at 0.05 by its adjusted p, or that no haplotype
// was frequent enough.
std::string scan_summary(const velmora::scan_result& scan, double min_frequency,
                         const std::string& pattern, const std::string& alleles,
                         const std::string& model, std::size_t failed);
