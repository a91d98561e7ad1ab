/*
 * Checks estimate_genotypes against the single calculation. Each genotype of a batch must give the
 * same risk text as run_risk_calculation, with bit-identical risk, interval and diplotype count.
 * Its top diplotype must match the first breakdown row of that text. Further tests show three
 * things: the data file is read before any genotype is estimated, the output matches a
 * hand-checked risk file, and a failure stays with its own genotype while no estimates or trace
 * file is written.
 */
#include "batch/risk_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/c_format.h"
#include "batch_inputs.h"
#include "input/genotype_file.h"
#include "reader_test_files.h"
#include "risk/risk_calculation.h"

using namespace velmora;

namespace {

using namespace batch_inputs;

// The first breakdown row of a risk text: "%10.4f            %10.4f  first second".
struct breakdown_row {
  std::string probability, first, second;
};
// The offsets follow the layout above: 10 digits and 12 blanks put the second number at offset 22,
// and 22 + 10 + 2 blanks put the first name at 34. The first name ends at the next blank and the
// second name is the rest of the row, found after skipping four CRLF-ended lines.
breakdown_row first_breakdown_row(const std::string& risk_text) {
  std::size_t start = 0;
  for (int line = 0; line < 4; ++line) start = risk_text.find("\r\n", start) + 2;
  const std::string row = risk_text.substr(start, risk_text.find("\r\n", start) - start);
  const std::size_t blank = row.find(' ', 34);
  return {row.substr(22, 10), row.substr(34, blank - 34), row.substr(blank + 1)};
}

TEST(EstimateGenotypes, EachEqualsItsOwnCalculation) {
  const data_file d = load(nat2);
  // Seven codes per genotype, one for each locus of the nat2 data file.
  const std::vector<std::vector<std::uint8_t>> genotypes = {
      bytes_of({0, 0, 0, 0, 0, 0, 0}), bytes_of({1, 1, 0, 0, 0, 0, 0}),
      bytes_of({0, 0, 2, 0, 0, 1, 0}), bytes_of({1, 1, 1, 1, 1, 1, 1}),
      bytes_of({3, 0, 1, 0, 3, 0, 0}), bytes_of({3, 3, 3, 3, 3, 3, 3}),
  };
  // Run on three threads, yet estimates[g] must still belong to genotypes[g].
  const std::vector<batch_estimate> estimates = estimate_genotypes(d.base, genotypes, 3);
  ASSERT_EQ(estimates.size(), genotypes.size());
  for (std::size_t g = 0; g < genotypes.size(); ++g) {
    SCOPED_TRACE(g);
    risk_request single;
    single.data_file = nat2;
    single.genotype = genotypes[g];
    const risk_outcome outcome = run_risk_calculation(single);
    const batch_estimate& e = estimates[g];
    ASSERT_FALSE(e.failure);
    EXPECT_EQ(e.risk_text, outcome.risk_text);
    // Bit for bit: the same calculation, not a close one.
    EXPECT_EQ(e.risk, outcome.report.keyin.risk);
    EXPECT_EQ(e.lower, outcome.report.keyin.interval[0]);
    EXPECT_EQ(e.upper, outcome.report.keyin.interval[1]);
    EXPECT_EQ(e.diplotypes, outcome.record.geno_info[0].number_of_combi);
    ASSERT_TRUE(e.has_top);
    const breakdown_row row = first_breakdown_row(outcome.risk_text);
    EXPECT_EQ(e.top_first, row.first);
    EXPECT_EQ(e.top_second, row.second);
    // Compared as printed, because the breakdown row holds the probability only to four decimals.
    EXPECT_EQ(c_format("%10.4f", e.top_probability), row.probability);
  }
  // The first genotype resolves to one diplotype with probability exactly 1, and the second to two
  // diplotypes.
  EXPECT_EQ(estimates[0].diplotypes, 1);
  EXPECT_EQ(estimates[0].top_probability, 1.0);
  EXPECT_EQ(estimates[1].diplotypes, 2);
}

// The data file is read once for all genotypes: one that is gone after the first calculation
// still serves the rest, with the results of the file as it was.
TEST(EstimateGenotypes, ReadsTheDataFileOnce) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "batch_reads_once";
  std::filesystem::create_directories(dir);
  const std::filesystem::path copy = dir / "nat2_adr.txt";
  // A copy is used so that deleting it leaves the example file in place.
  std::filesystem::copy_file(nat2, copy, std::filesystem::copy_options::overwrite_existing);
  data_file d = load(copy.string());
  const std::vector<std::vector<std::uint8_t>> genotypes = {bytes_of({0, 0, 0, 0, 0, 0, 0}),
                                                             bytes_of({1, 1, 0, 0, 0, 0, 0})};
  const std::vector<batch_estimate> estimates = estimate_genotypes(
      d.base, genotypes, 1, [&](std::size_t, std::size_t) { std::filesystem::remove(copy); });
  ASSERT_FALSE(std::filesystem::exists(copy));
  risk_request single;
  single.data_file = nat2;
  single.genotype = genotypes[1];
  ASSERT_FALSE(estimates[1].failure);
  // Compared with a calculation on the example file, whose content the copy shared.
  EXPECT_EQ(estimates[1].risk_text, run_risk_calculation(single).risk_text);
}

TEST(EstimateGenotypes, RiskTextMatchesTheHandCheckedFile) {
  data_file d = load(homozygous + "/data.txt");
  const std::vector<batch_estimate> estimates =
      estimate_genotypes(d.base, {bytes_of({0, 0}), bytes_of({2, 2})}, 2);
  // The whole risk text, line ends included, must match the hand-checked file byte for byte.
  EXPECT_EQ(estimates[0].risk_text, read_bytes(homozygous + "/risk.txt"));
  EXPECT_EQ(c_format("%.4f %.4f %.4f", estimates[0].risk, estimates[0].lower, estimates[0].upper),
            "0.1818 0.0328 0.4630");
  EXPECT_EQ(estimates[0].top_first, "AC");
  EXPECT_EQ(estimates[0].top_second, "AC");
}

TEST(EstimateGenotypes, FailuresAreKeptPerGenotypeAndNoEstimatesFileIsWritten) {
  scratch_folder folder;
  // A data file on which each estimation throws estimation_error.
  data_file d = load(std::string(VELMORA_TEST_DATA) + "/cli_run_unknown_mode/data.txt");
  // The estimates file and trace folder are set so that their absence afterwards shows the batch
  // writes neither, whether the estimation fails or succeeds.
  d.base.estimates_file = folder.path("estimates.txt");
  d.base.trace_dir = folder.path("");
  const std::vector<batch_estimate> estimates =
      estimate_genotypes(d.base, {bytes_of({0, 0}), bytes_of({1, 1})}, 2);
  for (const batch_estimate& e : estimates) {
    ASSERT_TRUE(e.failure);
    EXPECT_THROW(std::rethrow_exception(e.failure), estimation_error);
  }

  data_file good = load(nat2);
  good.base.estimates_file = folder.path("estimates.txt");
  good.base.trace_dir = folder.path("");
  EXPECT_FALSE(estimate_genotypes(good.base, {bytes_of({0, 0, 0, 0, 0, 0, 0})}, 1)[0].failure);
  EXPECT_FALSE(std::filesystem::exists(folder.path("estimates.txt")));
  EXPECT_FALSE(std::filesystem::exists(folder.path(set_dat_trace_name)));
}

}  // namespace
