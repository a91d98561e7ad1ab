#include "cohort/cohort_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/faults.h"
#include "records/estimation_records.h"
#include "input/genotype_choices.h"
#include "input/genotype_file.h"
#include "reader_test_files.h"
#include "sjis_text.h"

using namespace velmora;

namespace {

// Four samples of a .fam at two sites: rs1 C/T, and a one-allele site.
cohort_genotypes small_cohort() {
  cohort_genotypes c;
  c.samples = {"A", "患者B", "C", "D"};
  // The file's status per sample: 1 affected, 0 unaffected, -1 unknown.
  c.file_status = {1, 0, -1, 1};
  // Codes count copies of the second allele, and 3 is untyped. At rs1, A has 0, 患者B 1, C 2 and D
  // is untyped; at the one-allele site, 患者B and C are untyped.
  c.sites.push_back({"rs1", "1", 100, 0, "C", "T", {0, 1, 2, 3}, {}});
  c.sites.push_back({"1:300", "1", 300, 0, "A", "", {0, 3, 3, 0}, {}});
  return c;
}

std::vector<std::string> names_of(const chosen_subjects& chosen) {
  std::vector<std::string> names;
  // Joining name and phenotype lets one comparison check both.
  for (const imported_subject& s : chosen.subjects) names.push_back(s.name + "=" + std::to_string(s.phenotype));
  return names;
}

TEST(ChooseSubjects, PhenotypeRowsUnknownLociAndNames) {
  const cohort_genotypes cohort = small_cohort();
  // D is in the table as unknown, C has no row, and two IDs match no sample.
  const phenotype_table table = {{"A", 1}, {"患者B", 0}, {"D", -1}, {"elsewhere", 1}, {"too", 0}};
  struct choice_case {
    const char* what;
    import_options options;
    std::vector<std::string> subjects;
    std::size_t without, too_many, elsewhere, affected, unaffected, unknown;
  };
  // Only the third option (keeping C, who has no table row, as unknown) and the fifth (writing
  // index names such as S000001 in place of IDs) vary here. C counts as without a phenotype, and
  // the two unmatched table IDs count as elsewhere. Keeping C raises unknown from 1 to 2.
  const choice_case cases[] = {
      {"table", {&table, "t", false, -1, false}, {"A=1", "患者B=0", "D=-1"}, 1, 0, 2, 1, 1, 1},
      {"keep unphenotyped", {&table, "t", true, -1, false}, {"A=1", "患者B=0", "C=-1", "D=-1"}, 1, 0, 2, 1, 1, 2},
      {"index names", {&table, "t", false, -1, true}, {"S000001=1", "S000002=0", "S000003=-1"}, 1, 0, 2, 1, 1, 1},
  };
  for (const choice_case& c : cases) {
    const chosen_subjects chosen = choose_subjects(cohort, c.options);
    EXPECT_EQ(names_of(chosen), c.subjects) << c.what;
    const import_counts& n = chosen.counts;
    EXPECT_EQ(n.samples_read, 4u) << c.what;
    EXPECT_EQ(std::vector<std::size_t>({n.without_phenotype, n.too_many_unknown, n.table_ids_elsewhere, n.affected,
                                        n.unaffected, n.unknown}),
              std::vector<std::size_t>({c.without, c.too_many, c.elsewhere, c.affected, c.unaffected, c.unknown}))
        << c.what;
  }
}

TEST(ChooseSubjects, FileStatusWithoutTableAndRefusals) {
  cohort_genotypes cohort = small_cohort();
  // Without a table the file status is used, so D is affected here although the table says
  // unknown.
  EXPECT_EQ(names_of(choose_subjects(cohort, {})), (std::vector<std::string>{"A=1", "患者B=0", "C=-1", "D=1"}));
  const phenotype_table strangers = {{"X", 1}, {"Y", 1}, {"Z", 0}, {"ZZ", 0}};
  const phenotype_table cases_only = {{"A", 1}, {"C", -1}};
  // The table leaves A affected and C unknown, so no subject is unaffected.
  import_options plink_cases = {&cases_only, "t.tsv"};
  plink_cases.coding = status_coding::plink;
  cohort_genotypes all_unknown = small_cohort();
  all_unknown.file_status = {-1, -1, -1, -1};
  // A limit of 0 drops every subject with an untyped site. 患者B, C and D each have one, leaving
  // only the affected A.
  import_options none_left;
  none_left.max_unknown_loci = 0;
  struct refusal {
    const char* what;
    const cohort_genotypes& cohort;
    import_options options;
    import_fault fault;
    std::string file, detail;
  };
  // The one-sided detail lists the affected, unaffected and unknown counts, then the source of the
  // statuses. When no table ID matches, up to three table IDs and up to three sample IDs are
  // listed.
  const refusal cases[] = {
      {"no table ID is a sample: three of each shown", cohort, {&strangers, "t.tsv"}, import_fault::no_matching_ids,
       "t.tsv", "X, Y, Z|A, 患者B, C"},
      {"no unaffected subject, from a table", cohort, plink_cases, import_fault::one_sided_cohort, "t.tsv",
       "1|0|1|plink"},
      {"no affected subject, from a .fam", all_unknown, {nullptr, "c.fam"}, import_fault::one_sided_cohort, "c.fam",
       "0|0|4|fam"},
      {"only the affected A is left", cohort, none_left, import_fault::one_sided_cohort, "", "1|0|0|fam"},
  };
  for (const refusal& c : cases) {
    try {
      choose_subjects(c.cohort, c.options);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what;
      EXPECT_EQ(e.file(), c.file) << c.what;
      EXPECT_EQ(e.detail(), c.detail) << c.what;
    }
  }
  // With every rs1 call untyped even A is dropped, and the choice is still refused.
  cohort.sites[0].codes = {3, 3, 3, 3};
  EXPECT_THROW(choose_subjects(cohort, none_left), import_error);
}

TEST(SummarizeLoci, MissingRateAndFrequenciesOfTheSubjectsKept) {
  cohort_genotypes cohort = small_cohort();
  cohort.sites.push_back({"rs3", "1", 400, 0, "G", "A", {2, 2, 2, 2}, {}});  // A only
  cohort.sites.push_back({"rs5", "1", 500, 0, "G", "A", {0, 1, 0, 0}, {}});
  const chosen_subjects chosen = choose_subjects(cohort, {});
  const std::vector<locus_summary> s = summarize_loci(cohort, chosen);
  ASSERT_EQ(s.size(), 4u);
  // rs1 has one of four calls missing. The three typed calls carry 0, 1 and 2 copies of T, which
  // is 3 of 6 alleles.
  EXPECT_DOUBLE_EQ(s[0].missing_rate, 0.25);
  EXPECT_DOUBLE_EQ(s[0].second_frequency, 0.5);  // 0 + 1 + 2 copies of T over 6 alleles
  // At the one-allele site 患者B and C are untyped, so half are missing, and every typed allele is
  // A.
  EXPECT_DOUBLE_EQ(s[1].missing_rate, 0.5);
  EXPECT_DOUBLE_EQ(s[1].first_frequency, 1.0);
  // What the summary warns of: one allele among the subjects (also a one-allele site), and more
  // than a fifth of them untyped.
  const bool monomorphic[] = {false, true, true, false};
  // More than a fifth untyped: rs1 at 0.25 and the one-allele site at 0.5 are, while rs3 and rs5
  // have no gaps. rs3's all-A calls make it monomorphic, and rs5's single T does not.
  const bool mostly_missing[] = {true, true, false, false};
  for (std::size_t k = 0; k < s.size(); ++k) {
    EXPECT_EQ(s[k].monomorphic, monomorphic[k]) << "site " << k;
    EXPECT_EQ(s[k].mostly_missing, mostly_missing[k]) << "site " << k;
  }
}

TEST(FormatDataFile, WritesAFileTheReadersTakeAsItIs) {
  scratch_folder dir;
  const cohort_genotypes cohort = small_cohort();
  const chosen_subjects chosen = choose_subjects(cohort, {});
  const std::string text = format_data_file(cohort, chosen, {"取込み試験", "GENOTYPE", "10"}, "d.txt");
  // The place of each site in the fourth field; the one-allele line keeps its third field empty.
  EXPECT_EQ(text, sjis("取込み試験\n2\t4\nrs1\tC\tT\t1:100\n1:300\tA\t\t1:300\nA\t1\t0\t0\n患者B\t0\t1\t3\n"
                       "C\t9\t2\t3\nD\t1\t3\t0\nGENOTYPE\t10\n"));
  const std::string path = dir.write("d.txt", text);
  std::int32_t loci = 0, subjects = 0;
  const std::vector<std::string> choices = read_dat(path, loci, subjects);
  EXPECT_EQ(loci, 2);
  EXPECT_EQ(subjects, 4);
  genotype_data data;
  // Subjects are read from index 1 (患者B, the second subject, is Subjects[2]), hence the extra
  // slot.
  data.allocate(loci, subjects + 1);
  estimate_set set;
  EXPECT_EQ(set_dat(path, data, set), 0);
  EXPECT_EQ(data.Subjects[2].Name, sjis("患者B"));
  // Subjects[3] is C, whose rs1 code 2 reads back unchanged.
  EXPECT_EQ(data.Subjects[3].Locus[0].allele_code, 2);
  // The one-allele site reads back with a single allele.
  EXPECT_EQ(data.Locus_List[1].number_of_allele, 1);
  const std::vector<data_file_locus> lines = read_loci(path);
  EXPECT_EQ(lines[0].place, "1:100");
  EXPECT_EQ(lines[1].place, "1:300");
}

TEST(FormatDataFile, LeavesThePlaceOutOfALineWithoutRoomForIt) {
  cohort_genotypes cohort = small_cohort();
  cohort.sites[0].name = std::string(66, 'n');  // 66 + "\tC\tT" = 70 bytes; "\t1:100" would make 76
  // At 66 characters the line with its place, 76 bytes, still fits. Three more characters push it
  // past the limit, so the written line ends after the alleles.
  EXPECT_FALSE(place_left_out(cohort.sites[0]));
  cohort.sites[0].name += "nnn";
  EXPECT_TRUE(place_left_out(cohort.sites[0]));
  const std::string text = format_data_file(cohort, choose_subjects(cohort, {}), {"d", "DOMINANT", "10"}, "d.txt");
  EXPECT_NE(text.find(cohort.sites[0].name + "\tC\tT\n"), std::string::npos);
}

TEST(TargetAlleles, OneAlleleOrStarPerLocusInGenomicOrder) {
  const cohort_genotypes cohort = small_cohort();
  // Each allele becomes 1 if it is the site's second allele and 0 if it is the first, in site
  // order, and * stays *. T at rs1 gives 1, and A at the one-allele site gives 0.
  EXPECT_EQ(target_from_alleles(cohort, "T, A"), "10");
  EXPECT_EQ(target_from_alleles(cohort, "C,*"), "0*");
  EXPECT_EQ(target_in_alleles(cohort, "1*"), "T,*");
  EXPECT_EQ(target_in_alleles(cohort, "01"), "C,A");  // a one-allele site has no second allele
  struct refusal {
    const char* alleles;
    import_fault fault;
    std::string site, detail;
  };
  // A wrong count gives the text, the number of alleles given and the number of loci. An unknown
  // allele gives the allele and the site's alleles; T is fine at rs1, so "T,C" is refused at
  // 1:300.
  const refusal cases[] = {
      {"T", import_fault::bad_target, "", "T|1|2"},
      {"T,A,*", import_fault::bad_target, "", "T,A,*|3|2"},
      {"G,A", import_fault::bad_target_allele, "rs1", "G|C/T"},
      {"T,C", import_fault::bad_target_allele, "1:300", "C|A"},
  };
  for (const refusal& c : cases) {
    try {
      target_from_alleles(cohort, c.alleles);
      ADD_FAILURE() << c.alleles << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.alleles;
      EXPECT_EQ(e.site(), c.site) << c.alleles;
      EXPECT_EQ(e.detail(), c.detail) << c.alleles;
    }
  }
}

TEST(FormatDataFile, RefusesWhatTheFormatCannotHold) {
  cohort_genotypes cohort = small_cohort();
  const std::string long_id(75, 'x');  // 75 + TAB + phenotype + 2 codes = 81 bytes
  cohort.samples[2] = long_id;
  struct refusal {
    const char* what;
    cohort_genotypes cohort;
    data_file_labels labels;
    import_fault fault;
    std::string site, sample, detail;
  };
  cohort_genotypes no_cp932 = small_cohort();
  no_cp932.samples[0] = "Ā1";  // Latin A with macron: not in code page 932
  cohort_genotypes long_allele = small_cohort();
  long_allele.sites[0].second_allele = std::string(80, 'A');
  // The 80-byte allele makes the locus line rs1, TAB, C, TAB and the allele: 3 + 1 + 1 + 1 + 80 =
  // 86 bytes. Other details give the description's length, the character outside cp932, or the
  // target text with its length and the number of loci; "20" has the right length but 2 is not a
  // target character.
  const refusal cases[] = {
      {"long sample ID", cohort, {"d", "DOMINANT", "10"}, import_fault::name_too_long, "", long_id, "81"},
      {"long allele", long_allele, {"d", "DOMINANT", "10"}, import_fault::name_too_long, "rs1", "", "86"},
      {"character outside cp932", no_cp932, {"d", "DOMINANT", "10"}, import_fault::not_cp932, "", "Ā1", "Ā"},
      {"long description", small_cohort(), {std::string(79, 'd'), "DOMINANT", "10"}, import_fault::name_too_long,
       "description", "", "79"},
      {"target longer than the loci", small_cohort(), {"d", "DOMINANT", "1*0"}, import_fault::bad_target, "", "",
       "1*0|3|2"},
      {"target shorter than the loci", small_cohort(), {"d", "DOMINANT", "1"}, import_fault::bad_target, "", "",
       "1|1|2"},
      {"target character", small_cohort(), {"d", "DOMINANT", "20"}, import_fault::bad_target, "", "", "20|2|2"},
  };
  for (const refusal& c : cases) {
    // Default options keep every subject, so each refusal comes from format_data_file itself.
    import_options keep_all;
    try {
      format_data_file(c.cohort, choose_subjects(c.cohort, keep_all), c.labels, "d.txt");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what;
      EXPECT_EQ(e.site(), c.site) << c.what;
      EXPECT_EQ(e.sample(), c.sample) << c.what;
      EXPECT_EQ(e.detail(), c.detail) << c.what;
    }
  }
}

TEST(SubjectNameMap, PairsWrittenNamesWithSampleIds) {
  const cohort_genotypes cohort = small_cohort();
  import_options options;
  options.index_names = true;
  // Header first, then each written index name beside its sample ID, in subject order.
  EXPECT_EQ(subject_name_map(cohort, choose_subjects(cohort, options)),
            "subject\tsample_id\nS000001\tA\nS000002\t患者B\nS000003\tC\nS000004\tD\n");
}

}  // namespace
