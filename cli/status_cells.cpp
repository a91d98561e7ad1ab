/*
 * Builds the text of the results table's status cell for each sample row. row_status gives "ok"
 * with any absent loci and notes, or "bad row" with the line and a reason chosen by the fault
 * kind. failed_status words an estimation failure. onset_status appends or swaps in the support
 * words of the weakest class. Every result passes through one_cell, so it cannot break the TSV
 * row.
 */
#include "status_cells.h"

#include "base/c_format.h"
#include "basis_texts.h"

using namespace velmora;

namespace {

// Falls out of the switch for none and for any value not listed, giving "unreadable row".
// row_status only calls it for faults other than none.
std::string row_fault_text(const batch_row& row) {
  switch (row.fault) {
    case row_fault::none:
      break;
    case row_fault::column_count:
      return "wrong number of columns (" + row.fault_detail + ")";
    case row_fault::empty_sample_id:
      return "empty sample_id";
    case row_fault::bad_code:
      return "genotype code not 0, 1, 2 or 3 at " + row.fault_detail;
    case row_fault::unknown_choice:
      return "no such genotype choice at " + row.fault_detail;
    case row_fault::absent_locus:
      return "the file has no site " + row.fault_detail + " (--absent-loci unknown takes it as unknown)";
    case row_fault::allele_mismatch:
      return "the alleles at " + row.fault_detail + " are not those of the data file";
    case row_fault::strand_ambiguous:
      return "the strand-ambiguous site " + row.fault_detail +
             " has REF/ALT the other way round than the data file: a swap cannot be told from a strand flip "
             "(--absent-loci unknown takes it as unknown)";
    case row_fault::haploid:
      return "a haploid call at " + row.fault_detail + " (--haploid unknown takes it as unknown)";
  }
  return "unreadable row";
}

}  // namespace

std::string one_cell(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string row_status(const batch_row& row) {
  if (row.fault == row_fault::none) {
    // For example, absent_loci "rs4" with no notes gives "ok; rs4 absent, taken as unknown".
    std::string status = row.absent_loci.empty() ? "ok" : "ok; " + row.absent_loci + " absent, taken as unknown";
    if (!row.notes.empty()) status += "; " + row.notes;
    return one_cell(status);
  }
  // A row whose line is 0 gets no line number in its text.
  if (row.line == 0) return one_cell("bad row: " + row_fault_text(row));
  return one_cell(c_format("bad row (line %d): ", row.line) + row_fault_text(row));
}

std::string failed_status(const std::string& reason) { return one_cell("failed: " + reason); }

std::string onset_status(const std::string& status, const onset_basis& basis) {
  if (!basis.weakest) return status;
  const std::string words = class_support_text(basis, *basis.weakest);
  if (words.empty()) return status;
  // When the weakest class is not estimable, its words replace the status instead of being
  // appended to it.
  if (basis.support() == class_support::not_estimable) return one_cell(words);
  return one_cell(status + "; " + words);
}
