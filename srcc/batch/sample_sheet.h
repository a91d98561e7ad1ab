// The sample sheet of `batch`: one keyed-in genotype per row, read against the loci of the data
// file, with the distinct genotypes the library estimates once each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "input/genotype_choices.h"
#include "records/faults.h"

namespace velmora {

// The first column of the sheet and of the result tables.
inline constexpr std::string_view sample_id_column = "sample_id";

// Why one row of the sheet is not estimated (the rest of the batch goes on).
enum class row_fault {
  none,
  column_count,     // detail: the number of columns found
  empty_sample_id,
  bad_code,         // detail: locus name and the cell
  unknown_choice,   // detail: locus name and the cell
  absent_locus,     // the cohort file lacks the locus; detail: its name
  allele_mismatch,  // the cohort's alleles are not the data file's; detail: locus and alleles
  strand_ambiguous, // an A/T or C/G locus the cohort has the other way round; detail: locus and alleles
  haploid,          // a haploid call (without --haploid unknown); detail: the locus
};

struct batch_row {
  int line = 0;            // 1-based line of the sheet; 0 for a sample of a cohort file
  std::string sample_id;   // UTF-8, as written (blanks around it dropped)
  std::vector<std::uint8_t> codes;  // one per locus in data-file order; empty for a bad row
  row_fault fault = row_fault::none;
  std::string fault_detail;  // UTF-8
  std::size_t genotype = 0;  // index into batch_sheet::genotypes (good rows only)
  std::string absent_loci;   // loci a cohort file lacks, taken as unknown (UTF-8, ", "-separated)
  std::string notes;         // other calls taken as unknown, "; "-separated (UTF-8)
};

struct batch_sheet {
  std::vector<batch_row> rows;                      // input order
  std::vector<std::vector<std::uint8_t>> genotypes;  // distinct, in order of first appearance
};

// Collects the rows in order, giving each good row the index of its genotype among the distinct
// genotypes.
class batch_sheet_builder {
 public:
  void add(batch_row row);
  batch_sheet take() { return std::move(sheet_); }

 private:
  batch_sheet sheet_;
  std::map<std::vector<std::uint8_t>, std::size_t> index_of_genotype_;
};

// Reads the sheet text: UTF-8 when it is valid UTF-8 (a leading BOM skipped), else code page 932.
// TAB-separated, fields quoted as spreadsheets write them (read_table_rows); empty lines are
// skipped. The header is "sample_id" (case and blanks around it ignored) and one column per
// locus, named as in `loci` (the data file's, in its order) in any order, each exactly once. A cell
// is a code 0..3 or a choice text "c:..." that must equal the locus's choice of code c
// (choice_texts); a code the locus has no choice for (1..3 at a one-allele locus) is a bad row as
// well. Throws sheet_error naming `file` (the sheet's name, for messages).
batch_sheet parse_batch_sheet(std::string_view bytes, const std::vector<data_file_locus>& loci,
                              const std::string& file = {});

}  // namespace velmora
