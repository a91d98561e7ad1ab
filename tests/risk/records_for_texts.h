// Small run records for the tests of what is rendered from them, and the comparison of texts.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "sjis_text.h"

#define EXPECT_SAME_TEXT(expected, actual) \
  EXPECT_EQ(expected, actual) << first_difference(expected, actual)

inline velmora::genotype_data loci_with_alleles(
    const std::vector<std::array<std::string, 2>>& names) {
  velmora::genotype_data g;
  g.allocate(static_cast<std::int32_t>(names.size()), 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    g.Locus_List[i].Allele_Name = names[i];
    g.Locus_List[i].number_of_allele = 2;
  }
  return g;
}

// Two loci A/G and C/T; haplotypes AC, GT, AT, GC with the frequencies given, ranked as listed.
inline velmora::estimate_set two_locus_run(std::array<double, 4> frequency, int reported) {
  velmora::estimate_set t;
  t.haplotype = {0b00, 0b11, 0b01, 0b10};
  t.frequency.assign(frequency.begin(), frequency.end());
  t.order = {0, 1, 2, 3};
  t.number_of_haplotypes = 4;
  t.number_of_reported_haplotypes = reported;
  t.target_haplotype = 0b10;  // G at locus 1, locus 2 masked: "G*" / "1*"
  t.target_mask = 0b01;
  t.penetrance = {0.1234, 0.5, 0.75};
  t.penetrance_ci = {{{0.0512, 0.2468}, {0.3, 0.7}, {0.6, 0.875}}};
  return t;
}

