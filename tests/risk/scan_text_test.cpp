// The Japanese text of a scan: the columns of the table line up in bytes, a failed row says so,
// and the strongest row's penetrances are worded as in the population text.
#include "risk/scan_text.h"

#include <gtest/gtest.h>

#include <string>

#include "scan_rows.h"
#include "sjis_text.h"

using namespace velmora;

namespace {

TEST(ScanText, TableFailedRowAndStrongestPenetrances) {
  const std::string expected = sjis(
      "座位数　　　　　　 = 2\r\n"
      "個体数　　　　　　 = 10\r\n"
      "\r\n"
      "ハプロタイプ走査の結果（尤度比検定）\r\n"
      "  発症 4 人、非発症 6 人（遺伝子型を指定された検体は含まない）\r\n"
      "  全員に共通の発症確率 = 0.4000（関連なしのモデル）\r\n"
      "  候補ハプロタイプ 3 個（頻度 0.0100 以上）、検定 3 件（補正p値はボンフェローニ法）\r\n"
      "   順位    頻度  遺伝形式       統計量 自由度        p値    補正p値  ハプロタイプ\r\n"
      "      1  0.4000  遺伝子型依存   12.346      2  2.085e-03  6.255e-03  GC\r\n"
      "      2  0.2500  優性            0.500      1  4.795e-01  1.000e+00  AC\r\n"
      "      3  0.3000  劣性         推定できませんでした  AT\r\n"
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

}  // namespace
