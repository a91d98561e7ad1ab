/*
 * Builds the scan's report text from a finished scan_result. It writes the loci and subject
 * counts, the affected and unaffected counts with the common penetrance, and the candidate line,
 * which adds the permutation count when permutations ran. It then writes one ranked table line per
 * row in the result's order, with a short form for failed and untested rows. It ends with the
 * first row's penetrances when associated_row accepts it, or else that row's adjusted p when it
 * was tested.
 */
#include "scan/scan_text.h"

#include <algorithm>
#include <cstddef>

#include "base/c_format.h"
#include "input/haplotype_texts.h"
#include "risk/result_texts.h"
#include "text/jp_texts.h"

namespace velmora {

namespace {

// The strongest row's penetrance section, worded as a run's for its target.
void append_row_penetrances(const scan_row& row, const genotype_data& subjects, std::string& out) {
  // The row's fields are copied into a penetrance_estimates so append_penetrances words them as a
  // run's result; target_mask carries the `*` loci.
  penetrance_estimates model;
  model.mode = row.mode;
  model.target = row.haplotype;
  model.target_mask = row.mask;
  model.penetrance = row.penetrance;
  model.interval = row.penetrance_ci;
  append_penetrances(out, model, subjects.Locus_List);
}

}  // namespace

// An unknown mode gives an empty string, so its table column is left blank.
const char* scan_mode_name(std::int32_t mode) {
  switch (mode) {
    case mode_dominant: return jp::scan_mode_dominant;
    case mode_recessive: return jp::scan_mode_recessive;
    case mode_genotype: return jp::scan_mode_genotype;
    default: return "";
  }
}

std::string scan_text(const scan_result& scan, const genotype_data& subjects, double min_frequency) {
  std::string out;
  append_format(out, jp::loci_count_line, static_cast<int>(subjects.Number_of_Loci));
  append_format(out, jp::subject_count_line, static_cast<int>(subjects.Number_of_Subjects));
  out += jp::scan_title;
  append_format(out, jp::scan_subjects, scan.null.affected, scan.null.unaffected);
  append_format(out, jp::scan_common_penetrance, scan.null.case_share);
  const auto untested = std::count_if(scan.rows.begin(), scan.rows.end(), [](const scan_row& row) {
    return !row.failure && !row.tested;
  });
  // Failed rows stay in this count alongside the tested rows, matching adjusted_p's Bonferroni
  // over the rows tested or failed; only the untested rows are taken out.
  const int tests = static_cast<int>(scan.rows.size()) - static_cast<int>(untested);
  if (scan.permutations > 0)
    append_format(out, jp::scan_candidates_permuted, scan.candidates, min_frequency, tests, scan.permutations);
  else
    append_format(out, jp::scan_candidates, scan.candidates, min_frequency, tests);
  out += jp::scan_header;
  for (std::size_t r = 0; r < scan.rows.size(); ++r) {
    const scan_row& row = scan.rows[r];
    // The target as its pattern (`*` where it leaves a locus open) and its alleles.
    const std::string haplotype = int2binary(subjects.Number_of_Loci, row.haplotype, row.mask) + "  " +
                                  haplotype_text(row.haplotype, subjects.Locus_List, row.mask);
    // Rank is the 1-based position in the sorted rows. Failed and untested rows are sorted last,
    // so they rank after every tested row.
    const int rank = static_cast<int>(r) + 1;
    if (row.failure)
      append_format(out, jp::scan_failed_row, rank, row.frequency, scan_mode_name(row.mode),
                    haplotype.c_str());
    else if (!row.tested)
      append_format(out, jp::scan_untested_row, rank, row.frequency, scan_mode_name(row.mode),
                    row.statistic, row.df, haplotype.c_str());
    else
      append_format(out, "%7d %7.4f  %-12s %8.3f %6d %10.3e %10.3e  %s\r\n", rank, row.frequency,
                    scan_mode_name(row.mode), row.statistic, row.df, row.p_value,
                    scan_adjusted_p(scan, row), haplotype.c_str());
  }
  // Only the first row is looked at, because the rows are sorted by p. A failed or untested first
  // row prints neither section.
  if (const scan_row* associated = associated_row(scan)) {
    out += jp::scan_strongest;
    append_row_penetrances(*associated, subjects, out);
  } else if (!scan.rows.empty() && !scan.rows.front().failure && scan.rows.front().tested) {
    append_format(out, jp::scan_none_associated, scan_adjusted_p(scan, scan.rows.front()));
  }
  return out;
}

}  // namespace velmora
