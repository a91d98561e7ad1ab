/*
 * Tests read_plink_cohort, which reads the .fam, .bim and .bed sharing one path stem into a
 * cohort_genotypes. It keeps the wanted sites in the order asked for, uses the .bim's A2 as first
 * allele, and sets each code to the copies of A1. Each test writes the same five-sample .fam and
 * three-variant .bim to a scratch folder. Each refusal changes one file so the fault is blamed on
 * the right file, line and sample. Other tests cover a stop request, a missing file, and joining
 * families to IIDs.
 */
#include "cohort/plink_cohort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/faults.h"
#include "reader_test_files.h"

using namespace velmora;

namespace {

using codes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// The three leading bytes the reader checks; the "wrong magic" case changes the last of them.
const std::string magic = "\x6c\x1b\x01";
// FID, IID, father, mother, sex, status. Status 2, 1, 0 and -9 read back as 1, 0, -1 and -1.
const std::string fam = "F1 P1 0 0 1 2\nF1 P2 0 0 2 1\nF2 P3 0 0 1 0\nF3 P4 0 0 2 -9\nF4 P5 0 0 1 2\n";
// Five samples: two bytes per variant, sample 1 in the lowest two bits of the first byte.
// Values 00 hom A1, 01 missing, 10 het, 11 hom A2. P1..P4 = 11 10 00 01 -> 0x4B; P5 = 11 -> 0x03.
const std::string bim = "1\trs1\t0\t100\tT\tC\n2\trs2\t0\t50\tG\tA\n1\t.\t0\t300\t.\tA\n";
// The variants follow the .bim order, rs1, rs2 and then the one-allele site, for 3 + 3 x 2 = 9
// bytes. A .fam with four samples needs one byte per variant, 6 in all, so the same .bed is
// refused for its size.
const std::string bed = magic + "\x4b\x03"s + "\x00\x02"s + "\xfd\x01"s;

// Asks for the sites in an order other than the .bim's.
const auto all_three = [] { return site_selection::by_names({"rs2", "rs1", "1:300"}, "--loci"); };

// A stop already requested ends the reading at its first line, before anything is kept.
TEST(ReadPlinkCohort, AStopRequestEndsTheReading) {
  scratch_folder dir;
  dir.write("c.fam", fam);
  dir.write("c.bim", bim);
  dir.write("c.bed", bed);
  stop_request stop;
  // An unrequested stop changes nothing.
  EXPECT_NO_THROW(read_plink_cohort(dir.path("c"), all_three(), false, {}, &stop));
  stop.request();
  EXPECT_THROW(read_plink_cohort(dir.path("c"), all_three(), false, {}, &stop), run_cancelled);
}

TEST(ReadPlinkCohort, A2IsTheFirstAlleleAndCodesCountA1) {
  scratch_folder dir;
  dir.write("c.fam", fam);
  dir.write("c.bim", bim);
  dir.write("c.bed", bed);
  const cohort_genotypes c = read_plink_cohort(dir.path("c"), all_three());
  EXPECT_EQ(c.samples, (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5"}));
  EXPECT_EQ(c.file_status, (std::vector<int>{1, 0, -1, -1, 1}));
  ASSERT_EQ(c.sites.size(), 3u);
  EXPECT_EQ(c.sites[0].name, "rs2");  // in the order asked for
  // By the .bed comment, 11 becomes 0, 10 becomes 1, 00 becomes 2 and 01 becomes 3. rs2's first
  // byte 0x00 gives P1 to P4 two copies of A1, and P5's bits 10 in 0x02 are heterozygous.
  EXPECT_EQ(c.sites[0].codes, (codes{2, 2, 2, 2, 1}));
  EXPECT_EQ(c.sites[1].name, "rs1");
  // rs1 has A1 T and A2 C, so C comes first.
  EXPECT_EQ(c.sites[1].first_allele + "/" + c.sites[1].second_allele, "C/T");
  EXPECT_EQ(c.sites[1].codes, (codes{0, 1, 2, 3, 0}));
  EXPECT_EQ(c.sites[2].name, "1:300");
  EXPECT_EQ(c.sites[2].second_allele, "");
  EXPECT_EQ(c.sites[2].codes, (codes{3, 0, 0, 0, 3}));  // 11 11 11 01 | 01, first sample lowest
}

TEST(ReadPlinkCohort, RefusesFilesThatDoNotFitTogether) {
  struct refusal {
    const char* what;
    std::string fam, bim, bed, file;
    import_fault fault;
    int line;
    std::string sample;
  };
  // In the last case P1's bits in the final variant's first byte become 00, an A1 call at a site
  // with no A1, so P1 is named. Files are compared as full paths under the scratch folder, and a
  // .fam line is blamed by its number.
  const refusal cases[] = {
      {"wrong magic", fam, bim, "\x6c\x1b\x00"s + bed.substr(3), "c.bed", import_fault::bed_magic, 0, ""},
      {"empty .bed", fam, bim, "", "c.bed", import_fault::bed_magic, 0, ""},
      {"one byte short", fam, bim, bed.substr(0, bed.size() - 1), "c.bed", import_fault::bed_size, 0, ""},
      {"one byte long", fam, bim, bed + "x", "c.bed", import_fault::bed_size, 0, ""},
      {"a sample fewer in the .fam", fam.substr(0, fam.rfind("F4")), bim, bed, "c.bed", import_fault::bed_size, 0, ""},
      {"duplicate sample", fam + "F1 P2 0 0 1 1\n", bim, bed, "c.fam", import_fault::duplicate_sample, 6, "P2"},
      {"short .fam line", "F1 P1 0 0 1\n", bim, bed, "c.fam", import_fault::malformed, 1, ""},
      {"short .bim line", fam, bim + "1\trs9\t0\t400\tA\n", bed, "c.bim", import_fault::malformed, 4, ""},
      {"position not a number", fam, "1\trs1\t0\tx\tT\tC\n", bed, "c.bim", import_fault::malformed, 1, ""},
      {"A1 call at a one-allele site", fam, bim, magic + "\x4b\x03\x00\x02\xfc\x01"s, "c.bed",
       import_fault::bad_allele, 0, "P1"},
  };
  for (const refusal& c : cases) {
    scratch_folder dir;
    dir.write("c.fam", c.fam);
    dir.write("c.bim", c.bim);
    dir.write("c.bed", c.bed);
    try {
      read_plink_cohort(dir.path("c"), all_three());
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what << ": " << e.what();
      EXPECT_EQ(e.file(), dir.path(c.file)) << c.what;
      EXPECT_EQ(e.line(), c.line) << c.what;
      EXPECT_EQ(e.sample(), c.sample) << c.what;
    }
  }
}

// IIDs that repeat across families are told apart as FID_IID, as plink2 joins them, and the refusal
// without it says that they would be; PLINK's 23 is chromosome X of a region.
TEST(ReadPlinkCohort, FamiliesJoinedToIidAndChromosomeNumbers) {
  scratch_folder dir;
  // P2 now appears in both F1 and F9.
  const std::string six = fam + "F9 P2 0 0 1 1\n";
  dir.write("c.fam", six);
  dir.write("c.bim", "23\trs1\t0\t100\tT\tC\n23\trs2\t0\t150\tG\tA\n1\t.\t0\t300\t.\tA\n");
  dir.write("c.bed", magic + "\x4b\x0f"s + "\x00\x0e"s + "\xfd\x0d"s);
  // The region takes both chromosome 23 variants and leaves out the site on chromosome 1.
  const site_selection x = site_selection::by_region(*parse_region("chrX:1-200"));
  try {
    read_plink_cohort(dir.path("c"), x);
    ADD_FAILURE() << "accepted";
  } catch (const import_error& e) {
    EXPECT_EQ(e.fault(), import_fault::duplicate_sample);
    EXPECT_EQ(e.detail(), "families differ");
  }
  // The third argument joins FID and IID, so both P2 samples are kept.
  const cohort_genotypes c = read_plink_cohort(dir.path("c"), x, true);
  EXPECT_EQ(c.samples, (std::vector<std::string>{"F1_P1", "F1_P2", "F2_P3", "F3_P4", "F4_P5", "F9_P2"}));
  ASSERT_EQ(c.sites.size(), 2u);
  // The males' (sex 1) calls on X outside the pseudo-autosomal regions are haploid: unknown, flagged.
  EXPECT_EQ(c.sites[1].codes, (codes{3, 2, 3, 2, 3, 3}));
  EXPECT_EQ(c.sites[1].flag_of(0), call_flag::haploid);
  EXPECT_EQ(c.sites[1].flag_of(1), call_flag::none);
  EXPECT_EQ(c.sites[1].flag_of(5), call_flag::haploid);
}

TEST(ReadPlinkCohort, AMissingFileIsNamed) {
  scratch_folder dir;
  dir.write("c.fam", fam);
  dir.write("c.bim", bim);
  try {
    read_plink_cohort(dir.path("c"), all_three());
    ADD_FAILURE() << "accepted";
  } catch (const import_error& e) {
    EXPECT_EQ(e.fault(), import_fault::cannot_open);
    EXPECT_EQ(e.file(), dir.path("c.bed"));
  }
}

}  // namespace
