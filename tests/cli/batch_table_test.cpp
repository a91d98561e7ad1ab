/*
 * Checks batch_table, the tab-separated results of a batch run. It holds the loci in data-file
 * order, then risk, interval, diplotype count, top diplotype, status and case share. Each number
 * appears rounded and also in a _full column. A bad or failed row keeps its ID and status but
 * leaves the numbers empty. A prevalence adds population columns, an allele-table flag adds the
 * top diplotype's name and class, and the last test shows the table does not depend on the thread
 * count.
 */
#include "batch_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/c_format.h"
#include "batch_inputs.h"

using namespace velmora;

namespace {

using namespace batch_inputs;

TEST(BatchTable, ColumnsOfGoodBadAndFailedRows) {
  const data_file d = load(homozygous + "/data.txt");
  const batch_sheet parsed = parse_batch_sheet(
      "sample_id\tSNP2\tSNP1\nx\t0\t0:A/A\nbad\t9\t0\ny\t1\t3\n", d.loci);
  std::vector<batch_estimate> estimates = estimate_genotypes(d.base, parsed.genotypes, 1);
  // Replacing y's estimate with a failure shows that a failed row still prints its codes, 3 and 1
  // in data-file order, but no numbers.
  estimates[1] = batch_estimate{};
  estimates[1].failure = std::make_exception_ptr(std::runtime_error("x"));
  const std::string table =
      batch_table(d.names, parsed, estimates, {"ok", "bad row (line 3)", "failed: x"});
  // The _full columns use %.17g, enough digits to read each double back exactly, so the top
  // probability 1.0 prints as 1.
  const std::string expected =
      "sample_id\tSNP1\tSNP2\trisk\trisk_full\tlower\tlower_full\tupper\tupper_full\tdiplotypes"
      "\ttop_diplotype_1\ttop_diplotype_2\ttop_probability\ttop_probability_full\tstatus\tcase_share\n" +
      c_format("x\t0\t0\t0.1818\t%.17g\t0.0328\t%.17g\t0.4630\t%.17g\t1\tAC\tAC\t1.0000\t1\tok\t0.3333\n",
               estimates[0].risk, estimates[0].lower, estimates[0].upper) +
      "bad\t\t\t\t\t\t\t\t\t\t\t\t\t\tbad row (line 3)\t\n"
      "y\t3\t1\t\t\t\t\t\t\t\t\t\t\t\tfailed: x\t\n";
  EXPECT_EQ(table, expected);
  // With a prevalence the population values follow; a not estimable row has no risk in either.
  estimates[0].basis.weakest = 0;
  estimates[0].basis.classes[0].subjects = 0.0;
  // The prevalence is printed as given, while row x's risk and population cells stay empty.
  const std::string withheld = batch_table(d.names, parsed, estimates, {"not estimable: z", "b", "f"}, 0.1);
  EXPECT_NE(withheld.find("\tstatus\tcase_share\tprevalence\tpopulation_risk\tpopulation_risk_full"
                          "\tpopulation_lower\tpopulation_lower_full\tpopulation_upper\tpopulation_upper_full\n"),
            std::string::npos);
  EXPECT_NE(withheld.find("\nx\t0\t0\t\t\t\t\t\t\t1\tAC\tAC\t1.0000\t1\tnot estimable: z\t0.3333\t0.1\t\t\t\t\t\t\n"),
            std::string::npos)
      << withheld;
  // With an allele table the top diplotype's names and class close the rows, empty where no estimate.
  estimates[0].top_name = "X*1/*2";
  estimates[0].top_class = "\x92\x86\x8a\xd4\x8c\x5e";
  // The trailing true asks for the name and class columns. The bad row, with status b, has no
  // estimate and gets empty cells.
  const std::string named = batch_table(d.names, parsed, estimates, {"ok", "b", "f"}, 0.0, true);
  EXPECT_NE(named.find("\tstatus\tcase_share\tdiplotype_name\tphenotype_class\n"), std::string::npos) << named;
  EXPECT_NE(named.find("\tok\t0.3333\tX*1/*2\t中間型\n"), std::string::npos) << named;
  EXPECT_NE(named.find("\tb\t\t\t\n"), std::string::npos) << named;
}

TEST(EstimateGenotypes, OutputDoesNotDependOnTheNumberOfThreads) {
  const data_file d = load(nat2);
  std::string sheet = nat2_header;
  for (int s = 0; s < 40; ++s) {
    std::vector<int> codes(7);
    // A fixed formula spreads codes 0 to 3 over 40 samples, with repeats, so that some rows share
    // a genotype.
    for (int k = 0; k < 7; ++k) codes[static_cast<std::size_t>(k)] = (s * (k + 3) / 5 + k) % 4;
    sheet += nat2_row(c_format("S%02d", s), codes);
  }
  const batch_sheet parsed = parse_batch_sheet(sheet, d.loci);
  ASSERT_GT(parsed.genotypes.size(), 10u);
  const std::vector<std::string> status(parsed.rows.size(), "ok");
  const std::string one =
      batch_table(d.names, parsed, estimate_genotypes(d.base, parsed.genotypes, 1), status);
  // One, two and five threads must yield the same table, byte for byte.
  for (const unsigned jobs : {2u, 5u}) {
    const std::vector<batch_estimate> many = estimate_genotypes(d.base, parsed.genotypes, jobs);
    EXPECT_EQ(batch_table(d.names, parsed, many, status), one) << jobs << " threads";
  }
}

}  // namespace
