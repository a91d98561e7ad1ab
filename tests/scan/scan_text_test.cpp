// The Japanese text of a scan: the columns of the table line up in bytes, a failed row says so,
// each target shows its pattern beside its alleles, and the first row's penetrances are worded as
// in the population text only when its adjusted p is below 0.05.
#include "scan/scan_text.h"

#include <gtest/gtest.h>

#include <string>

#include "scan_rows.h"
#include "sjis_text.h"

using namespace velmora;

namespace {

// The lines before the candidates, the same in both texts below.
const std::string counts_lines =
    "座位数　　　　　　 = 2\r\n"
    "個体数　　　　　　 = 10\r\n"
    "\r\n"
    "ハプロタイプ走査の結果（尤度比検定）\r\n"
    "  発症 4 人、非発症 6 人\r\n"
    "  全員に共通の発症確率 = 0.4000（関連なしのモデル）\r\n";

TEST(ScanText, TableFailedRowAndStrongestPenetrances) {
  const std::string expected = sjis(
      counts_lines +
      "  候補ハプロタイプ 3 個（頻度 0.0100 以上）、検定 3 件（補正p値はボンフェローニ法）\r\n"
      "   順位    頻度  遺伝形式       統計量 自由度        p値    補正p値  ハプロタイプ\r\n"
      "      1  0.4000  遺伝子型依存   12.346      2  2.085e-03  6.255e-03  10  GC\r\n"
      "      2  0.2500  優性            0.500      1  4.795e-01  1.000e+00  00  AC\r\n"
      "      3  0.3000  劣性         推定できませんでした  01  AT\r\n"
      "\r\n"
      "最も関連の強いハプロタイプ（順位 1）\r\n"
      "\r\n"
      "与えられた集団における発症確率\r\n"
      "  遺伝形式：遺伝子型依存\r\n"
      "  ハプロタイプ GC を持たない場合 = 0.1000 (95%信頼区間 : 0.0500 - 0.2000)\r\n"
      "  ハプロタイプ GC を一つ持つ場合 = 0.2000 (95%信頼区間 : 0.1000 - 0.3500)\r\n"
      "  ハプロタイプ GC を二つ持つ場合 = 0.6000 (95%信頼区間 : 0.3000 - 0.9000)\r\n");
  const std::string actual = scan_text(three_row_scan(), two_locus_subjects(), 0.01);
  EXPECT_EQ(expected, actual) << first_difference(expected, actual);
}

// Permuted: the adjusted p is the family-wise one, and at 0.12 no row is called associated. A
// target with a locus left open shows `*` in its pattern and alleles.
TEST(ScanText, PermutedScanWithoutAssociationAndAnOpenLocus) {
  velmora::scan_result scan = three_row_scan();
  scan.permutations = 99;
  scan.rows[0].familywise_p = 0.12;
  scan.rows[1].familywise_p = 0.9;
  scan.rows[1].mask = 0b01;
  const std::string expected = sjis(
      counts_lines +
      "  候補ハプロタイプ 3 個（頻度 0.0100 以上）、検定 3 件（補正p値は表現型の並べ替え 99 回による最大統計量法）\r\n"
      "   順位    頻度  遺伝形式       統計量 自由度        p値    補正p値  ハプロタイプ\r\n"
      "      1  0.4000  遺伝子型依存   12.346      2  2.085e-03  1.200e-01  10  GC\r\n"
      "      2  0.2500  優性            0.500      1  4.795e-01  9.000e-01  0*  A*\r\n"
      "      3  0.3000  劣性         推定できませんでした  01  AT\r\n"
      "\r\n"
      "有意水準 0.05 で関連するハプロタイプはありません（順位 1 の補正p値 = 1.200e-01）\r\n");
  const std::string actual = scan_text(scan, two_locus_subjects(), 0.01);
  EXPECT_EQ(expected, actual) << first_difference(expected, actual);
}

}  // namespace
