// A haplotype (one bit per locus, the first locus the highest bit in use) as text: digits for the
// data file's trace and the estimates file, allele names for the result texts and the charts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "records/genotype_records.h"

namespace velmora {

// Pattern text of `code` over `n` loci: first locus (highest bit) first, "0" or "1" each.
std::string ck_binary(int n, std::uint32_t code);

// The same with "*" at every locus whose bit is set in `code2` (the mask).
std::string int2binary(int n, std::uint32_t code1, std::uint32_t code2);

// The allele names of `loci` that `haplo` selects, in locus order, "*" where `mask` has a bit;
// kept whole, cp932.
std::string haplotype_text(std::uint32_t haplo, std::span<const locus_data> loci,
                           std::uint32_t mask = 0);

}  // namespace velmora
