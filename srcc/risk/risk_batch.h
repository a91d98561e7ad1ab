// Many risk calculations around one data file: a sample sheet of keyed-in genotypes, one
// estimation per distinct genotype (each exactly the calculation the window runs for it), run on
// several threads, and the results table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/genotype_choices.h"
#include "risk/risk_calculation.h"


// What makes a sample sheet unusable as a whole.
enum class sheet_fault {
  empty,             // no header line
  first_column,      // the header does not start with sample_id; detail: the first column
  unknown_column,    // detail: the column name
  duplicate_column,  // detail: the column name
  missing_column,    // detail: the locus name
  duplicate_locus,   // the data file has two loci of this name; detail: the name
};

class sheet_error : public std::runtime_error {
 public:
  sheet_error(sheet_fault fault, std::string detail);
  sheet_fault fault() const { return fault_; }
  const std::string& detail() const { return detail_; }  // UTF-8

 private:
  sheet_fault fault_;
  std::string detail_;
};

// Why one row of the sheet is not estimated (the rest of the batch goes on).
enum class row_fault {
  none,
  column_count,     // detail: the number of columns found
  empty_sample_id,
  bad_code,         // detail: locus name and the cell
  unknown_choice,   // detail: locus name and the cell
};

struct batch_row {
  int line = 0;            // 1-based line of the sheet
  std::string sample_id;   // UTF-8, as written (blanks around it dropped)
  std::vector<std::uint8_t> codes;  // one per locus in data-file order; empty for a bad row
  row_fault fault = row_fault::none;
  std::string fault_detail;  // UTF-8
  std::size_t genotype = 0;  // index into batch_sheet::genotypes (good rows only)
};

struct batch_sheet {
  std::vector<batch_row> rows;                      // input order
  std::vector<std::vector<std::uint8_t>> genotypes;  // distinct, in order of first appearance
};

// Reads the sheet text: UTF-8 when it is valid UTF-8 (a leading BOM skipped), else code page 932.
// Lines end with LF, a CR before it dropped; empty lines are skipped. The header is "sample_id"
// and one column per locus, named as in `locus_names` (cp932, data-file order) in any order, each
// exactly once. A cell is a code 0..3 or a choice text "c:..." that must equal line c of the
// locus's choice string in `choices` (read_dat's result, [k] for locus k); a code the locus has no
// choice line for (1..3 at a one-allele locus) is a bad row as well. Throws sheet_error.
batch_sheet parse_batch_sheet(std::string_view bytes, const std::vector<std::string>& locus_names,
                              const std::vector<std::string>& choices);

// One distinct genotype's result.
struct batch_estimate {
  std::exception_ptr failure;  // set when the calculation threw; nothing else is valid then
  double risk = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  std::int32_t diplotypes = 0;  // number_of_combi of the keyed-in pack
  bool has_top = false;         // false when no diplotype reaches the reporting cut
  std::string top_first, top_second;  // haplotype texts of the first breakdown row, cp932
  double top_probability = 0.0;
  std::string risk_text;  // cp932, CR LF, as the window shows it
};

// Runs one calculation per genotype: `base` with its genotype replaced and no estimates file and
// no trace written. Results are stored by genotype index, so they do not depend on `jobs` (0 is
// taken as 1). `progress(done, total)` is called after each genotype, one call at a time.
std::vector<batch_estimate> estimate_genotypes(
    const risk_request& base, const std::vector<std::vector<std::uint8_t>>& genotypes,
    unsigned jobs, const std::function<void(std::size_t, std::size_t)>& progress = {});

// The results table, UTF-8 with LF line ends: a header line, then one line per row of the sheet
// in input order. `status` holds each row's status text ("ok" or its reason), worded by the
// caller. Columns: sample_id, one code per locus (data-file order), risk, risk_full, lower,
// lower_full, upper, upper_full, diplotypes, top_diplotype_1, top_diplotype_2,
// top_probability, top_probability_full, status. "_full" columns are "%.17g", the others "%.4f".
std::string batch_table(const std::vector<std::string>& locus_names, const batch_sheet& sheet,
                        const std::vector<batch_estimate>& estimates,
                        const std::vector<std::string>& status);

// A file name for each row's risk text, "<name>.txt": bytes / \ : * ? " < > | and control bytes
// become "_", a leading "." becomes "_", names are cut to 200 bytes (at a character boundary);
// a name equal, ignoring ASCII case, to one given to an earlier row gets "~2", "~3", ... before
// ".txt". Empty for bad rows.
std::vector<std::string> risk_text_file_names(const batch_sheet& sheet);
