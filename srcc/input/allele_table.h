// A phenotype's optional allele table: which haplotypes of its loci carry which allele name
// (NAT2*4), and which pair of alleles gives which phenotype class (中間型アセチル化). A small UTF-8
// TSV beside the data file, read into code page 932 like every other text of the library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input/genotype_choices.h"

namespace velmora {

// The allele table of the data file "nat2_adr.txt" is "nat2_adr_alleles.tsv" in the same folder
// (the last extension, if any, replaced).
std::string allele_table_path(const std::string& data_file);

struct allele_definition {
  std::uint32_t pattern = 0;  // the haplotype's bits, first locus the highest, as in the breakdown
  std::uint32_t mask = 0;     // loci that do not matter ("*", or a locus with one allele)
  std::string name;           // cp932
  std::string function;       // cp932; may be empty
  int line = 0;
};

struct class_rule {
  std::string first, second;  // allele names or function words, in either order
  std::string phenotype_class;
  int line = 0;
};

struct allele_table {
  std::vector<allele_definition> alleles;  // file order: the first that matches names a haplotype
  std::vector<class_rule> classes;         // file order: the first that matches gives the class
};

// Reads the table at `path` for the data file's `loci`. Rows (TAB-separated; empty lines and
// lines starting with "#" are passed over):
//   loci    NAME ...                       the data file's locus names in its order, once, first
//   allele  LETTER ... NAME [FUNCTION]     one allele name (or "*") per locus
//   class   WORD WORD CLASS                WORD: an allele's name or function word
// Throws input_error (cannot_open, binary_data, allele_*) naming the file and line.
allele_table read_allele_table(const std::string& path, std::span<const data_file_locus> loci);

// The table beside `data_file` (allele_table_path), for the data file's loci; null when there is
// no such file (the data file is then not read). Throws as read_allele_table and read_loci do.
std::shared_ptr<const allele_table> find_allele_table(const std::string& data_file);
std::shared_ptr<const allele_table> find_allele_table(const text_file_image& data_file);

// One diplotype named: the two allele names in table order (an unnamed haplotype last, as
// jp::undefined_allele, 未定義) and the phenotype class (未定義 too when either allele is unnamed or no
// class row fits). Texts cp932.
struct named_diplotype {
  std::string first, second;
  std::string phenotype_class;
};

// The index of the first definition matching haplotype `haplo`; none when no row names it.
std::optional<std::size_t> allele_of(const allele_table& table, std::uint32_t haplo);

named_diplotype name_diplotype(const allele_table& table, std::uint32_t first, std::uint32_t second);

// "NAT2*4/*6A": the second name without the gene part ("NAT2") that it shares with the first.
std::string diplotype_name_text(const named_diplotype& named);

}  // namespace velmora
