/*
 * Checks the Japanese text that print_haplotype_frequency, print_penetrances and print_risk append
 * to the string an estimate_set's result points at. Each test builds the two-locus run from
 * two_locus_run, points t.result at a local string, calls one printer and compares the whole text
 * with the expected one, converted with sjis. On a mismatch, EXPECT_SAME_TEXT reports the first
 * difference. The risk tests also check the value print_risk returns and the bounds it writes into
 * subject_risk_ci.
 */
#include "risk/result_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "risk/records_for_texts.h"
#include "sjis_text.h"

using namespace velmora;

namespace {

TEST(HaplotypeFrequencyTable, RowsTotalAndCut) {
  const genotype_data g = loci_with_alleles({{"A", "G"}, {"C", "T"}});
  // Only the first two of the four haplotypes are reported. 0.39997 prints as 0.4000, and the
  // running sum 0.6 + 0.39997 = 0.99997 prints as 1.0000 in both the cumulative column and the
  // total. The ranks 3 and 4 with 0.00003 and 0.0 never appear.
  estimate_set t = two_locus_run({0.6, 0.39997, 0.00003, 0.0}, 2);
  // The text starts non-empty so the expectation shows the printer appends after what is already
  // there instead of replacing it.
  std::string text = "head\r\n";
  t.result = &text;
  EXPECT_EQ(print_haplotype_frequency(t, g), 0);
  const std::string expected = "head\r\n" + sjis(
      "\r\n与えられた集団におけるハプロタイプ頻度の推定結果\r\n"
      "   順位    頻度    積算  ハプロタイプ\r\n"
      "      1  0.6000  0.6000  AC\r\n"
      "      2  0.4000  1.0000  GT\r\n"
      "   合計  1.0000\r\n");
  EXPECT_SAME_TEXT(expected, text);
}

TEST(HaplotypeFrequencyTable, NoReportedHaplotypeGivesZeroTotal) {
  const genotype_data g = loci_with_alleles({{"A", "G"}, {"C", "T"}});
  // With no reported haplotypes only the title, the column header and a total of 0.0000 are
  // written, although every frequency is above zero.
  estimate_set t = two_locus_run({0.00004, 0.00003, 0.00002, 0.00001}, 0);
  std::string text;
  t.result = &text;
  print_haplotype_frequency(t, g);
  EXPECT_SAME_TEXT(sjis("\r\n与えられた集団におけるハプロタイプ頻度の推定結果\r\n"
                        "   順位    頻度    積算  ハプロタイプ\r\n"
                        "   合計  0.0000\r\n"),
                   text);
}

TEST(PenetranceSection, EveryModel) {
  const genotype_data g = loci_with_alleles({{"A", "G"}, {"C", "T"}});
  const std::string title = "\r\n与えられた集団における発症確率\r\n";
  const std::string ci0 = "0.1234 (95%信頼区間 : 0.0512 - 0.2468)\r\n";
  const std::string ci1 = "0.5000 (95%信頼区間 : 0.3000 - 0.7000)\r\n";
  const std::string ci2 = "0.7500 (95%信頼区間 : 0.6000 - 0.8750)\r\n";
  struct row {
    int mode;
    std::string expected;
  };
  // Mode 3 prints three class lines, modes 1 and 2 print two, and modes 0 and 7 print only the
  // title. The full-width spaces in the dominant and recessive lines are part of the expected
  // text.
  const std::vector<row> rows = {
      {3, title + "  遺伝形式：遺伝子型依存\r\n"
                  "  ハプロタイプ G* を持たない場合 = " + ci0 +
              "  ハプロタイプ G* を一つ持つ場合 = " + ci1 +
              "  ハプロタイプ G* を二つ持つ場合 = " + ci2},
      {1, title + "  遺伝形式：優性\r\n"
                  "  ハプロタイプ G* を持たない場合 　　= " + ci0 +
              "  ハプロタイプ G* を一つ以上持つ場合 = " + ci1},
      {2, title + "  遺伝形式：劣性\r\n"
                  "  ハプロタイプ G* を一つ以下持つ場合 = " + ci0 +
              "  ハプロタイプ G* を二つ持つ場合 　　= " + ci1},
      {0, title},
      {7, title},
  };
  for (const row& r : rows) {
    estimate_set t = two_locus_run({0.25, 0.25, 0.25, 0.25}, 4);
    t.mode = r.mode;
    std::string text;
    t.result = &text;
    // The printer returns 0 for every mode listed, including the two that print no model.
    EXPECT_EQ(print_penetrances(t, g), 0);
    EXPECT_SAME_TEXT(sjis(r.expected), text) << "mode " << r.mode;
  }
}

// One print_risk input per case: the diplotypes, each one's penetrance class, its probability for
// the subject, and the order in which breakdown rows are printed.
struct risk_case {
  const char* name;
  std::vector<diplotype> combi;
  std::vector<std::uint8_t> classes;
  std::vector<double> p_subj;
  std::vector<std::uint32_t> order;
  double risk, lower, upper;  // hand sums over the diplotypes at or above 5e-05
  std::string rows;           // breakdown rows, UTF-8
};

TEST(RiskText, SumsAndBreakdown) {
  const genotype_data g = loci_with_alleles({{"A", "G"}, {"C", "T"}});
  // Haplotype indices: 0 AC, 1 GT, 2 AT, 3 GC. Class penetrances 0.1234 / 0.5 / 0.75 with bounds
  // 0.0512-0.2468 / 0.3-0.7 / 0.6-0.875.
  const std::vector<risk_case> cases = {
      {"two diplotypes",
       {{0, 1}, {2, 3}},
       {1, 0},
       {0.7, 0.3},
       {0, 1},
       0.7 * 0.5 + 0.3 * 0.1234,
       0.7 * 0.3 + 0.3 * 0.0512,
       0.7 * 0.7 + 0.3 * 0.2468,
       "    0.5000                0.7000  AC GT\r\n"
       "    0.1234                0.3000  AT GC\r\n"},
      {"exactly the cut counts, just below does not",
       {{0, 0}, {0, 1}, {2, 3}},
       {0, 2, 1},
       {0.9, 5e-05, 4.9999e-05},
       {0, 1, 2},
       0.9 * 0.1234 + 5e-05 * 0.75,
       0.9 * 0.0512 + 5e-05 * 0.6,
       0.9 * 0.2468 + 5e-05 * 0.875,
       "    0.1234                0.9000  AC AC\r\n"
       "    0.7500                0.0001  AC GT\r\n"},
      {"rows follow the order given, sums follow the list",
       {{0, 1}, {2, 3}},
       {2, 1},
       {0.25, 0.75},
       {1, 0},
       0.25 * 0.75 + 0.75 * 0.5,
       0.25 * 0.6 + 0.75 * 0.3,
       0.25 * 0.875 + 0.75 * 0.7,
       "    0.5000                0.7500  AT GC\r\n"
       "    0.7500                0.2500  AC GT\r\n"},
      {"all below the cut", {{0, 1}, {2, 3}}, {1, 0}, {4e-05, 3e-05}, {0, 1}, 0.0, 0.0, 0.0, ""},
  };
  for (const risk_case& c : cases) {
    SCOPED_TRACE(c.name);
    estimate_set t = two_locus_run({0.25, 0.25, 0.25, 0.25}, 4);
    // Both bounds start at 9.0 so the test shows print_risk overwrites them, including the
    // all-below case where they become 0.
    t.subject_risk_ci = {9.0, 9.0};
    std::vector<diploclass> dclass(c.classes.size());
    // Only penetrance_class is set on each diploclass; it selects which of the three penetrances
    // and bounds of two_locus_run a diplotype contributes.
    for (std::size_t k = 0; k < dclass.size(); ++k) dclass[k].penetrance_class = c.classes[k];
    std::string text;
    t.result = &text;
    const double risk = print_risk(t, g, static_cast<int>(c.combi.size()), c.combi, dclass,
                                   c.p_subj, c.order);
    // The 1e-15 tolerance leaves room only for rounding between the printer's sum and the hand
    // sum.
    EXPECT_NEAR(risk, c.risk, 1e-15);
    EXPECT_NEAR(t.subject_risk_ci[0], c.lower, 1e-15);
    EXPECT_NEAR(t.subject_risk_ci[1], c.upper, 1e-15);
    char numbers[64];
    // The head line is formatted here with the same %6.4f pattern as the expected output, so this
    // loop checks the layout. FirstCaseNumbersAsPrinted checks the digits themselves.
    std::snprintf(numbers, sizeof numbers, "%6.4f (95%%信頼区間 : %6.4f - %6.4f)", c.risk, c.lower,
                  c.upper);
    const std::string expected =
        sjis(std::string("遺伝子型が指定された検体の発症確率 = ") + numbers + "\r\n" +
             "\r\n発症確率内訳\r\n  発症確率  ディプロタイプ形頻度  ディプロタイプ形\r\n" + c.rows);
    EXPECT_SAME_TEXT(expected, text);
  }
}

TEST(RiskText, FirstCaseNumbersAsPrinted) {
  // 0.7 x 0.5 + 0.3 x 0.1234 = 0.38702; bounds 0.22536 and 0.56404.
  const genotype_data g = loci_with_alleles({{"A", "G"}, {"C", "T"}});
  estimate_set t = two_locus_run({0.25, 0.25, 0.25, 0.25}, 4);
  const std::vector<diplotype> combi = {{0, 1}, {2, 3}};
  std::vector<diploclass> dclass(2);
  // dclass[1] keeps its default class, and the expected 0.3 x 0.1234 treats that default as class
  // 0.
  dclass[0].penetrance_class = 1;
  const std::vector<double> p = {0.7, 0.3};
  const std::vector<std::uint32_t> order = {0, 1};
  std::string text;
  t.result = &text;
  print_risk(t, g, 2, combi, dclass, p, order);
  // Only the first line, up to and including its CRLF, is compared: 0.38702 -> 0.3870, 0.22536 ->
  // 0.2254, 0.56404 -> 0.5640.
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2),
            sjis("遺伝子型が指定された検体の発症確率 = 0.3870 (95%信頼区間 : 0.2254 - 0.5640)\r\n"));
}

}  // namespace
