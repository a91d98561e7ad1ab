/*
 * Checks the text forms of haplotype bit patterns. ck_binary and int2binary write one character
 * per locus with the first locus as the highest bit, and int2binary shows masked loci as "*".
 * haplotype_text joins each locus's first or second allele name in the same bit order.
 */
#include "input/haplotype_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace velmora;

namespace {

TEST(PatternTexts, DigitsFirstLocusFirstAndMaskedLoci) {
  // 4 in three digits is "100". A count of 0 gives "", and 33 digits of 0xFFFFFFFF begin with a 0
  // above the 32 set bits.
  EXPECT_EQ(ck_binary(3, 4), "100");
  EXPECT_EQ(ck_binary(2, 1), "01");
  EXPECT_EQ(ck_binary(16, 0x8001), "1000000000000001");
  EXPECT_EQ(ck_binary(0, 5), "");
  EXPECT_EQ(int2binary(3, 4, 2), "1*0");
  EXPECT_EQ(int2binary(3, 6, 2), "1*0");  // a masked bit shows "*" whatever its value
  EXPECT_EQ(int2binary(4, 0, 15), "****");
  EXPECT_EQ(int2binary(33, 0xFFFFFFFFu, 0), "0" + std::string(32, '1'));
}

// Loci with only their allele names set, which is all that haplotype_text reads in these checks.
std::vector<locus_data> loci_with_alleles(const std::vector<std::array<std::string, 2>>& names) {
  std::vector<locus_data> loci(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) loci[i].Allele_Name = names[i];
  return loci;
}

TEST(HaplotypeText, AllelesInLocusOrderWithMaskedLoci) {
  const std::vector<locus_data> loci = loci_with_alleles({{"A", "G"}, {"C", "T"}, {"TT", "ATC"}});
  EXPECT_EQ(haplotype_text(0b000, loci), "ACTT");
  EXPECT_EQ(haplotype_text(0b101, loci), "GCATC");
  EXPECT_EQ(haplotype_text(0b011, loci), "ATATC");
  // Target bit 2 set, locus 1 masked, bit 0 clear.
  EXPECT_EQ(haplotype_text(0b100, loci, 0b010), "G*TT");
  EXPECT_EQ(haplotype_text(0b111, loci, 0b111), "***");
}

TEST(HaplotypeText, LongNamesAreKeptWhole) {
  const std::vector<locus_data> loci =
      loci_with_alleles(std::vector<std::array<std::string, 2>>(16, {"ABC", "XYZ"}));
  std::string all_second;
  for (int i = 0; i < 16; ++i) all_second += "XYZ";
  EXPECT_EQ(haplotype_text(0xFFFF, loci), all_second);
  // Sixteen names of 3 bytes make 48; mask 0x0001 puts "*" in place of the last locus, giving 48 -
  // 3 + 1 = 46.
  EXPECT_EQ(haplotype_text(0xFFFF, loci, 0x0001).size(), 46u);
}

}  // namespace
