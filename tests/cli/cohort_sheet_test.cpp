/*
 * Checks cohort_batch_sheet, which turns a cohort's per-site genotypes into a batch sheet for a
 * data file's loci. Alleles are matched by name, so codes 0 and 2 swap when the locus lists the
 * alleles in the other order. Samples whose alleles do not fit the locus are marked
 * allele_mismatch. A locus with no site is a row fault, or code 3 in every row when the last
 * argument is true.
 */
#include "cohort_sheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using codes = std::vector<std::uint8_t>;

data_file_locus two_alleles(const std::string& name, const std::string& first, const std::string& second) {
  // The leading 2 is the allele count; the one-allele cases below use 1.
  return {name, {2, first, second}};
}

// Three samples with the codes 0, 1 and 2 at one site, and 3 (unknown) at none.
cohort_genotypes one_site(const std::string& first, const std::string& second) {
  cohort_genotypes c;
  c.samples = {"P1", "P2", "P3", "P4"};
  c.sites.push_back({"L", "1", 10, 0, first, second, {0, 1, 2, 3}});
  return c;
}

std::vector<std::string> row_codes(const batch_sheet& sheet) {
  std::vector<std::string> out;
  for (const batch_row& row : sheet.rows) {
    // Writes x for an allele mismatch and ? for any other fault, then each code as a digit.
    std::string text = row.fault == row_fault::none ? "" : row.fault == row_fault::allele_mismatch ? "x" : "?";
    for (std::uint8_t c : row.codes) text += static_cast<char>('0' + c);
    out.push_back(text);
  }
  return out;
}

TEST(CohortBatchSheet, AllelesMatchByNameInEitherOrder) {
  struct match_case {
    const char* what;
    data_file_locus locus;
    std::string site_first, site_second;
    std::vector<std::string> rows;
  };
  // Swapped: the locus lists T first, so the site's code 0 reads as 2 and 2 as 0, while 3 stays 3.
  // With a one-allele locus only the sample without the other allele fits, which is code 0 when
  // the allele comes first and code 2 when it is the second.
  const match_case cases[] = {
      {"same order", two_alleles("L", "C", "T"), "C", "T", {"0", "1", "2", "3"}},
      {"swapped", two_alleles("L", "T", "C"), "C", "T", {"2", "1", "0", "3"}},
      {"other alleles", two_alleles("L", "C", "G"), "C", "T", {"x", "x", "x", "x"}},
      {"one-allele site, its allele first", two_alleles("L", "C", "T"), "C", "", {"0", "1", "2", "3"}},
      {"one-allele site, its allele second", two_alleles("L", "T", "C"), "C", "", {"2", "1", "0", "3"}},
      {"one-allele locus: carriers of the other allele do not fit", {"L", {1, "C", "C"}}, "C", "T",
       {"0", "x", "x", "3"}},
      {"one-allele locus, allele as ALT", {"L", {1, "T", "T"}}, "C", "T", {"x", "x", "0", "3"}},
  };
  for (const match_case& c : cases)
    EXPECT_EQ(row_codes(cohort_batch_sheet(one_site(c.site_first, c.site_second), {c.locus}, false)), c.rows)
        << c.what;
}

TEST(CohortBatchSheet, AbsentLociAreAFaultOrUnknownAndGenotypesAreShared) {
  const cohort_genotypes c = one_site("C", "T");
  const std::vector<data_file_locus> loci = {two_alleles("L", "C", "T"), two_alleles("M", "A", "G")};
  const batch_sheet strict = cohort_batch_sheet(c, loci, false);
  ASSERT_EQ(strict.rows.size(), 4u);
  EXPECT_EQ(strict.rows[0].fault, row_fault::absent_locus);
  EXPECT_EQ(strict.rows[0].fault_detail, "M");
  // Every row carries the fault, so no genotype is collected.
  EXPECT_TRUE(strict.genotypes.empty());
  const batch_sheet lenient = cohort_batch_sheet(c, loci, true);
  // When lenient, the absent locus M gets code 3 and L keeps its code.
  EXPECT_EQ(lenient.rows[1].codes, (codes{1, 3}));
  EXPECT_EQ(lenient.genotypes.size(), 4u);
  EXPECT_EQ(lenient.rows[3].genotype, 3u);
  EXPECT_EQ(lenient.rows[0].sample_id, "P1");
  // Rows made from a cohort have no sheet line, so line is 0.
  EXPECT_EQ(lenient.rows[0].line, 0);
}

}  // namespace
