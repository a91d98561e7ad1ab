/*
 * Checks read_dat, which reads the header and locus lines of a genotype data file. It sets nzai
 * and ndat from the header and returns choice strings: element 0 is the header's first field as
 * written, and each later element holds one locus's numbered genotype choices joined by "\n".
 * read_loci and read_locus_names read the same locus lines. genotype_texts and choice_texts give
 * one locus's texts, and the tests require those choices, joined, to equal read_dat's string for
 * that locus. Every reader accepts a path or a text_file_image of the file and must return the
 * same results and trace. Failures throw input_error carrying fault, line and file, and leave nzai
 * at 0.
 */
#include "input/genotype_choices.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "base/c_format.h"
#include "records/faults.h"
#include "text/field_splitter.h"
#include "malformed_data_files.h"
#include "reader_test_files.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

using texts = std::vector<std::string>;

const std::string data_folder = VELMORA_TEST_DATA;
// The last choice of a two-allele locus, with code 3. A one-allele locus has only choice 0.
const std::string unknown = "3:\x95s\x96\xbe";  // 3:不明

TEST(ReadDat, WorkedExample) {
  const std::string path = data_folder + "/worked_example/data.txt";
  // Set to -1 first, so the checks show that read_dat wrote both counts.
  std::int32_t nzai = -1, ndat = -1;
  std::string trace;
  const texts choices = read_dat(path, nzai, ndat, &trace);
  EXPECT_EQ(nzai, 2);
  EXPECT_EQ(ndat, 3);
  EXPECT_EQ(choices, (texts{"2", "0:A/A\n1:A/G\n2:G/G\n" + unknown, "0:C/C"}));
  // "0:C/C" is 5 bytes: locus 2 has one allele, so it has a single choice and no last choice.
  EXPECT_EQ(choices[2].size(), 5u);
  EXPECT_EQ(splitm(choices[1]), (texts{"0:A/A", "1:A/G", "2:G/G", unknown}));
  // The trace uses "\n", and to_crlf matches it against the stored tail, which is kept with CR LF.
  // The first trace line holds the file's path, which changes from run to run, so it is built
  // here.
  EXPECT_EQ(to_crlf(trace), "file=" + path + "\r\n" + read_bytes(data_folder + "/worked_example/ck_read_dat_tail.txt"));

  // The file's image in memory reads the same.
  std::int32_t image_nzai = -1, image_ndat = -1;
  std::string image_trace;
  EXPECT_EQ(read_dat(text_file_image(path), image_nzai, image_ndat, &image_trace), choices);
  EXPECT_EQ(image_nzai, 2);
  EXPECT_EQ(image_ndat, 3);
  EXPECT_EQ(image_trace, trace);
}

TEST(ReadDat, SixteenLoci) {
  std::int32_t nzai = 0, ndat = 0;
  const texts choices = read_dat(data_folder + "/sixteen_loci/data.txt", nzai, ndat);
  EXPECT_EQ(nzai, 16);
  EXPECT_EQ(ndat, 4);
  // One choice string per locus plus element 0, so 16 loci give 17.
  ASSERT_EQ(choices.size(), 17u);
  EXPECT_EQ(choices[0], "16");
  // Element 9 is the ninth locus, the one with a single allele, so it holds only "0:A/A".
  EXPECT_EQ(choices[9], "0:A/A");
  EXPECT_EQ(choices[16], "0:A/A\n1:A/G\n2:G/G\n" + unknown);
}

// Names and alleles of every locus line in file order, past comment lines; a one-allele locus
// holds its allele in both places, and a line without alleles is refused as read_dat refuses it.
TEST(ReadLoci, NamesAndAllelesInFileOrder) {
  const std::vector<data_file_locus> loci = read_loci(data_folder + "/sixteen_loci/data.txt");
  ASSERT_EQ(loci.size(), 16u);
  for (std::size_t k = 0; k < loci.size(); ++k) {
    // Names rs01 to rs16 from "%02zu" of k + 1. Index 8, the ninth locus, has one allele and holds
    // "A" as both first and second.
    EXPECT_EQ(loci[k].name, c_format("rs%02zu", k + 1)) << k;
    EXPECT_EQ(loci[k].alleles.number_of_allele, k == 8 ? 1 : 2) << k;
    EXPECT_EQ(loci[k].alleles.first, "A") << k;
    EXPECT_EQ(loci[k].alleles.second, k == 8 ? "A" : "G") << k;
  }

  scratch_folder folder;
  // Header "2\t0" means two loci and no subjects, so the target line follows the locus lines
  // directly. L1 carries a single allele.
  const std::string path = folder.write("d.txt", "d\n2\t0\nL1\tC\nL2\tINS\tDEL\nDOMINANT\t1\n");
  EXPECT_EQ(read_locus_names(path), (texts{"L1", "L2"}));
  EXPECT_EQ(read_locus_names(text_file_image(path)), (texts{"L1", "L2"}));
  EXPECT_EQ(read_loci(text_file_image(path))[1].alleles.second, "DEL");
  // The same file with L1 carrying no allele at all must be refused from the path and from the
  // image alike.
  const std::string bare = folder.write("e.txt", "d\n2\t0\nL1\nL2\tINS\tDEL\nDOMINANT\t1\n");
  EXPECT_THROW(read_loci(bare), input_error);
  EXPECT_THROW(read_loci(text_file_image(bare)), input_error);
}

// The typed texts of each locus, and read_dat's choice string of the same line is exactly their
// choices joined by line feeds. Allele names with cp932 trail bytes 0x5C (ソ, 表) must come through
// whole.
TEST(GenotypeTexts, ByCodeAndAsReadDatJoinsThem) {
  struct locus_case {
    const char* line;
    texts genotypes;
  };
  const std::string so = "\x83\x5c", hyo = "\x95\x5c";
  // Two alleles give three genotypes plus the last text; one allele gives its one genotype only.
  const locus_case cases[] = {
      {"L1\tA\tG", {"A/A", "A/G", "G/G", "\x95s\x96\xbe"}},
      {"L2\tC", {"C/C"}},
      {"L3\tINS\tDEL", {"INS/INS", "INS/DEL", "DEL/DEL", "\x95s\x96\xbe"}},
      {"L4\t\x83\x5c\t\x95\x5c", {so + "/" + so, so + "/" + hyo, hyo + "/" + hyo, "\x95s\x96\xbe"}},
      {"L5\t\x95\x5c", {hyo + "/" + hyo}},
  };
  // Five loci and no subjects; no target line is written.
  std::string file = "d\n5\t0\n";
  for (const locus_case& c : cases) file += std::string(c.line) + "\n";
  scratch_folder folder;
  const std::string path = folder.write("d.txt", file);
  std::int32_t nzai = 0, ndat = 0;
  const texts choices = read_dat(path, nzai, ndat);
  const std::vector<data_file_locus> loci = read_loci(path);
  ASSERT_EQ(loci.size(), std::size(cases));
  for (std::size_t k = 0; k < loci.size(); ++k) {
    const texts genotypes = genotype_texts(loci[k].alleles);
    EXPECT_EQ(genotypes, cases[k].genotypes) << cases[k].line;
    const texts by_code = choice_texts(loci[k].alleles);
    ASSERT_EQ(by_code.size(), genotypes.size()) << cases[k].line;
    std::string joined;
    for (std::size_t code = 0; code < by_code.size(); ++code) {
      EXPECT_EQ(by_code[code], std::to_string(code) + ":" + genotypes[code]) << cases[k].line;
      // The "\n" goes between choices and not after the last one, matching read_dat.
      joined += (code ? "\n" : "") + by_code[code];
    }
    // k + 1 because element 0 of read_dat's result holds the header field.
    EXPECT_EQ(joined, choices[k + 1]) << cases[k].line;
  }
}

// Unlike set_dat's trace, every head line is echoed, and of the lines read for a locus all but
// the first.
TEST(ReadDat, TraceEchoesCommentLinesItsOwnWay) {
  scratch_folder folder;
  // The header field " 02" is read as the number 2 while the raw text is kept as element 0.
  // "extra" after the two counts is ignored.
  const std::string path = folder.write(
      "d.txt",
      "# c1\n# c2\ndescription\n# c3\n 02\t150\textra\n"
      "# before locus 1\nL1\tC\tT\n# two comments\n# before locus 2\nL2\tINS\n" +
          std::string(150 * 5, '\n'));  // room for the 150 subjects the header promises
  std::int32_t nzai = 0, ndat = 0;
  std::string trace;
  const texts choices = read_dat(path, nzai, ndat, &trace);
  EXPECT_EQ(nzai, 2);
  EXPECT_EQ(ndat, 150);
  EXPECT_EQ(choices[0], " 02");
  // "0:C/C\n1:C/T\n2:T/T\n" is 18 bytes and the last choice is "3:" plus 4 bytes, so 24 in all.
  EXPECT_EQ(choices[1].size(), 24u);
  EXPECT_EQ(choices[2], "0:INS/INS");
  // "# before locus 1" and "# two comments" are each the first line read for their locus, so they
  // are not echoed. "# before locus 2" is echoed.
  EXPECT_EQ(trace, "file=" + path +
                       "\n# c1\n# c2\ndescription\n# c3\n 02\t150\textra\ninn=3\nnzai=2,ndat=150\n"
                       "L1\tC\tT\nsetlocus_ss[1]=0:C/C\n1:C/T\n2:T/T\n" + unknown +
                       "\n# before locus 2\nL2\tINS\nsetlocus_ss[2]=0:INS/INS\n");
}

TEST(ReadDat, LongAlleleNamesAreKeptWhole) {
  scratch_folder folder;
  const std::string path = folder.write("d.txt", "d\n2\t0\nL1\tALU_INS\tALU_DEL\nL2\tDEL4\n");
  std::int32_t nzai = 0, ndat = 0;
  const texts choices = read_dat(path, nzai, ndat);
  EXPECT_EQ(choices[1], "0:ALU_INS/ALU_INS\n1:ALU_INS/ALU_DEL\n2:ALU_DEL/ALU_DEL\n" + unknown);
  EXPECT_EQ(choices[2], "0:DEL4/DEL4");
  EXPECT_EQ(ndat, 0);
}

// The malformed files are shared with set_dat's test. read_dat stops after the locus lines, so
// read_dat_reaches tells whether it meets the fault at all. When it does not, it must succeed with
// 3 loci and 4 choice strings.
TEST(ReadDat, MalformedFiles) {
  scratch_folder folder;
  for (const malformed_case& c : malformed_cases()) {
    const std::string path = folder.write("bad.txt", c.bytes);
    std::int32_t nzai = 5, ndat = 5;
    std::string trace;
    try {
      const texts choices = read_dat(path, nzai, ndat, &trace);
      EXPECT_FALSE(c.read_dat_reaches) << c.name << ": no error";
      EXPECT_EQ(nzai, 3) << c.name;
      EXPECT_EQ(choices.size(), 4u) << c.name;
    } catch (const input_error& e) {
      EXPECT_TRUE(c.read_dat_reaches) << c.name << ": " << e.what();
      EXPECT_EQ(e.fault(), c.fault) << c.name << ": " << e.what();
      EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
      EXPECT_EQ(e.file(), path) << c.name;
      if (!c.detail.empty()) {
        EXPECT_EQ(e.detail(), c.detail) << c.name;
      }
      // Started at 5, so this shows that a failure resets nzai.
      EXPECT_EQ(nzai, 0) << c.name;
    }
    // rfind at position 0 tests that the trace starts with the file line, which is written before
    // any failure.
    EXPECT_EQ(trace.rfind("file=" + path + "\n", 0), 0u) << c.name;
  }
}

TEST(ReadDat, MissingFileOrFolder) {
  scratch_folder folder;
  const std::string missing_line = "\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xc4\x82\xdc"
                                   "\x82\xb9\x82\xf1\x81" "B";  // ファイルが存在してません。
  // A missing file, and the folder path with an empty name; both must fail to open.
  for (const std::string& path : {folder.path("missing.txt"), folder.path("")}) {
    std::int32_t nzai = 5, ndat = 5;
    std::string trace;
    try {
      read_dat(path, nzai, ndat, &trace);
      ADD_FAILURE() << path << ": no error";
    } catch (const input_error& e) {
      EXPECT_EQ(e.fault(), input_fault::cannot_open);
      EXPECT_FALSE(e.detail().empty());
    }
    EXPECT_EQ(nzai, 0);
    // Only nzai is reset when the file cannot be opened; ndat keeps its 5.
    EXPECT_EQ(ndat, 5);
    // After the file line, the trace ends with the message text followed directly by the path,
    // with no line end.
    EXPECT_EQ(trace, "file=" + path + "\n" + missing_line + path);
  }
}

TEST(ReadLocusNames, FieldOneOfEachLocusLineInFileOrder) {
  EXPECT_EQ(read_locus_names(std::string(VELMORA_EXAMPLES) + "/nat2_adr.txt"),
            (std::vector<std::string>{"rs1801279", "rs1041983", "rs1801280", "rs1799929",
                                      "rs1799930", "rs1208", "rs1799931"}));
  // A path that does not exist throws rather than returning an empty list.
  EXPECT_THROW(read_locus_names("no/such/file.txt"), input_error);
}

}  // namespace
