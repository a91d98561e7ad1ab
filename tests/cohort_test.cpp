// The synthetic cohort generator: byte-stable output for a seed, files the reader accepts, the
// drawn population following the founder frequencies and penetrances, and refused settings.
#include "cohort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "records/estimation_records.h"
#include "input/genotype_file.h"
#include "records/genotype_records.h"

using namespace velmora;

namespace {

// The whole file for one small setting. A change here means every example and benchmark input
// changes too: the generator must give these bytes on every platform and library version.
TEST(Cohort, SeedGivesTheSameBytesEverywhere) {
  cohort_settings s;
  s.loci = 3;
  s.subjects = 5;
  s.seed = 7;
  // One-allele loci are numbered from 1: locus 3 becomes SNP3, whose line carries only the allele
  // A.
  s.one_allele_loci = {3};
  s.unknown_rate = 0.1;
  s.target = "1*0";
  s.comments = {"small"};
  s.description = "example";
  const std::string expected =
      "# small\n"
      "example\n"
      "3\t5\n"
      "SNP1\tA\tG\n"
      "SNP2\tA\tG\n"
      "SNP3\tA\n"
      "S0001\t0\t1\t2\t0\n"
      "S0002\t0\t0\t0\t0\n"
      "S0003\t1\t2\t2\t0\n"
      "S0004\t0\t2\t2\t0\n"
      "S0005\t0\t2\t2\t0\n"
      "DOMINANT\t1*0\n";
  // Generating twice from the same settings must give the same text, so nothing carried from one
  // call changes the next.
  EXPECT_EQ(format_cohort(generate_cohort(s)), expected);
  EXPECT_EQ(format_cohort(generate_cohort(s)), expected);
}

TEST(Cohort, FileLoadsWithTheDataFileReader) {
  cohort_settings s;
  s.loci = 16;
  s.subjects = 40;
  s.seed = 11;
  s.mode = "GENOTYPE";
  s.target = "1";
  // Loci are numbered from 1 and locus j maps to bit 16 - j: target "1" sets bit 15 (0x8000), and
  // mask {2, 16} sets bits 14 and 0 (0x4001).
  s.mask = {2, 16};
  s.one_allele_loci = {5};
  s.unknown_rate = 0.05;
  s.allele_names = std::vector<std::string>(16, "C/T");
  const cohort c = generate_cohort(s);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "velmora_cohort_test.txt";
  std::ofstream(path, std::ios::binary) << format_cohort(c);

  genotype_data data;
  // The reader fills subjects from index 1, as the loop below reads them, so 41 slots hold 40
  // subjects.
  data.allocate(16, 41);
  estimate_set run;
  // set_dat gives 0 when it accepts the file; the file is removed only after that check passes.
  ASSERT_EQ(set_dat(path.string(), data, run), 0);
  std::filesystem::remove(path);
  EXPECT_EQ(run.mode, mode_genotype);
  EXPECT_EQ(run.target_haplotype, 0x8000u);
  EXPECT_EQ(run.target_mask, 0x4001u);
  // Locus_List is indexed from 0, so index 4 is locus 5, the one-allele locus.
  EXPECT_EQ(data.Locus_List[4].number_of_allele, 1);
  // The name "C/T" splits into allele names, with T as the second.
  EXPECT_EQ(data.Locus_List[0].Allele_Name[1], "T");
  for (int i = 1; i <= 40; ++i) {
    EXPECT_EQ(data.Subjects[i].phenotype, c.subjects[i - 1].phenotype) << "subject " << i;
    for (int j = 0; j < 16; ++j)
      EXPECT_EQ(data.Subjects[i].Locus[j].allele_code, c.subjects[i - 1].codes[j])
          << "subject " << i << " locus " << j + 1;
  }
}

// Large-sample checks of the drawing: allele frequencies from the founder table, penetrance per
// target haplotype count, unknown codes. Tolerances are about 5 standard errors.
TEST(Cohort, PopulationFollowsFoundersAndPenetrances) {
  cohort_settings s;
  s.loci = 2;
  s.subjects = 40000;
  s.seed = 3;
  // The table must take a comment line, tab and space separators and a CRLF ending. The first
  // character of a pattern is locus 1. Locus 1 carries its second allele only in 11, so its
  // frequency is 0.3. Locus 2 carries it in 01 and 11, so its frequency is 0.2 + 0.3 = 0.5.
  s.founders = parse_founder_table("# pattern frequency\n00 0.5\n01\t0.2\r\n11 0.3\n");
  s.mode = "GENOTYPE";
  s.target = "11";
  s.penetrance = {0.1, 0.4, 0.9};
  s.unknown_rate = 0.02;
  const cohort c = generate_cohort(s);

  double second_allele[2] = {0, 0}, typed[2] = {0, 0}, unknown = 0;
  double affected[3] = {0, 0, 0}, counted[3] = {0, 0, 0};
  for (const cohort_subject& subject : c.subjects) {
    for (int j = 0; j < 2; ++j) {
      // Code 3 is unknown. Codes 0 to 2 count copies of the second allele, so each typed locus
      // adds two alleles to the denominator.
      if (subject.codes[j] == 3) {
        ++unknown;
        continue;
      }
      second_allele[j] += subject.codes[j];
      typed[j] += 2;
    }
    // Only 11 carries a second allele at locus 1, so the code there counts target haplotypes.
    if (subject.codes[0] != 3) {
      counted[subject.codes[0]] += 1;
      affected[subject.codes[0]] += subject.phenotype;
    }
  }
  EXPECT_NEAR(second_allele[0] / typed[0], 0.3, 0.012);
  EXPECT_NEAR(second_allele[1] / typed[1], 0.5, 0.012);
  // 40,000 subjects times 2 loci gives 80,000 codes. The standard error of 0.02 is sqrt(0.02 *
  // 0.98 / 80000), about 0.0005, so 0.0025 is about 5 of them.
  EXPECT_NEAR(unknown / 80000.0, 0.02, 0.0025);
  const double expected_penetrance[3] = {0.1, 0.4, 0.9};
  // 0.25 is the largest p(1 - p), so this bound holds whatever the penetrance.
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(affected[k] / counted[k], expected_penetrance[k],
                5 * std::sqrt(0.25 / counted[k]))
        << "target count " << k;
}

TEST(Cohort, DefaultTargetIsTheSecondFounderAndFoundersAreDistinct) {
  cohort_settings s;
  s.loci = 3;
  // Three loci allow 2^3 = 8 patterns, so all eight are founders and none may repeat.
  s.haplotypes = 8;
  const cohort c = generate_cohort(s);
  ASSERT_EQ(c.founders.size(), 8u);
  EXPECT_EQ(c.target, c.founders[1].pattern);
  // Founders come sorted by falling frequency; ties are allowed.
  for (std::size_t i = 1; i < c.founders.size(); ++i)
    EXPECT_GE(c.founders[i - 1].frequency, c.founders[i].frequency);
}

TEST(Cohort, RefusesBadSettings) {
  struct bad_case {
    const char* what;
    void (*change)(cohort_settings&);
  };
  const bad_case cases[] = {
      {"one locus", [](cohort_settings& s) { s.loci = 1; }},
      {"17 loci", [](cohort_settings& s) { s.loci = 17; }},
      {"no subjects", [](cohort_settings& s) { s.subjects = 0; }},
      {"more founders than patterns", [](cohort_settings& s) { s.loci = 2, s.haplotypes = 5; }},
      {"unknown rate above 1", [](cohort_settings& s) { s.unknown_rate = 1.5; }},
      {"lower-case mode", [](cohort_settings& s) { s.mode = "dominant"; }},
      {"three penetrances for DOMINANT", [](cohort_settings& s) { s.penetrance = {.1, .2, .3}; }},
      {"penetrance above 1", [](cohort_settings& s) { s.penetrance = {.1, 1.2}; }},
      {"target too long", [](cohort_settings& s) { s.loci = 2, s.target = "000"; }},
      {"target letter", [](cohort_settings& s) { s.loci = 2, s.target = "0x"; }},
      {"mask outside", [](cohort_settings& s) { s.loci = 2, s.mask = {3}; }},
      {"target 1 at one-allele locus",
       [](cohort_settings& s) { s.loci = 2, s.target = "10", s.one_allele_loci = {1}; }},
      {"allele names too long together",
       [](cohort_settings& s) { s.loci = 2, s.allele_names = {"CT/GA", "A/G"}; }},
      {"same allele twice", [](cohort_settings& s) { s.loci = 2, s.allele_names = {"C/C", "A/G"}; }},
      {"allele name count", [](cohort_settings& s) { s.loci = 2, s.allele_names = {"C/T"}; }},
      {"locus name with TAB",
       [](cohort_settings& s) { s.loci = 2, s.locus_names = {"a\tb", "c"}; }},
      {"founder of wrong length",
       [](cohort_settings& s) { s.loci = 2, s.founders = {{"010", 1.0}}; }},
  };
  // Each case starts from default settings, so only its own change can cause the refusal.
  for (const bad_case& c : cases) {
    cohort_settings s;
    c.change(s);
    // The refusal may come from generation or from formatting; wrapping both accepts either.
    EXPECT_THROW(format_cohort(generate_cohort(s)), cohort_error) << c.what;
  }
  EXPECT_THROW(parse_founder_table("01 0.5 extra\n"), cohort_error);
  EXPECT_THROW(parse_founder_table("# nothing\n"), cohort_error);
}

TEST(Cohort, RefusesLinesLongerThanTheReadersTake) {
  cohort_settings s;
  s.loci = 2;
  s.locus_names = {std::string(75, 'x'), "y"};  // 75 + TAB + "A" + TAB + "G" = 79 bytes
  // The readers' limit is 78 bytes per line, so 79 is refused and 74 + 4 = 78 passes.
  EXPECT_THROW(format_cohort(generate_cohort(s)), cohort_error);
  s.locus_names[0].resize(74);  // exactly 78 bytes
  EXPECT_NO_THROW(format_cohort(generate_cohort(s)));
}

}  // namespace
