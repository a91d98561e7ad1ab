/*
 * Exercises the allele table reader against three fixed loci. A loci row comes first; allele rows
 * become bit patterns with masks, and class rows map pairs of allele names or function words to
 * phenotype texts held in code page 932. Malformed rows must raise input_error naming the file,
 * line and a compact detail. Lookups are also checked: allele_of returns the first row matching a
 * haplotype, and name_diplotype returns the first class rule fitting a pair in either order.
 * Lastly, the table is looked for beside a data file. Every file is written through
 * scratch_folder.
 */
#include "input/allele_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_test_files.h"
#include "records/faults.h"
#include "text/jp_texts.h"

using namespace velmora;

namespace {

// Three loci: two bi-allelic, the last with one allele only.
const std::vector<data_file_locus> loci = {
    {"L1", {2, "A", "G"}, ""}, {"L2", {2, "C", "T"}, ""}, {"L3", {1, "G", "G"}, ""}};
// The loci row must list the data loci in their own order and appear once, before any allele row.
const std::string loci_line = "loci\tL1\tL2\tL3\n";

// 中間型 as UTF-8 (the table) and code page 932 (what the library holds).
const std::string intermediate_utf8 = "\xe4\xb8\xad\xe9\x96\x93\xe5\x9e\x8b";
const std::string intermediate_cp932 = "\x92\x86\x8a\xd4\x8c\x5e";

// The CRLF row, the blank line and the comment row check that these are tolerated. File lines run
// loci 1, comment 2, X*1 3, X*2 4, blank 5, X*3 6, Y*9 7, then class rows 8 to 11.
const std::string table_text = loci_line +
                               "# A* names any allele at L2; rows are tried in file order\n"
                               "allele\tA\tC\tG\tX*1\tnormal\r\n"
                               "allele\tG\tT\tG\tX*2\tlow\n"
                               "\n"
                               "allele\tA\t*\t*\tX*3\n"
                               "allele\tG\tC\tG\tY*9\tnormal\n"
                               "class\tX*1\tX*1\trapid\n"
                               "class\tnormal\tlow\t" + intermediate_utf8 + "\n"
                               "class\tnormal\tnormal\tshadowed-by-the-first\n"
                               "class\tlow\tlow\tslow\n";

allele_table good_table(const scratch_folder& folder) {
  return read_allele_table(folder.write("t_alleles.tsv", table_text), loci);
}

TEST(AlleleTable, ReadsRowsInFileOrderWithPatternsAndMasks) {
  scratch_folder folder;
  // As a spreadsheet saves it, with a byte order mark: the same table.
  const allele_table marked = read_allele_table(folder.write("m_alleles.tsv", "\xef\xbb\xbf" + table_text), loci);
  EXPECT_EQ(marked.alleles.size(), 4u);
  const allele_table table = good_table(folder);
  ASSERT_EQ(table.alleles.size(), 4u);
  // First locus the highest bit; the one-allele locus L3 is masked, as is every "*".
  EXPECT_EQ(table.alleles[0].pattern, 0b000u);
  EXPECT_EQ(table.alleles[0].mask, 0b001u);
  EXPECT_EQ(table.alleles[1].pattern, 0b110u);
  EXPECT_EQ(table.alleles[2].mask, 0b011u);
  // X*3's row has no function field, so the function is empty.
  EXPECT_EQ(table.alleles[2].function, "");
  EXPECT_EQ(table.alleles[1].line, 4);
  ASSERT_EQ(table.classes.size(), 4u);
  EXPECT_EQ(table.classes[1].phenotype_class, intermediate_cp932);
  EXPECT_EQ(table.classes[3].line, 11);
}

TEST(AlleleTable, BadRowsNameTheFileLineAndWhatIsWrong) {
  struct bad_case {
    const char* what;
    std::string text;
    input_fault fault;
    int line;
    std::string detail;
  };
  // Details are '|'-joined: for field errors the kind, the fields found and the accepted count. An
  // allele row takes kind, three loci, a name and an optional function, so 5-6; a class row takes
  // exactly 4. A loci detail is found|expected, so a missing loci row gives an empty first part.
  const bad_case cases[] = {
      {"unknown kind", loci_line + "alele\tA\tC\tG\tX*1\n", input_fault::allele_row_kind, 2, "alele"},
      {"allele row short of a locus", loci_line + "allele\tA\tC\tX*1\n", input_fault::allele_row_fields, 2,
       "allele|4|5-6"},
      {"allele row with a field too many", loci_line + "allele\tA\tC\tG\tX*1\tn\tx\n",
       input_fault::allele_row_fields, 2, "allele|7|5-6"},
      {"allele without a name", loci_line + "allele\tA\tC\tG\t\tnormal\n", input_fault::allele_row_fields, 2,
       "allele|4|5-6"},
      {"allele the locus lacks", loci_line + "allele\tA\tc\tG\tX*1\n", input_fault::allele_letter, 2, "L2|c|C/T"},
      {"allele row before the loci row", "allele\tA\tC\tG\tX*1\n" + loci_line, input_fault::allele_loci, 1,
       "|L1,L2,L3"},
      {"loci in another order", "# c\nloci\tL2\tL1\tL3\n", input_fault::allele_loci, 2, "L2,L1,L3|L1,L2,L3"},
      {"a second loci row", loci_line + loci_line, input_fault::allele_loci, 2, "L1,L2,L3|L1,L2,L3"},
      {"class row of two fields", loci_line + "allele\tA\tC\tG\tX*1\nclass\tX*1\tfast\n",
       input_fault::allele_row_fields, 3, "class|3|4"},
      {"class word that names no allele", loci_line + "class\tX*1\tX*2\tfast\nallele\tA\tC\tG\tX*1\n",
       input_fault::allele_word, 2, "X*2"},
      {"not UTF-8", loci_line + "allele\tA\tC\tG\tX\xff\n", input_fault::allele_text, 2, ""},
      {"a character code page 932 lacks", loci_line + "allele\tA\tC\tG\tX\xf0\x9f\x98\x80\n",
       input_fault::allele_text, 2, ""},
      {"a NUL byte", loci_line + std::string("allele\tA\0", 9), input_fault::binary_data, 2, ""},
  };
  scratch_folder folder;
  for (const bad_case& c : cases) {
    // The same file name is rewritten for each case.
    const std::string path = folder.write("bad_alleles.tsv", c.text);
    try {
      read_allele_table(path, loci);
      ADD_FAILURE() << c.what << ": read";
    } catch (const input_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what;
      EXPECT_EQ(e.file(), path) << c.what;
      EXPECT_EQ(e.line(), c.line) << c.what;
      EXPECT_EQ(e.detail(), c.detail) << c.what;
    }
  }
}

TEST(AlleleTable, FirstMatchingRowNamesAHaplotypeAndNoneIsForced) {
  scratch_folder folder;
  const allele_table table = good_table(folder);
  const struct {
    std::uint32_t haplo;
    std::optional<std::size_t> allele;
  } cases[] = {
      {0b000, 0},             // A C G: X*1, though X*3 (A * *) matches too
      {0b001, 0},             // the one-allele locus never matters
      {0b010, 2},             // A T G: only X*3's "*" fits
      {0b110, 1},             // G T G: X*2
      {0b100, 3},             // G C G: Y*9
      {0b111, 1},
  };
  // For 0b111, L3 is masked, so it matches X*2 (110 mask 001) before Y*9 is tried.
  for (const auto& c : cases) EXPECT_EQ(allele_of(table, c.haplo), c.allele) << c.haplo;
  const allele_table only_x2{{table.alleles[1]}, {}};
  // No fallback row: a haplotype that matches nothing gives nullopt.
  EXPECT_EQ(allele_of(only_x2, 0b000), std::nullopt);
}

TEST(AlleleTable, PairsGetTheFirstFittingClassInEitherOrder) {
  scratch_folder folder;
  const allele_table table = good_table(folder);
  const std::string undefined = jp::undefined_allele;
  const struct {
    const char* what;
    std::uint32_t first, second;
    named_diplotype named;
    std::string text;
  } cases[] = {
      {"by names, before the function rule", 0b000, 0b000, {"X*1", "X*1", "rapid"}, "X*1/*1"},
      {"by function words", 0b000, 0b110, {"X*1", "X*2", intermediate_cp932}, "X*1/*2"},
      {"the other order: names in table order", 0b110, 0b000, {"X*1", "X*2", intermediate_cp932}, "X*1/*2"},
      {"functions in the rule's other order", 0b110, 0b100, {"X*2", "Y*9", intermediate_cp932}, "X*2/Y*9"},
      {"a pair no rule covers", 0b010, 0b110, {"X*2", "X*3", undefined}, "X*2/*3"},
  };
  for (const auto& c : cases) {
    const named_diplotype named = name_diplotype(table, c.first, c.second);
    EXPECT_EQ(named.first, c.named.first) << c.what;
    EXPECT_EQ(named.second, c.named.second) << c.what;
    EXPECT_EQ(named.phenotype_class, c.named.phenotype_class) << c.what;
    EXPECT_EQ(diplotype_name_text(named), c.text) << c.what;
  }
  // Nothing names G C G without Y*9: the pair keeps its named half first, and no class.
  const allele_table without_y{{table.alleles[0], table.alleles[1]}, table.classes};
  // 0b100 fits neither X*1 (000) nor X*2 (110) under mask 001, so the named half moves first even
  // though it was passed second.
  const named_diplotype named = name_diplotype(without_y, 0b100, 0b000);
  EXPECT_EQ(named.first, "X*1");
  EXPECT_EQ(named.second, undefined);
  EXPECT_EQ(named.phenotype_class, undefined);
  EXPECT_EQ(diplotype_name_text(named), "X*1/" + undefined);
}

TEST(AlleleTable, FoundBesideTheDataFileOnlyWhenThere) {
  // The data file's extension is replaced by _alleles.tsv, or the suffix is appended when there is
  // none.
  EXPECT_EQ(allele_table_path("dir/nat2_adr.txt"), "dir/nat2_adr_alleles.tsv");
  EXPECT_EQ(allele_table_path("data"), "data_alleles.tsv");
  scratch_folder folder;
  const std::string data = folder.write("d.txt", "two loci\n3\t1\nL1\tA\tG\nL2\tC\tT\nL3\tG\nS1\t1\t0\t0\t0\nDOMINANT\t1\n");
  // Without the companion file the result is null; it is not an error.
  EXPECT_EQ(find_allele_table(data), nullptr);
  folder.write("d_alleles.tsv", table_text);
  const std::shared_ptr<const allele_table> table = find_allele_table(data);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->alleles.size(), 4u);
}

}  // namespace
