/*
 * Renders a scan as a TAB-separated table: a header, then one line per row ranked from 1.
 * scan_table writes each row's fixed cells from rank to status, then append_basis adds the class
 * counts, the null fit, the optional population penetrances (through append_population), -log10 p
 * and the permutation p-values. Header and rows add columns under the same two conditions, a
 * nonzero prevalence and scan.permutations > 0, so both must change together or cells shift under
 * the wrong headings.
 */
#include "scan_table.h"

#include <cstddef>

#include "base/c_format.h"
#include "input/haplotype_texts.h"
#include "risk/class_support.h"
#include "risk/prevalence.h"
#include "risk/result_texts.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

// With a prevalence: the prevalence and the penetrances as population values.
void append_population(std::string& out, const scan_result& scan, const scan_row& row, double prevalence) {
  // Three column triples are always written; classes past the model's count get empty cells so
  // every line has the same number of columns.
  const std::size_t classes = model_class_count(row.mode);
  append_format(out, "\t%g", prevalence);
  for (std::size_t c = 0; c < 3; ++c) {
    // A failed row, or a class whose support is not_estimable, leaves its three population cells
    // empty instead of converting its estimates.
    if (c < classes && !row.failure && support_of(row.classes[c]) != class_support::not_estimable) {
      const auto population = [&](double p) {
        // The estimate and both interval bounds are converted with the same null-fit case share
        // and the given prevalence.
        return population_penetrance(p, scan_case_share(scan.null), prevalence);
      };
      append_format(out, "\t%.6f\t%.6f\t%.6f", population(row.penetrance[c]),
                    population(row.penetrance_ci[c][0]), population(row.penetrance_ci[c][1]));
    } else {
      out += "\t\t\t";
    }
  }
}

// The cells after the status: each class's expected subjects and affected, the null fit's log10
// likelihood and the case share, with a prevalence the penetrances as population values, then
// -log10 p and with permutations the empirical and the family-wise p.
void append_basis(std::string& out, const scan_result& scan, const scan_row& row, double prevalence) {
  const std::size_t classes = model_class_count(row.mode);
  for (std::size_t c = 0; c < 3; ++c) {
    if (c < classes && !row.failure)
      append_format(out, "\t%.4f\t%.4f", row.classes[c].subjects, row.classes[c].affected);
    else
      out += "\t\t";
  }
  // These two cells come from the null fit shared by the whole scan, so every line repeats them.
  append_format(out, "\t%.6f\t%.4f", scan.null.log10_likelihood, scan_case_share(scan.null));
  if (prevalence != 0.0) append_population(out, scan, row, prevalence);
  // The test's strength without underflow, then what the permutations give.
  const bool tested = !row.failure && row.tested;
  // A failed or untested row still writes the empty cell, and the two permutation cells below, so
  // later columns stay in place.
  out += tested ? c_format("\t%.6f", row.minus_log10_p) : "\t";
  if (scan.permutations > 0)
    out += tested ? c_format("\t%.6g\t%.6g", row.permutation_p, row.familywise_p) : "\t\t";
}

}  // namespace

std::string scan_table(const scan_result& scan, const genotype_data& subjects,
                       const std::vector<std::string>& status, double prevalence) {
  std::string out =
      "rank\thaplotype\talleles\tfrequency\tmodel\tp0\tp0_lower\tp0_upper\tp1\tp1_lower\tp1_upper"
      "\tp2\tp2_lower\tp2_upper\tlog10_likelihood\tstatistic\tdf\tp_value\tadjusted_p\tem_steps"
      "\tstatus\tn0\tn0_affected\tn1\tn1_affected\tn2\tn2_affected\tnull_log10_likelihood\tcase_share";
  if (prevalence != 0.0)
    out += "\tprevalence\tp0_population\tp0_population_lower\tp0_population_upper\tp1_population"
           "\tp1_population_lower\tp1_population_upper\tp2_population\tp2_population_lower"
           "\tp2_population_upper";
  out += "\tlog10_p";
  if (scan.permutations > 0) out += "\tp_perm\tp_fwer";
  out += "\n";
  for (std::size_t r = 0; r < scan.rows.size(); ++r) {
    const scan_row& row = scan.rows[r];
    append_format(out, "%zu\t", r + 1);
    out += int2binary(subjects.Number_of_Loci, row.haplotype, row.mask) + "\t" +
           cp932_to_utf8(haplotype_text(row.haplotype, subjects.Locus_List, row.mask));
    append_format(out, "\t%.6f\t", row.frequency);
    out += mode_word(row.mode);
    if (row.failure) {
      // 15 tabs fill the cells between model and status: nine penetrance cells, log10_likelihood,
      // statistic, df, p_value, adjusted_p and em_steps.
      out += std::string(15, '\t');
    } else {
      const std::size_t classes = model_class_count(row.mode);
      for (std::size_t c = 0; c < 3; ++c) {
        if (c < classes)
          append_format(out, "\t%.6f\t%.6f\t%.6f", row.penetrance[c], row.penetrance_ci[c][0],
                        row.penetrance_ci[c][1]);
        else
          out += "\t\t\t";
      }
      append_format(out, "\t%.6f\t%.6f\t%d", row.log10_likelihood, row.statistic, row.df);
      // A fitted but untested row still shows its likelihood, statistic and df; only its two
      // p-values are blank.
      if (row.tested)
        append_format(out, "\t%.6g\t%.6g", row.p_value, row.adjusted_p);
      else
        out += "\t\t";
      append_format(out, "\t%d", row.em_steps);
    }
    // status.at throws std::out_of_range when `status` has fewer entries than the scan has rows,
    // instead of reading past its end.
    out += "\t" + status.at(r);
    append_basis(out, scan, row, prevalence);
    out += "\n";
  }
  return out;
}
