/*
 * Checks set_dat, which reads a genotype data file into a genotype_data that the caller has
 * already sized, and sets the mode and target pattern of an estimate_set from the target line.
 * prepare must run first: it allocates one slot more than the subjects and fills slot 0 with
 * key-in codes of 3. File subjects go to slots 1 and up, and set_dat returns 0 on success. On
 * failure it throws input_error and leaves both the run and slot 0 as they were; header counts
 * that differ from the prepared sizes give counts_changed. A path and a text_file_image of the
 * same file must give the same records and trace.
 */
#include "input/genotype_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/data_file_lines.h"
#include "records/faults.h"
#include "malformed_data_files.h"
#include "reader_test_files.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

const std::string data_folder = VELMORA_TEST_DATA;

// The allele codes of one subject, in locus order.
std::vector<int> codes_of(const subject_genotype& subject) {
  std::vector<int> codes;
  for (const locus_code& c : subject.Locus) codes.push_back(c.allele_code);
  return codes;
}

// What a run does before set_dat: arrays sized from the counts of the selection, slot 0 keyed in.
void prepare(genotype_data& g_Data, int loci, int subjects) {
  // The extra slot is slot 0, so Number_of_Subjects comes out as the file's count plus one, for
  // example 4 for 3 subjects.
  g_Data.allocate(loci, subjects + 1);
  g_Data.set_keyin_genotype(std::vector<std::uint8_t>(static_cast<std::size_t>(loci), 3));
}

// prepare() and set_dat; the run record it set.
estimate_set load(const std::string& path, genotype_data& g_Data, int loci, int subjects,
                  std::string* trace = nullptr) {
  prepare(g_Data, loci, subjects);
  estimate_set run;
  // EXPECT rather than ASSERT, so the run is still returned for the test's own checks.
  EXPECT_EQ(set_dat(path, g_Data, run, trace), 0);
  return run;
}

TEST(SetDat, WorkedExample) {
  const std::string path = data_folder + "/worked_example/data.txt";
  genotype_data g_Data;
  prepare(g_Data, 2, 3);
  estimate_set run;
  std::string trace;
  EXPECT_EQ(set_dat(path, g_Data, run, &trace), 0);

  EXPECT_EQ(g_Data.Number_of_Loci, 2);
  EXPECT_EQ(g_Data.Number_of_Subjects, 4);
  EXPECT_EQ(g_Data.Locus_List[0].Allele_Name, (std::array<std::string, 2>{"A", "G"}));
  EXPECT_EQ(g_Data.Locus_List[0].number_of_allele, 2);
  // A one-allele locus keeps its allele name in both places, with number_of_allele 1.
  EXPECT_EQ(g_Data.Locus_List[1].Allele_Name, (std::array<std::string, 2>{"C", "C"}));
  EXPECT_EQ(g_Data.Locus_List[1].number_of_allele, 1);
  const std::vector<std::string> names = {"S01", "S02", "S03"};
  const std::vector<int> phenotypes = {1, 0, 0};
  // The second locus has one allele, so every subject's code there is 0.
  const std::vector<std::vector<int>> codes = {{1, 0}, {3, 0}, {2, 0}};
  for (std::size_t s = 1; s <= 3; ++s) {
    EXPECT_EQ(g_Data.Subjects[s].Name, names[s - 1]);
    EXPECT_EQ(g_Data.Subjects[s].phenotype, phenotypes[s - 1]);
    EXPECT_EQ(codes_of(g_Data.Subjects[s]), codes[s - 1]) << "subject " << s;
  }
  // set_dat names slot 0 and sets its phenotype to -1, keeping the 3s that prepare keyed in.
  EXPECT_EQ(g_Data.Subjects[0].Name, "Keyin_genotype");
  EXPECT_EQ(g_Data.Subjects[0].phenotype, -1);
  EXPECT_EQ(codes_of(g_Data.Subjects[0]), (std::vector<int>{3, 3}));
  EXPECT_EQ(run.mode, mode_dominant);
  // Target 2 with mask 1 over two loci reads "1*": second allele at the first locus, second locus
  // masked.
  EXPECT_EQ(run.target_haplotype, 2u);
  EXPECT_EQ(run.target_mask, 1u);

  // The trace file as the caller writes it, byte for byte.
  EXPECT_EQ(to_crlf(trace), "file=" + path + "\r\n" + read_bytes(data_folder + "/worked_example/ck_set_dat_tail.txt"));

  // The file's image in memory gives the same records and trace.
  genotype_data from_image;
  prepare(from_image, 2, 3);
  estimate_set image_run;
  std::string image_trace;
  EXPECT_EQ(set_dat(text_file_image(path), from_image, image_run, &image_trace), 0);
  EXPECT_EQ(image_trace, trace);
  for (std::size_t s = 0; s <= 3; ++s) {
    EXPECT_EQ(from_image.Subjects[s].Name, g_Data.Subjects[s].Name);
    EXPECT_EQ(codes_of(from_image.Subjects[s]), codes_of(g_Data.Subjects[s]));
  }
  EXPECT_EQ(image_run.target_mask, run.target_mask);
}

TEST(SetDat, SixteenLoci) {
  genotype_data g_Data;
  std::string trace;
  const estimate_set run = load(data_folder + "/sixteen_loci/data.txt", g_Data, 16, 4, &trace);
  EXPECT_EQ(run.mode, mode_recessive);
  // The first locus is the highest bit, so 1 << 15 of 16 loci selects the second allele at the
  // first locus only.
  EXPECT_EQ(run.target_haplotype, 1u << 15);
  EXPECT_EQ(run.target_mask, 0u);
  EXPECT_EQ(g_Data.Locus_List[8].number_of_allele, 1);
  // Codes 0 to 3 repeat across the loci. The ninth locus has one allele and reads 0 here.
  EXPECT_EQ(codes_of(g_Data.Subjects[1]), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
  EXPECT_EQ(codes_of(g_Data.Subjects[3]), (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(g_Data.Subjects[4].Name, "P4");
  // Locus 9 has one allele: P1 gives 0 there, P2 1, P3 0 and P4 3, so two notes.
  EXPECT_NE(trace.find("\ni=2 fumei =1\ni=4 fumei =3\ntarget\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("inn=3\n"), std::string::npos);
  // The trace ends with the mode, then the target and the mask as 16 digits each, first locus
  // first.
  const std::string last = " estimate_set->mode=2  1000000000000000  0000000000000000\n";
  EXPECT_EQ(trace.substr(trace.size() - last.size()), last);
}

// Subject s of a file with L loci has codes s*L .. s*L+L-1 of the one block.
TEST(SetDat, CodeBlockLayout) {
  scratch_folder folder;
  // Three loci and five subjects. Slot 0 takes codes 0 to 2, so S2 in slot 2 starts at 2 * 3 = 6,
  // and its codes 1, 2, 3 follow phenotype 0. Six slots of three codes make 18.
  const std::string path = folder.write(
      "d.txt", "d\n3\t5\nL1\tA\tG\nL2\tA\tG\nL3\tA\tG\nS1\t1\t0\t0\t0\nS2\t0\t1\t2\t3\n"
               "S3\t0\t0\t0\t0\nS4\t0\t0\t0\t0\nS5\t0\t0\t0\t0\nGENOTYPE\t1\n");
  genotype_data g_Data;
  load(path, g_Data, 3, 5);
  EXPECT_EQ(g_Data.Number_of_Subjects, 6);
  ASSERT_EQ(g_Data.code_block().size(), 18u);
  EXPECT_EQ(g_Data.Subjects[2].Locus.data(), g_Data.code_block().data() + 6);
  EXPECT_EQ(g_Data.code_block()[6].allele_code, 1);
  EXPECT_EQ(g_Data.code_block()[7].allele_code, 2);
  EXPECT_EQ(g_Data.code_block()[8].allele_code, 3);
}

// The target line to write, the mode and the two bit patterns set_dat should derive from it, and
// the end of the trace that shows them.
struct target_case {
  const char* line;
  std::int32_t mode;
  std::uint32_t target, mask;
  const char* trace_end;
};

TEST(SetDat, ModeWordsAndTargetPatterns) {
  // Only the exact words DOMINANT, RECESSIVE and GENOTYPE give modes 1, 2 and 3; any other first
  // field gives 0, but the pattern is still read. '1' sets the target bit, '*' sets the mask bit,
  // and the first character is the highest bit: "1*0" gives target 4 and mask 2.
  const target_case cases[] = {
      {"DOMINANT\t1*0", 1, 4, 2, "mode=1  100  010\n"},
      {"DOMINANT\t1", 1, 4, 0, "mode=1  100  000\n"},
      {"RECESSIVE\t011", 2, 3, 0, "mode=2  011  000\n"},
      {"GENOTYPE\t***", 3, 0, 7, "mode=3  000  111\n"},
      {"GENOTYPE\tx1-", 3, 2, 0, "mode=3  010  000\n"},  // other characters are '0'
      {"dominant\t1*0", 0, 4, 2, "mode=0  100  010\n"},  // case matters
      {"DOMINANT \t1", 0, 4, 0, "mode=0  100  000\n"},
      {"#DOMINANT\t1", 0, 4, 0, "mode=0  100  000\n"},   // a comment line here is the target line
      {"DOMINANT\t1*0\textra", 1, 4, 2, "mode=1  100  010\n"},
      {"DOMINANT\t1*0\r", 1, 4, 2, "mode=1  100  010\n"},  // CR LF line end
  };
  scratch_folder folder;
  for (const target_case& c : cases) {
    // The line after the target holds a NUL, which the explicit length of 44 keeps. Each case
    // succeeds only because set_dat stops reading at the target line.
    const std::string path = folder.write(
        "d.txt", std::string("d\n3\t1\nL1\tA\tG\nL2\tA\tG\nL3\tA\tG\nS1\t1\t0\t0\t0\n") + c.line +
                     std::string("\nlines after the target line are not read\t\0\n", 44));
    genotype_data g_Data;
    std::string trace;
    const estimate_set run = load(path, g_Data, 3, 1, &trace);
    EXPECT_EQ(run.mode, c.mode) << c.line;
    EXPECT_EQ(run.target_haplotype, c.target) << c.line;
    EXPECT_EQ(run.target_mask, c.mask) << c.line;
    // Only the trace's end is compared, since the file line before it holds a changing path.
    EXPECT_EQ(trace.substr(trace.size() - std::string(c.trace_end).size()), c.trace_end) << c.line;
  }
}

// Numbers are read like atoi; one-allele loci store 0 and note a non-zero code.
TEST(SetDat, NumbersCommentsAndOneAlleleLoci) {
  scratch_folder folder;
  // Header " 2junk\t+3" gives 2 loci and 3 subjects. SNP2's empty second field makes it a
  // one-allele T locus, so the first subject's "2" there is stored as 0 and noted as i=1 fumei =2,
  // and S2's 7 likewise. "2x" reads as 2 and S3's empty field as 0. The comment line in the
  // target's place gives mode 0.
  const std::string path = folder.write(
      "d.txt",
      "# head comment 1\n# head comment 2\n\n# before the header\n 2junk\t+3\tignored\n"
      "# before a locus\nSNP1\tA\tG\tignored\nSNP2\tT\t\tC\n"
      "# before a subject\nA-very-long-subject-name-kept-whole\t 1\t2x\t2\n"
      "S2\t-1\t 3\t7\nS3\t5\t\t0\n# directly before the target\tx\n");
  genotype_data g_Data;
  std::string trace;
  const estimate_set run = load(path, g_Data, 2, 3, &trace);
  EXPECT_EQ(g_Data.Locus_List[1].Allele_Name, (std::array<std::string, 2>{"T", "T"}));
  EXPECT_EQ(g_Data.Subjects[1].Name, "A-very-long-subject-name-kept-whole");
  EXPECT_EQ(g_Data.Subjects[1].phenotype, 1);
  EXPECT_EQ(g_Data.Subjects[2].phenotype, -1);
  EXPECT_EQ(g_Data.Subjects[3].phenotype, 5);
  EXPECT_EQ(codes_of(g_Data.Subjects[1]), (std::vector<int>{2, 0}));
  EXPECT_EQ(codes_of(g_Data.Subjects[2]), (std::vector<int>{3, 0}));
  EXPECT_EQ(codes_of(g_Data.Subjects[3]), (std::vector<int>{0, 0}));
  EXPECT_EQ(run.mode, 0);
  EXPECT_EQ(trace, "file=" + path +
                       "\n# head comment 1\n# before the header\ninn=3\ng_Data->Number_of_Loci    =2\n"
                       "g_Data->Number_of_Subjects=4\n\ni=1 fumei =2\ni=2 fumei =7\ntarget\n"
                       " estimate_set->mode=0  00  00\n");
}

TEST(SetDat, LongestLineAndLongNames) {
  scratch_folder folder;
  // 'S' and 71 'n' make a 72-byte name, and "\t1\t0\t0" adds 6 bytes for 78. The file uses CR LF
  // line ends.
  const std::string name78 = std::string("S") + std::string(71, 'n') + "\t1\t0\t0";  // 78 bytes
  ASSERT_EQ(name78.size(), 78u);
  const std::string path = folder.write(
      "d.txt", "d\r\n2\t1\r\nL1\tINS\tDEL\r\nL2\tALU_LONG_NAME\r\n" + name78 + "\r\nDOMINANT\t1\r\n");
  genotype_data g_Data;
  load(path, g_Data, 2, 1);
  EXPECT_EQ(g_Data.Subjects[1].Name.size(), 72u);
  EXPECT_EQ(g_Data.Locus_List[0].Allele_Name[1], "DEL");
  EXPECT_EQ(g_Data.Locus_List[1].Allele_Name[0], "ALU_LONG_NAME");
}

// Read from the path and from the file's image in memory alike.
TEST(SetDat, MalformedFiles) {
  scratch_folder folder;
  for (const malformed_case& c : malformed_cases())
  for (const bool from_image : {false, true}) {
    const std::string path = folder.write("bad.txt", c.bytes);
    genotype_data g_Data;
    prepare(g_Data, 3, 3);
    estimate_set run;
    // Values of 99 that set_dat never sets, so any write to the run before a failure would show.
    run.mode = 99;
    run.target_haplotype = 99;
    run.target_mask = 99;
    std::string trace;
    try {
      if (from_image) set_dat(text_file_image(path), g_Data, run, &trace);
      else set_dat(path, g_Data, run, &trace);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const input_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.name << ": " << e.what();
      EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
      EXPECT_EQ(e.file(), path) << c.name;
      if (!c.detail.empty()) {
        EXPECT_EQ(e.detail(), c.detail) << c.name;
      }
    }
    EXPECT_EQ(run.mode, 99) << c.name;
    EXPECT_EQ(run.target_haplotype, 99u) << c.name;
    EXPECT_EQ(run.target_mask, 99u) << c.name;
    // Slot 0 keeps its name and key-in codes even when the file fails part way.
    EXPECT_EQ(g_Data.Subjects[0].Name, "Keyin_genotype") << c.name;
    EXPECT_EQ(codes_of(g_Data.Subjects[0]), (std::vector<int>{3, 3, 3})) << c.name;
    EXPECT_EQ(trace.rfind("file=" + path + "\n", 0), 0u) << c.name;
  }
}

TEST(SetDat, HeaderThatChangedSinceTheSelection) {
  scratch_folder folder;
  const std::string path = folder.write("d.txt", data_lines(good_lines.size()));
  struct sizes {
    int loci, subjects;
  };
  // Sizes that differ from the file's header in subjects, in loci, or one more of either must all
  // fail with counts_changed. The 3 loci and 3 subjects below match and succeed.
  for (const sizes& chosen : {sizes{3, 4}, sizes{3, 2}, sizes{2, 3}, sizes{4, 3}}) {
    genotype_data g_Data;
    prepare(g_Data, chosen.loci, chosen.subjects);
    estimate_set run;
    try {
      set_dat(path, g_Data, run);
      ADD_FAILURE() << "no error for " << chosen.loci << "/" << chosen.subjects;
    } catch (const input_error& e) {
      EXPECT_EQ(e.fault(), input_fault::counts_changed);
      EXPECT_EQ(e.line(), 3);
    }
  }
  genotype_data g_Data;
  prepare(g_Data, 3, 3);
  estimate_set run;
  EXPECT_EQ(set_dat(path, g_Data, run), 0);
}

TEST(SetDat, MissingFile) {
  scratch_folder folder;
  const std::string path = folder.path("missing.txt");
  genotype_data g_Data;
  prepare(g_Data, 2, 3);
  estimate_set run;
  run.mode = 7;
  std::string trace;
  try {
    set_dat(path, g_Data, run, &trace);
    FAIL() << "no error";
  } catch (const input_error& e) {
    EXPECT_EQ(e.fault(), input_fault::cannot_open);
    // The detail is the system's message for a file that does not exist.
    EXPECT_EQ(e.detail(), "No such file or directory");
  }
  // "ファイルが存在してません。" and the name, without a line end.
  EXPECT_EQ(trace, unopened_file_trace(path));
  EXPECT_EQ(trace, "file=" + path + "\n\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xc4\x82\xdc"
                   "\x82\xb9\x82\xf1\x81" "B" + path);
  // The run keeps its mode, since set_dat fails before reading any line.
  EXPECT_EQ(run.mode, 7);
}

}  // namespace
