/*
 * Checks cohort_batch_sheet, which matches a data file's loci against a cohort's samples and sites
 * and builds a batch sheet with one row of per-locus codes, a fault and notes for each sample. The
 * helpers build two-allele loci and a one-site cohort, and row_codes reduces each row to a short
 * string so whole sheets compare as vectors. The tests cover allele matching in either order,
 * strand-ambiguous A/T and C/G sites, flagged calls, absent loci under the strict and lenient
 * settings, lookup by name before place, and refusals. Refusals arrive as import_error, carrying
 * the fault, a detail and the file name passed in.
 */
#include "batch/cohort_sheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "records/faults.h"

using namespace velmora;

namespace {

using codes = std::vector<std::uint8_t>;

// The leading 2 marks a two-allele locus; the one-allele cases below write 1 there with the allele
// repeated. An empty place means no place is recorded, so such a locus can only be found by name.
data_file_locus two_alleles(const std::string& name, const std::string& first, const std::string& second,
                            const std::string& place = {}) {
  return {name, {2, first, second}, place};
}

// Three samples with the codes 0, 1 and 2 at one site, and 3 (unknown) at none.
cohort_genotypes one_site(const std::string& first, const std::string& second) {
  // Site L is on chromosome 1 at position 10. P4's code 3 comes back as 3 in every matching row,
  // whatever the allele order.
  cohort_genotypes c;
  c.samples = {"P1", "P2", "P3", "P4"};
  c.sites.push_back({"L", "1", 10, 0, first, second, {0, 1, 2, 3}, {}});
  return c;
}

std::vector<std::string> row_codes(const batch_sheet& sheet) {
  std::vector<std::string> out;
  for (const batch_row& row : sheet.rows) {
    // A fault shows as one letter and any other fault as "?", followed by the row's codes as
    // digits. A row with no fault and codes {1, 3} gives "13", and a mismatch with code 0 gives
    // "x0".
    std::string text = row.fault == row_fault::none              ? ""
                       : row.fault == row_fault::allele_mismatch  ? "x"
                       : row.fault == row_fault::strand_ambiguous ? "s"
                                                                  : "?";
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
  // A swap maps code 0 to 2 and 2 to 0, while 1 and the unknown 3 stay. With site C/T and locus
  // T/C, P1's 0 becomes 2. For a one-allele locus, only samples that carry none of the other
  // allele fit.
  const match_case cases[] = {
      {"same order", two_alleles("L", "C", "T"), "C", "T", {"0", "1", "2", "3"}},
      {"swapped", two_alleles("L", "T", "C"), "C", "T", {"2", "1", "0", "3"}},
      {"other alleles", two_alleles("L", "C", "G"), "C", "T", {"x", "x", "x", "x"}},
      {"one-allele site, its allele first", two_alleles("L", "C", "T"), "C", "", {"0", "1", "2", "3"}},
      {"one-allele site, its allele second", two_alleles("L", "T", "C"), "C", "", {"2", "1", "0", "3"}},
      {"one-allele locus: carriers of the other allele do not fit", {"L", {1, "C", "C"}, ""}, "C", "T",
       {"0", "x", "x", "3"}},
      {"one-allele locus, allele as ALT", {"L", {1, "T", "T"}, ""}, "C", "T", {"x", "x", "0", "3"}},
      // A/T and C/G: a swap cannot be told from the other strand, so only the same order is taken.
      {"strand-ambiguous, same order", two_alleles("L", "A", "T"), "A", "T", {"0", "1", "2", "3"}},
      {"strand-ambiguous, swapped", two_alleles("L", "C", "G"), "G", "C", {"s", "s", "s", "s"}},
      {"strand-ambiguous, lower case swapped", two_alleles("L", "g", "c"), "c", "g", {"s", "s", "s", "s"}},
  };
  for (const match_case& c : cases)
    EXPECT_EQ(row_codes(cohort_batch_sheet(one_site(c.site_first, c.site_second), {c.locus}, false, "p.vcf").sheet),
              c.rows)
        << c.what;
}

// A swapped A/T locus is absent by --absent-loci's rule; flagged calls are unknown with a note,
// a haploid one a bad row unless it is to be taken as unknown.
TEST(CohortBatchSheet, FlaggedCallsAndSwappedStrandAmbiguousLociFlagTheirRowsOnly) {
  // Site L is T/A against the locus A/T, a swapped strand-ambiguous pair. P2 (index 1) gets an
  // other-allele flag at M, and P3 (index 2) gets a haploid flag.
  cohort_genotypes c = one_site("T", "A");
  c.sites.push_back({"M", "1", 20, 0, "C", "T", {0, 1, 2, 0}, {}});
  c.sites[1].flag(1, call_flag::other_allele);
  c.sites[1].flag(2, call_flag::haploid);
  const std::vector<data_file_locus> loci = {two_alleles("L", "A", "T"), two_alleles("M", "C", "T")};
  // In lenient mode with the last argument true, L turns unknown in every row and is listed once
  // in strand_ambiguous. P2's and P3's flagged M calls also become 3, each with a note, giving
  // "30", "33", "33", "30".
  const cohort_rows lenient = cohort_batch_sheet(c, loci, true, "p.vcf", true);
  EXPECT_EQ(lenient.strand_ambiguous, (std::vector<std::string>{"L"}));
  EXPECT_EQ(row_codes(lenient.sheet), (std::vector<std::string>{"30", "33", "33", "30"}));
  EXPECT_EQ(lenient.sheet.rows[1].notes,
            "L strand-ambiguous the other way round, taken as unknown; M another allele than the data file's, taken "
            "as unknown");
  EXPECT_EQ(lenient.sheet.rows[2].notes,
            "L strand-ambiguous the other way round, taken as unknown; M haploid, taken as unknown");
  // In strict mode the other-allele call still only turns unknown ("3"), but the haploid call
  // faults its row with no note.
  const cohort_rows strict = cohort_batch_sheet(c, {loci[1]}, false, "p.vcf");
  EXPECT_EQ(row_codes(strict.sheet), (std::vector<std::string>{"0", "3", "?", "0"}));
  EXPECT_EQ(strict.sheet.rows[2].fault, row_fault::haploid);
  EXPECT_EQ(strict.sheet.rows[2].notes, "");
}

TEST(CohortBatchSheet, AbsentLociAreAFaultOrUnknownAndGenotypesAreShared) {
  const cohort_genotypes c = one_site("C", "T");
  const std::vector<data_file_locus> loci = {two_alleles("L", "C", "T"), two_alleles("M", "A", "G")};
  // M is not in the cohort, so in strict mode every row faults absent_locus naming M, and no
  // genotypes are kept.
  const batch_sheet strict = cohort_batch_sheet(c, loci, false, "p.vcf").sheet;
  ASSERT_EQ(strict.rows.size(), 4u);
  EXPECT_EQ(strict.rows[0].fault, row_fault::absent_locus);
  EXPECT_EQ(strict.rows[0].fault_detail, "M");
  EXPECT_TRUE(strict.genotypes.empty());
  // In lenient mode M is reported as absent and gets code 3 in each row, for example P2's {1, 3}.
  // Each row refers to its genotype by index, and row 3 points at entry 3 of the four.
  const cohort_rows lenient_rows = cohort_batch_sheet(c, loci, true, "p.vcf");
  const batch_sheet& lenient = lenient_rows.sheet;
  EXPECT_EQ(lenient_rows.absent, (std::vector<std::string>{"M"}));
  EXPECT_EQ(lenient.rows[1].codes, (codes{1, 3}));
  EXPECT_EQ(lenient.rows[1].absent_loci, "M");
  EXPECT_EQ(lenient.genotypes.size(), 4u);
  EXPECT_EQ(lenient.rows[3].genotype, 3u);
  EXPECT_EQ(lenient.rows[0].sample_id, "P1");
  EXPECT_EQ(lenient.rows[0].line, 0);
}

// A locus is the site of its name, else the one site at its place (chr prefix or not) with its
// alleles; two that fit are refused, and so is a file that has none of the loci.
TEST(CohortBatchSheet, LociFoundByNameThenByPlace) {
  cohort_genotypes c;
  c.samples = {"P1", "P2"};
  c.sites.push_back({"rs1", "1", 10, 0, "C", "T", {0, 1}, {}});
  // Sites of the same name but other alleles are told apart by the locus's alleles. The two
  // chr2:30 sites below both fit, which is what the "two sites fit" refusal needs.
  c.sites.push_back({"rs1", "1", 10, 0, "C", "G", {1, 1}, {}});  // the other half of a split site
  c.sites.push_back({"chr2:20", "chr2", 20, 1, "A", "G", {2, 0}, {}});
  c.sites.push_back({"chr2:30", "chr2", 30, 1, "A", "G", {0, 0}, {}});
  c.sites.push_back({"chr2:30", "chr2", 30, 1, "A", "G", {1, 1}, {}});
  struct place_case {
    const char* what;
    data_file_locus locus;
    std::vector<std::string> rows;  // codes, "x" other alleles, "?" absent
    std::size_t by_place;
  };
  const place_case cases[] = {
      {"by name, the half with the alleles", two_alleles("rs1", "C", "G"), {"1", "1"}, 0},
      {"by name before place", two_alleles("rs1", "C", "T", "2:20"), {"0", "1"}, 0},
      {"by place, chr prefix, swapped alleles", two_alleles("rs20", "G", "A", "2:20"), {"0", "2"}, 1},
      {"by a name that is a place", two_alleles("2:20:A:G", "A", "G"), {"2", "0"}, 1},
      {"place with other alleles", two_alleles("rs20", "A", "T", "2:20"), {"?", "?"}, 0},
      {"no place recorded", two_alleles("rs20", "A", "G"), {"?", "?"}, 0},
  };
  for (const place_case& k : cases) {
    // rs1 C/T always comes first, so the case's locus is codes[1]. For example, rs20 G/A at 2:20
    // finds chr2:20 A/G with codes {2, 0} by place, and the swap turns them into {0, 2}.
    const cohort_rows rows = cohort_batch_sheet(c, {two_alleles("rs1", "C", "T"), k.locus}, false, "p.vcf");
    std::vector<std::string> second;
    for (const batch_row& row : rows.sheet.rows)
      second.push_back(row.fault == row_fault::absent_locus ? "?" : std::string(1, static_cast<char>('0' + row.codes[1])));
    EXPECT_EQ(second, k.rows) << k.what;
    EXPECT_EQ(rows.by_place.size(), k.by_place) << k.what;
  }
  // by_place records the data file's locus name with the site's own chromosome spelling and
  // position.
  const cohort_rows found = cohort_batch_sheet(c, {two_alleles("rs20", "G", "A", "chr2:20")}, false, "p.vcf");
  ASSERT_EQ(found.by_place.size(), 1u);
  EXPECT_EQ(found.by_place[0].locus + " " + found.by_place[0].chrom + ":" + std::to_string(found.by_place[0].position),
            "rs20 chr2:20");

  struct refusal {
    const char* what;
    std::vector<data_file_locus> loci;
    import_fault fault;
    std::string detail;
  };
  const refusal refusals[] = {
      {"two sites fit", {two_alleles("rs30", "A", "G", "2:30")}, import_fault::duplicate_locus, "two sites fit"},
      {"none by name", {two_alleles("rs8", "A", "G"), two_alleles("rs9", "A", "G")}, import_fault::no_locus_by_name,
       "rs8, rs9"},
      {"none by name or place", {two_alleles("rs8", "A", "G", "2:21")}, import_fault::no_locus_by_place, "rs8"},
  };
  // Each refusal throws even in lenient mode. With no locus found by name the detail lists every
  // name, and a locus with a place that no site matches is refused by place instead.
  for (const refusal& r : refusals) {
    try {
      cohort_batch_sheet(c, r.loci, true, "p.vcf");
      ADD_FAILURE() << r.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), r.fault) << r.what;
      EXPECT_EQ(e.detail(), r.detail) << r.what;
      EXPECT_EQ(e.file(), "p.vcf") << r.what;
    }
  }
}

}  // namespace
