// The scan's results table: every column of a row under its header, the third class empty
// outside GENOTYPE, a failed row with its numbers left empty and its reason; with permutations
// their two p-values last, and `*` where a target leaves a locus open.
#include "scan_table.h"

#include <gtest/gtest.h>

#include <string>

#include "scan_rows.h"

using namespace velmora;

namespace {

TEST(ScanTable, ColumnsOfEstimatedAndFailedRows) {
  const std::string expected =
      "rank\thaplotype\talleles\tfrequency\tmodel\tp0\tp0_lower\tp0_upper\tp1\tp1_lower\tp1_upper"
      "\tp2\tp2_lower\tp2_upper\tlog10_likelihood\tstatistic\tdf\tp_value\tadjusted_p\tem_steps"
      "\tstatus\tn0\tn0_affected\tn1\tn1_affected\tn2\tn2_affected\tnull_log10_likelihood\tcase_share\tlog10_p\n"
      "1\t10\tGC\t0.400000\tGENOTYPE\t0.100000\t0.050000\t0.200000\t0.200000\t0.100000\t0.350000"
      "\t0.600000\t0.300000\t0.900000\t-12.345678\t12.345600\t2\t0.002085\t0.006255\t7\tok"
      "\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\t0.000000\t0.4000\t2.680898\n"
      "2\t00\tAC\t0.250000\tDOMINANT\t0.300000\t0.100000\t0.500000\t0.450000\t0.200000\t0.700000"
      "\t\t\t\t-14.500000\t0.500000\t1\t0.4795\t1\t12\tok\t0.0000\t0.0000\t0.0000\t0.0000\t\t"
      "\t0.000000\t0.4000\t0.319211\n"
      "3\t01\tAT\t0.300000\tRECESSIVE\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tfailed: no\t\t\t\t\t\t"
      "\t0.000000\t0.4000\t\n";
  EXPECT_EQ(scan_table(three_row_scan(), two_locus_subjects(), {"ok", "ok", "failed: no"}),
            expected);
}

TEST(ScanTable, PermutationColumnsAndOpenLoci) {
  scan_result scan = three_row_scan();
  scan.permutations = 99;
  scan.rows[0].permutation_p = 0.01;
  scan.rows[0].familywise_p = 0.03;
  scan.rows[1].mask = 0b01;
  const std::string table = scan_table(scan, two_locus_subjects(), {"ok", "ok", "failed: no"});
  const auto line = [&table](int n) {
    std::size_t begin = 0;
    for (int i = 0; i < n; ++i) begin = table.find('\n', begin) + 1;
    return table.substr(begin, table.find('\n', begin) - begin);
  };
  EXPECT_TRUE(line(0).ends_with("\tcase_share\tlog10_p\tp_perm\tp_fwer"));
  EXPECT_TRUE(line(1).ends_with("\t2.680898\t0.01\t0.03"));
  EXPECT_TRUE(line(2).starts_with("2\t0*\tA*\t0.250000\tDOMINANT\t"));
  EXPECT_TRUE(line(2).ends_with("\t0.319211\t1\t1"));
  EXPECT_TRUE(line(3).ends_with("\t0.4000\t\t\t"));  // failed: no p-values
}

}  // namespace
