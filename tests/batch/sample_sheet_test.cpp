/*
 * Checks parse_batch_sheet, which reads a tab-separated sample sheet against a data file's loci.
 * The header holds sample_id first and one column per locus in any order. Each row holds a sample
 * ID and, per locus, a code or a code with its choice text. Header faults throw sheet_error with a
 * fault kind and a detail. Bad rows are kept, marked with a row_fault and left without codes.
 * Equal genotypes are stored once in genotypes, each row holding the index of its own, and
 * estimate_genotypes then runs once per distinct genotype.
 */
#include "batch/sample_sheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batch_inputs.h"
#include "batch/risk_batch.h"
#include "sjis_text.h"

using namespace velmora;

namespace {

using namespace batch_inputs;

TEST(BatchSheet, Utf8AndCp932SheetsReadAlikeWithColumnsInAnyOrder) {
  const data_file d = load(nat2);
  // Columns shuffled; Japanese sample IDs and the unknown choice in Japanese.
  const std::string utf8 =
      "sample_id\trs1208\trs1799931\trs1801279\trs1041983\trs1801280\trs1799929\trs1799930\r\n"
      "患者一\t1:A/G\t0\t2:A/A\t3:不明\t0:T/T\t1\t0\r\n"
      "患者二\t0\t0\t0\t0\t0\t0\t0\r\n"
      "\r\n"
      "  患者三 \t 0 \t0\t0\t0\t0\t0\t0";  // blanks around cells, no final line feed
  // The UTF-8 text, the same text behind a byte order mark, and its CP932 form from sjis must all
  // read alike.
  const batch_sheet from_utf8 = parse_batch_sheet(utf8, d.loci);
  const batch_sheet from_bom = parse_batch_sheet("\xEF\xBB\xBF" + utf8, d.loci);
  const batch_sheet from_cp932 = parse_batch_sheet(sjis(utf8), d.loci);

  ASSERT_EQ(from_utf8.rows.size(), 3u);
  EXPECT_EQ(from_utf8.rows[0].sample_id, "患者一");
  // The codes come back in the order of d.loci, not of the sheet: the sheet's rs1801279 cell holds
  // 2 and its rs1041983 cell holds 3, which makes them first and second here.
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

// As a spreadsheet saves it: quoted cells, the first column's name in capitals.
TEST(BatchSheet, QuotedCellsAndTheFirstColumnInAnyCase) {
  const data_file d = load(nat2);
  const std::string sheet =
      " SAMPLE_ID \t\"rs1208\"\trs1799931\trs1801279\trs1041983\trs1801280\trs1799929\trs1799930\n"
      "\"患者 \"\"一\"\"\"\t\"1:A/G\"\t0\t2:A/A\t3:不明\t0:T/T\t1\t0\n";
  const batch_sheet parsed = parse_batch_sheet(sheet, d.loci);
  ASSERT_EQ(parsed.rows.size(), 1u);
  // Inside a quoted cell a doubled quote becomes one quote, and the blank before it is kept.
  EXPECT_EQ(parsed.rows[0].sample_id, "患者 \"一\"");
  EXPECT_EQ(parsed.rows[0].codes, bytes_of({2, 3, 0, 1, 0, 1, 0}));
}

TEST(BatchSheet, HeaderFaultsStopTheSheet) {
  const data_file d = load(nat2);
  const std::string loci = "rs1801279\trs1041983\trs1801280\trs1799929\trs1799930\trs1208";
  struct header_case {
    std::string sheet;
    sheet_fault fault;
    std::string detail;
  };
  // An empty or blank-only sheet has no header, and "id" is refused as the first column. A
  // trailing tab adds an empty unknown column, while a leading FF FE marks UTF-16. An unclosed
  // quote names the line it opened on.
  const header_case cases[] = {
      {"", sheet_fault::empty, ""},
      {"\n\r\n", sheet_fault::empty, ""},
      {"id\t" + loci + "\trs1799931\n", sheet_fault::first_column, "id"},
      {"sample_id\t" + loci + "\trs1799931\trs9\n", sheet_fault::unknown_column, "rs9"},
      {"sample_id\t" + loci + "\trs1208\trs1799931\n", sheet_fault::duplicate_column, "rs1208"},
      {"sample_id\t" + loci + "\n", sheet_fault::missing_column, "rs1799931"},
      {"sample_id\t" + loci + "\trs1799931\t\n", sheet_fault::unknown_column, ""},
      {std::string("\xFF\xFEs\0", 4), sheet_fault::utf16, ""},
      {"sample_id\t" + loci + "\trs1799931\n\"P1\t0\n", sheet_fault::open_quote, "2"},
  };
  for (const header_case& c : cases) {
    try {
      parse_batch_sheet(c.sheet, d.loci);
      ADD_FAILURE() << "no error for: " << c.sheet;
    } catch (const sheet_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.sheet;
      if (!c.detail.empty()) {
        EXPECT_EQ(e.detail(), c.detail) << c.sheet;
      }
      // A column's fault carries the header as read.
      if (c.fault == sheet_fault::unknown_column && !c.detail.empty()) {
        // rfind at position 0 tests that the listed columns begin with the header as written,
        // joined by a comma and a blank.
        EXPECT_EQ(e.columns().rfind("sample_id, rs1801279, ", 0), 0u) << e.columns();
      }
    }
  }
}

TEST(BatchSheet, LociOfTheSameNameCannotBeTold) {
  const data_file d = load(nat2);
  std::vector<data_file_locus> loci = d.loci;
  // Giving the last locus the first one's name makes two loci indistinguishable, and the fault
  // names that shared name.
  loci[6].name = loci[0].name;
  try {
    parse_batch_sheet(nat2_header, loci);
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
  // Codes 7 and 12, a letter, an empty cell and -1 are bad codes. A choice text whose alleles or
  // code do not fit the locus is an unknown choice, so 1:G/A passes where 1:G/C and 2:G/A do not.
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
  const batch_sheet parsed = parse_batch_sheet(sheet, d.loci);
  ASSERT_EQ(parsed.rows.size(), std::size(cases));
  for (std::size_t r = 0; r < parsed.rows.size(); ++r) {
    EXPECT_EQ(parsed.rows[r].fault, cases[r].fault) << cases[r].line;
    EXPECT_EQ(parsed.rows[r].line, static_cast<int>(r) + 2) << cases[r].line;
    EXPECT_EQ(parsed.rows[r].codes.empty(), cases[r].fault != row_fault::none) << cases[r].line;
  }
  // The sixth case's detail names the first locus column and the cell's text in quotes.
  EXPECT_EQ(parsed.rows[5].fault_detail, "rs1801279 \"7\"");
  // Only ok1 and ok2 have codes, and they differ, so there are two genotypes.
  EXPECT_EQ(parsed.genotypes.size(), 2u);
}

TEST(BatchSheet, OneAlleleLocusTakesOnlyItsOneChoice) {
  const data_file d = load(saa);  // rs2229338 has the one allele G
  const std::string head = "sample_id\trs12218\trs1136743\trs1136747\trs2229338\n";
  const batch_sheet parsed = parse_batch_sheet(
      head + "a\t0\t0\t0\t0:G/G\nb\t0\t0\t0\t1\nc\t0\t0\t0\t3\nd\t0\t0\t0\t0\n", d.loci);
  ASSERT_EQ(parsed.rows.size(), 4u);
  EXPECT_EQ(parsed.rows[0].fault, row_fault::none);
  EXPECT_EQ(parsed.rows[1].fault, row_fault::unknown_choice);
  EXPECT_EQ(parsed.rows[2].fault, row_fault::unknown_choice);
  EXPECT_EQ(parsed.rows[3].fault, row_fault::none);
}

TEST(BatchSheet, EqualGenotypesShareOneEstimation) {
  const data_file d = load(nat2);
  const std::string sheet = nat2_header + nat2_row("a", {0, 0, 0, 0, 0, 0, 0}) +
                            nat2_row("b", {1, 1, 0, 0, 0, 0, 0}) +
                            nat2_row("c", {0, 0, 0, 0, 0, 0, 0}) + "d\t0\t1:C/T\t0\t0\t0\t0\t0\n" +
                            nat2_row("e", {1, 1, 0, 0, 0, 0, 0});
  const batch_sheet parsed = parse_batch_sheet(sheet, d.loci);
  ASSERT_EQ(parsed.genotypes.size(), 3u);
  EXPECT_EQ(parsed.genotypes[1], bytes_of({1, 1, 0, 0, 0, 0, 0}));
  // Indices follow first appearance: a and c share 0, b and e share 1, and d's 1:C/T cell gives it
  // a genotype of its own.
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

}  // namespace
