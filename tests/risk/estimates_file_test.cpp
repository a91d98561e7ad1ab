/*
 * Checks the text that out_file writes from a genotype_data and an estimate_set. The first test
 * compares a whole two-locus dominant file; the second varies the mode code and compares the model
 * line that ends the file.
 */
#include "risk/estimates_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "risk/records_for_texts.h"
#include "sjis_text.h"

using namespace velmora;

namespace {

TEST(EstimatesFile, TwoLociWithCutAndZeroFrequency) {
  const genotype_data g = loci_with_alleles({{"A", "G"}, {"C", "T"}});
  // The expected text has three haplotype lines for four frequencies; at four decimals 0.49997
  // prints as 0.5000 and 0.00003 as 0.0000.
  estimate_set t = two_locus_run({0.5, 0.49997, 0.00003, 0.0}, 2);
  t.mode = mode_dominant;
  const std::string expected = sjis(
      "# 説明文\n"
      "2 2\n"
      "# コメント行\n"
      "         1\tA\tG\n"
      "         2\tC\tT\n"
      "# ハプロタイプ表現\t頻度\n"
      "00\t0.5000\n"
      "11\t0.5000\n"
      "01\t0.0000\n"
      "# 遺伝形式\tハプロタイプ表現\t浸透率0\t浸透率1\t浸透率2\n"
      "DOMINANT\t1*\t0.1234\t0.5000\n");
  EXPECT_SAME_TEXT(expected, out_file(g, t));
}

TEST(EstimatesFile, ModelLineOfEveryMode) {
  const genotype_data g = loci_with_alleles({{"A", "G"}, {"C", "T"}, {"G", "A"}});
  estimate_set t;
  t.haplotype = {0b010};
  t.frequency = {1.0};
  t.order = {0};
  t.number_of_haplotypes = 1;
  t.number_of_reported_haplotypes = 1;
  t.target_haplotype = 0b010;  // first allele, second allele, masked: 01*
  t.target_mask = 0b001;
  t.penetrance = {0.125, 0.25, 0.5};
  // Code 3 writes GENOTYPE with three penetrances, 1 and 2 write DOMINANT and RECESSIVE with two,
  // and 0 writes no model name.
  const std::vector<std::pair<int, std::string>> rows = {
      {3, "GENOTYPE\t01*\t0.1250\t0.2500\t0.5000\n"},
      {1, "DOMINANT\t01*\t0.1250\t0.2500\n"},
      {2, "RECESSIVE\t01*\t0.1250\t0.2500\n"},
      {0, "01*\t0.1250\t0.2500\n"},
  };
  for (const auto& [mode, line] : rows) {
    t.mode = mode;
    const std::string text = out_file(g, t);
    // Three loci and one haplotype give the head "3 1"; 0b010 over three loci prints as 010.
    const std::string expected_head = "3 1\n", haplotype_line = "010\t1.0000\n";
    EXPECT_NE(text.find(expected_head), std::string::npos) << "mode " << mode;
    EXPECT_NE(text.find(haplotype_line), std::string::npos) << "mode " << mode;
    // Searching back from size() - 2 skips the final newline, so last is where the final line
    // starts.
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    EXPECT_EQ(text.substr(last), line) << "mode " << mode;
  }
}

}  // namespace
