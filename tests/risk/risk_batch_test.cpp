/*
 * Tests the batch risk path. A data file supplies locus names and allowed genotype choices. A
 * tab-separated sheet of sample IDs and codes is parsed into rows and distinct genotypes. Each
 * distinct genotype is estimated on worker threads, then the results are rendered as one table and
 * as per-sample file names. load collects what parse_batch_sheet needs, the names and choices,
 * plus the base risk_request that estimate_genotypes copies for each genotype. batch_table then
 * joins the rows, the estimates indexed by each row's genotype, and one status string per row. The
 * expected results come from run_risk_calculation, from checked files, or from hand-written
 * tables.
 */
#include "risk/risk_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/c_format.h"
#include "input/genotype_choices.h"
#include "input/genotype_file.h"
#include "reader_test_files.h"
#include "risk/risk_calculation.h"
#include "sjis_text.h"

namespace {

// The folders come from the VELMORA_EXAMPLES and VELMORA_TEST_DATA macros, so the tests run
// against the example and test data files of the build.
const std::string nat2 = std::string(VELMORA_EXAMPLES) + "/nat2_adr.txt";
const std::string saa = std::string(VELMORA_EXAMPLES) + "/saa_amyloid.txt";
const std::string homozygous = std::string(VELMORA_TEST_DATA) + "/risk_homozygous";

struct data_file {
  std::vector<std::string> names;
  std::vector<std::string> choices;
  risk_request base;
};

// read_dat fills expected_loci and expected_subjects on the base request and returns the genotype
// choices. The names are read separately, in the file's locus order.
data_file load(const std::string& path) {
  data_file d;
  d.base.data_file = path;
  d.choices = read_dat(path, d.base.expected_loci, d.base.expected_subjects);
  d.names = read_locus_names(path);
  return d;
}

const std::string nat2_header =
    "sample_id\trs1801279\trs1041983\trs1801280\trs1799929\trs1799930\trs1208\trs1799931\n";

// Writes each code as a tab-prefixed decimal, matching nat2_header's seven locus columns.
std::string nat2_row(const std::string& id, const std::vector<int>& codes) {
  std::string line = id;
  for (const int c : codes) line += c_format("\t%d", c);
  return line + "\n";
}

// Narrows each code to a byte, the form in which parsed rows and genotypes hold their codes.
std::vector<std::uint8_t> bytes_of(const std::vector<int>& codes) {
  return std::vector<std::uint8_t>(codes.begin(), codes.end());
}

TEST(ReadLocusNames, FieldOneOfEachLocusLineInFileOrder) {
  EXPECT_EQ(read_locus_names(nat2),
            (std::vector<std::string>{"rs1801279", "rs1041983", "rs1801280", "rs1799929",
                                      "rs1799930", "rs1208", "rs1799931"}));
  // A missing file raises input_error instead of returning an empty list.
  EXPECT_THROW(read_locus_names("no/such/file.txt"), input_error);
}

// The sheet's header order differs from the data file's, but codes come back in the data file's
// locus order. For the first row, the header order rs1208=1, rs1799931=0, rs1801279=2,
// rs1041983=3, rs1801280=0, rs1799929=1, rs1799930=0 becomes 2,3,0,1,0,1,0. Cells may be a bare
// code or a code followed by its alleles or its text.
TEST(BatchSheet, Utf8AndCp932SheetsReadAlikeWithColumnsInAnyOrder) {
  const data_file d = load(nat2);
  // Columns shuffled; Japanese sample IDs and the unknown choice in Japanese.
  const std::string utf8 =
      "sample_id\trs1208\trs1799931\trs1801279\trs1041983\trs1801280\trs1799929\trs1799930\r\n"
      "患者一\t1:A/G\t0\t2:A/A\t3:不明\t0:T/T\t1\t0\r\n"
      "患者二\t0\t0\t0\t0\t0\t0\t0\r\n"
      "\r\n"
      "  患者三 \t 0 \t0\t0\t0\t0\t0\t0";  // blanks around cells, no final line feed
  const batch_sheet from_utf8 = parse_batch_sheet(utf8, d.names, d.choices);
  const batch_sheet from_bom = parse_batch_sheet("\xEF\xBB\xBF" + utf8, d.names, d.choices);
  const batch_sheet from_cp932 = parse_batch_sheet(sjis(utf8), d.names, d.choices);

  ASSERT_EQ(from_utf8.rows.size(), 3u);
  EXPECT_EQ(from_utf8.rows[0].sample_id, "患者一");
  EXPECT_EQ(from_utf8.rows[0].codes, bytes_of({2, 3, 0, 1, 0, 1, 0}));
  EXPECT_EQ(from_utf8.rows[2].sample_id, "患者三");
  EXPECT_EQ(from_utf8.rows[2].line, 5);
  for (const batch_sheet* other : {&from_bom, &from_cp932}) {
    ASSERT_EQ(other->rows.size(), from_utf8.rows.size());
    for (std::size_t r = 0; r < other->rows.size(); ++r) {
      EXPECT_EQ(other->rows[r].sample_id, from_utf8.rows[r].sample_id) << "row " << r;
      EXPECT_EQ(other->rows[r].codes, from_utf8.rows[r].codes) << "row " << r;
      EXPECT_EQ(other->rows[r].fault, row_fault::none) << "row " << r;
    }
  }
}

// Header problems throw sheet_error instead of producing rows. A sheet of blank lines counts as
// empty, and a trailing empty column name is an unknown column.
TEST(BatchSheet, HeaderFaultsStopTheSheet) {
  const data_file d = load(nat2);
  const std::string loci = "rs1801279\trs1041983\trs1801280\trs1799929\trs1799930\trs1208";
  struct header_case {
    std::string sheet;
    sheet_fault fault;
    std::string detail;
  };
  const header_case cases[] = {
      {"", sheet_fault::empty, ""},
      {"\n\r\n", sheet_fault::empty, ""},
      {"id\t" + loci + "\trs1799931\n", sheet_fault::first_column, "id"},
      {"sample_id\t" + loci + "\trs1799931\trs9\n", sheet_fault::unknown_column, "rs9"},
      {"sample_id\t" + loci + "\trs1208\trs1799931\n", sheet_fault::duplicate_column, "rs1208"},
      {"sample_id\t" + loci + "\n", sheet_fault::missing_column, "rs1799931"},
      {"sample_id\t" + loci + "\trs1799931\t\n", sheet_fault::unknown_column, ""},
  };
  for (const header_case& c : cases) {
    try {
      parse_batch_sheet(c.sheet, d.names, d.choices);
      ADD_FAILURE() << "no error for: " << c.sheet;
    } catch (const sheet_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.sheet;
      // An empty detail in a case means the detail is not checked.
      if (!c.detail.empty()) {
        EXPECT_EQ(e.detail(), c.detail) << c.sheet;
      }
    }
  }
}

TEST(BatchSheet, LociOfTheSameNameCannotBeTold) {
  const data_file d = load(nat2);
  std::vector<std::string> names = d.names;
  // The header is valid, but two loci now share one name. Columns cannot be mapped to them, so
  // duplicate_locus is raised with that name.
  names[6] = names[0];
  try {
    parse_batch_sheet(nat2_header, names, d.choices);
    ADD_FAILURE() << "no error";
  } catch (const sheet_error& e) {
    EXPECT_EQ(e.fault(), sheet_fault::duplicate_locus);
    EXPECT_EQ(e.detail(), "rs1801279");
  }
}

TEST(BatchSheet, BadRowsAreMarkedAndTheRestIsRead) {
  const data_file d = load(nat2);
  struct row_case {
    std::string line;
    row_fault fault;
  };
  const row_case cases[] = {
      {"ok1\t0\t0\t0\t0\t0\t0\t0", row_fault::none},
      {"short\t0\t0\t0", row_fault::column_count},
      {"long\t0\t0\t0\t0\t0\t0\t0\t0", row_fault::column_count},
      {"\t0\t0\t0\t0\t0\t0\t0", row_fault::empty_sample_id},
      {"  \t0\t0\t0\t0\t0\t0\t0", row_fault::empty_sample_id},
      {"seven\t7\t0\t0\t0\t0\t0\t0", row_fault::bad_code},
      {"twelve\t12\t0\t0\t0\t0\t0\t0", row_fault::bad_code},
      {"letter\tx\t0\t0\t0\t0\t0\t0", row_fault::bad_code},
      {"empty\t\t0\t0\t0\t0\t0\t0", row_fault::bad_code},
      {"minus\t-1\t0\t0\t0\t0\t0\t0", row_fault::bad_code},
      {"wrong_alleles\t1:G/C\t0\t0\t0\t0\t0\t0", row_fault::unknown_choice},
      {"code_text_mismatch\t2:G/A\t0\t0\t0\t0\t0\t0", row_fault::unknown_choice},
      {"colon_only\t1:\t0\t0\t0\t0\t0\t0", row_fault::unknown_choice},
      {"ok2\t1:G/A\t0\t0\t0\t0\t0\t3", row_fault::none},
  };
  std::string sheet = nat2_header;
  for (const row_case& c : cases) sheet += c.line + "\n";
  const batch_sheet parsed = parse_batch_sheet(sheet, d.names, d.choices);
  ASSERT_EQ(parsed.rows.size(), std::size(cases));
  for (std::size_t r = 0; r < parsed.rows.size(); ++r) {
    EXPECT_EQ(parsed.rows[r].fault, cases[r].fault) << cases[r].line;
    EXPECT_EQ(parsed.rows[r].line, static_cast<int>(r) + 2) << cases[r].line;
    EXPECT_EQ(parsed.rows[r].codes.empty(), cases[r].fault != row_fault::none) << cases[r].line;
  }
  // The detail names the locus of the first column and quotes the cell as written.
  EXPECT_EQ(parsed.rows[5].fault_detail, "rs1801279 \"7\"");
  // Of the good rows, ok1 and ok2 differ, so two distinct genotypes are kept.
  EXPECT_EQ(parsed.genotypes.size(), 2u);
}

// For the single-allele locus, 0 and 0:G/G are accepted while 1 and 3 are rejected as unknown
// choices.
TEST(BatchSheet, OneAlleleLocusTakesOnlyItsOneChoice) {
  const data_file d = load(saa);  // rs2229338 has the one allele G
  const std::string head = "sample_id\trs12218\trs1136743\trs1136747\trs2229338\n";
  const batch_sheet parsed = parse_batch_sheet(
      head + "a\t0\t0\t0\t0:G/G\nb\t0\t0\t0\t1\nc\t0\t0\t0\t3\nd\t0\t0\t0\t0\n", d.names, d.choices);
  ASSERT_EQ(parsed.rows.size(), 4u);
  EXPECT_EQ(parsed.rows[0].fault, row_fault::none);
  EXPECT_EQ(parsed.rows[1].fault, row_fault::unknown_choice);
  EXPECT_EQ(parsed.rows[2].fault, row_fault::unknown_choice);
  EXPECT_EQ(parsed.rows[3].fault, row_fault::none);
}

// Distinct genotypes are numbered in order of first appearance: a→0, b→1, c→0, d→2, e→1. Row d
// differs from a at the second locus.
TEST(BatchSheet, EqualGenotypesShareOneEstimation) {
  const data_file d = load(nat2);
  const std::string sheet = nat2_header + nat2_row("a", {0, 0, 0, 0, 0, 0, 0}) +
                            nat2_row("b", {1, 1, 0, 0, 0, 0, 0}) +
                            nat2_row("c", {0, 0, 0, 0, 0, 0, 0}) + "d\t0\t1:C/T\t0\t0\t0\t0\t0\n" +
                            nat2_row("e", {1, 1, 0, 0, 0, 0, 0});
  const batch_sheet parsed = parse_batch_sheet(sheet, d.names, d.choices);
  ASSERT_EQ(parsed.genotypes.size(), 3u);
  EXPECT_EQ(parsed.genotypes[1], bytes_of({1, 1, 0, 0, 0, 0, 0}));
  const std::size_t expected_index[] = {0, 1, 0, 2, 1};
  for (std::size_t r = 0; r < 5; ++r) EXPECT_EQ(parsed.rows[r].genotype, expected_index[r]) << r;

  std::size_t calls = 0, last_done = 0;
  const std::vector<batch_estimate> estimates =
      estimate_genotypes(d.base, parsed.genotypes, 2, [&](std::size_t done, std::size_t total) {
        ++calls;
        EXPECT_EQ(done, last_done + 1);
        EXPECT_EQ(total, 3u);
        last_done = done;
      });
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(estimates.size(), 3u);
}

// The first breakdown row of a risk text: "%10.4f            %10.4f  first second".
struct breakdown_row {
  std::string probability, first, second;
};
// Skips four CRLFs (the risk line, the blank line, the breakdown title and the column header) to
// reach the first breakdown row. The diplotype frequency's %10.4f field occupies columns 22 to 31,
// and the first haplotype name starts at 34. The space searched for from 34 divides the two names.
breakdown_row first_breakdown_row(const std::string& risk_text) {
  std::size_t start = 0;
  for (int line = 0; line < 4; ++line) start = risk_text.find("\r\n", start) + 2;
  const std::string row = risk_text.substr(start, risk_text.find("\r\n", start) - start);
  const std::size_t blank = row.find(' ', 34);
  return {row.substr(22, 10), row.substr(34, blank - 34), row.substr(blank + 1)};
}

// Mixes codes 0 to 3, including an all-3 genotype. Each batch estimate must equal a separate
// run_risk_calculation of the same genotype exactly, down to the text and the %10.4f top
// probability.
TEST(EstimateGenotypes, EachEqualsItsOwnCalculation) {
  const data_file d = load(nat2);
  const std::vector<std::vector<std::uint8_t>> genotypes = {
      bytes_of({0, 0, 0, 0, 0, 0, 0}), bytes_of({1, 1, 0, 0, 0, 0, 0}),
      bytes_of({0, 0, 2, 0, 0, 1, 0}), bytes_of({1, 1, 1, 1, 1, 1, 1}),
      bytes_of({3, 0, 1, 0, 3, 0, 0}), bytes_of({3, 3, 3, 3, 3, 3, 3}),
  };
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
    EXPECT_EQ(e.risk, outcome.record.subject_risk);
    EXPECT_EQ(e.lower, outcome.record.subject_risk_ci[0]);
    EXPECT_EQ(e.upper, outcome.record.subject_risk_ci[1]);
    EXPECT_EQ(e.diplotypes, outcome.record.geno_info[0].number_of_combi);
    ASSERT_TRUE(e.has_top);
    const breakdown_row row = first_breakdown_row(outcome.risk_text);
    EXPECT_EQ(e.top_first, row.first);
    EXPECT_EQ(e.top_second, row.second);
    EXPECT_EQ(c_format("%10.4f", e.top_probability), row.probability);
  }
  // The all-zero genotype resolves to a single diplotype with probability 1, while {1,1,0,...}
  // leaves two.
  EXPECT_EQ(estimates[0].diplotypes, 1);
  EXPECT_EQ(estimates[0].top_probability, 1.0);
  EXPECT_EQ(estimates[1].diplotypes, 2);
}

TEST(EstimateGenotypes, RiskTextMatchesTheHandCheckedFile) {
  data_file d = load(homozygous + "/data.txt");
  const std::vector<batch_estimate> estimates =
      estimate_genotypes(d.base, {bytes_of({0, 0}), bytes_of({2, 2})}, 2);
  // The risk text must equal the checked file byte for byte.
  EXPECT_EQ(estimates[0].risk_text, read_bytes(homozygous + "/risk.txt"));
  EXPECT_EQ(c_format("%.4f %.4f %.4f", estimates[0].risk, estimates[0].lower, estimates[0].upper),
            "0.1818 0.0328 0.4630");
  EXPECT_EQ(estimates[0].top_first, "AC");
  EXPECT_EQ(estimates[0].top_second, "AC");
}

TEST(EstimateGenotypes, OutputDoesNotDependOnTheNumberOfThreads) {
  const data_file d = load(nat2);
  std::string sheet = nat2_header;
  for (int s = 0; s < 40; ++s) {
    std::vector<int> codes(7);
    // (s*(k+3)/5 + k) % 4 keeps every code in 0 to 3; for example, s=5, k=0 gives 15/5 % 4 = 3.
    // Some rows repeat, so fewer than 40 distinct genotypes are estimated.
    for (int k = 0; k < 7; ++k) codes[static_cast<std::size_t>(k)] = (s * (k + 3) / 5 + k) % 4;
    sheet += nat2_row(c_format("S%02d", s), codes);
  }
  const batch_sheet parsed = parse_batch_sheet(sheet, d.names, d.choices);
  ASSERT_GT(parsed.genotypes.size(), 10u);
  const std::vector<std::string> status(parsed.rows.size(), "ok");
  const std::string one =
      batch_table(d.names, parsed, estimate_genotypes(d.base, parsed.genotypes, 1), status);
  for (const unsigned jobs : {2u, 5u}) {
    const std::vector<batch_estimate> many = estimate_genotypes(d.base, parsed.genotypes, jobs);
    EXPECT_EQ(batch_table(d.names, parsed, many, status), one) << jobs << " threads";
  }
}

// With a data file that cannot be estimated, estimate_genotypes still returns one entry per
// genotype, each holding an estimation_error in failure instead of throwing.
TEST(EstimateGenotypes, FailuresAreKeptPerGenotypeAndNoEstimatesFileIsWritten) {
  scratch_folder folder;
  data_file d = load(std::string(VELMORA_TEST_DATA) + "/cli_run_unknown_mode/data.txt");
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
  // Although the base request names an estimates file and a trace folder, neither a failing nor a
  // successful batch run writes them.
  EXPECT_FALSE(std::filesystem::exists(folder.path("estimates.txt")));
  EXPECT_FALSE(std::filesystem::exists(folder.path(set_dat_trace_name)));
}

TEST(BatchTable, ColumnsOfGoodBadAndFailedRows) {
  const data_file d = load(homozygous + "/data.txt");
  // The header lists SNP2 first. The table's code columns follow the data file's order SNP1, SNP2,
  // so row y prints "3\t1".
  const batch_sheet parsed = parse_batch_sheet(
      "sample_id\tSNP2\tSNP1\nx\t0\t0:A/A\nbad\t9\t0\ny\t1\t3\n", d.names, d.choices);
  std::vector<batch_estimate> estimates = estimate_genotypes(d.base, parsed.genotypes, 1);
  // Replacing y's estimate with a fresh failed one makes y's row a failed row with no values.
  estimates[1] = batch_estimate{};
  estimates[1].failure = std::make_exception_ptr(std::runtime_error("x"));
  const std::string table =
      batch_table(d.names, parsed, estimates, {"ok", "bad row (line 3)", "failed: x"});
  // Short columns use %.4f and full columns %.17g, so a top probability of 1.0 prints as 1. A bad
  // row leaves even its code cells empty, while a failed row keeps its codes.
  const std::string expected =
      "sample_id\tSNP1\tSNP2\trisk\trisk_full\tlower\tlower_full\tupper\tupper_full\tdiplotypes"
      "\ttop_diplotype_1\ttop_diplotype_2\ttop_probability\ttop_probability_full\tstatus\n" +
      c_format("x\t0\t0\t0.1818\t%.17g\t0.0328\t%.17g\t0.4630\t%.17g\t1\tAC\tAC\t1.0000\t1\tok\n",
               estimates[0].risk, estimates[0].lower, estimates[0].upper) +
      "bad\t\t\t\t\t\t\t\t\t\t\t\t\t\tbad row (line 3)\n"
      "y\t3\t1\t\t\t\t\t\t\t\t\t\t\t\tfailed: x\n";
  EXPECT_EQ(table, expected);
}

// Path and reserved characters become _, and a leading dot becomes _. Clashing names, compared
// without case, get ~2, ~3 and so on, skipping names already taken: literal S1~2 therefore becomes
// S1~2~2. An empty ID gets no name, and long IDs are cut to 200 characters before .txt.
TEST(RiskTextFileNames, SafeAndUniqueNames) {
  const data_file d = load(homozygous + "/data.txt");
  std::string sheet = "sample_id\tSNP1\tSNP2\n";
  const std::string ids[] = {"S1", "../etc/passwd", ".hidden", "..", "a\\b:c*d?e\"f<g>h|i",
                             "s1", "S1", "S1~2", "", "患者", std::string(250, 'x')};
  for (const std::string& id : ids) sheet += id + "\t0\t0\n";
  const batch_sheet parsed = parse_batch_sheet(sheet, d.names, d.choices);
  const std::vector<std::string> names = risk_text_file_names(parsed);
  const std::vector<std::string> expected = {
      "S1.txt", "_._etc_passwd.txt", "_hidden.txt", "_..txt",
      "a_b_c_d_e_f_g_h_i.txt", "s1~2.txt", "S1~3.txt", "S1~2~2.txt", "", "患者.txt",
      std::string(200, 'x') + ".txt"};
  ASSERT_EQ(names.size(), expected.size());
  for (std::size_t r = 0; r < names.size(); ++r)
    EXPECT_EQ(names[r], expected[r]) << "sample " << ids[r];
}

}  // namespace
