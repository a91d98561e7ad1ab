/*
 * Builds the standard-error text of a scan: the refusal of data that lacks affected or unaffected
 * subjects, and the closing summary. The summary counts tested and untested rows and reports the
 * first row of `scan.rows` as the strongest. Permutation p-values and the failure warning appear
 * only when permutations ran. It ends with the 0.05 verdict from associated_row and
 * scan_adjusted_p, naming the adjustment method used.
 */
#include "scan_summary.h"

#include "base/c_format.h"
#include "messages.h"

using namespace velmora;

std::string describe_no_contrast(const std::string& data_file, const no_phenotype_contrast& e) {
  return terminal_text(data_file) +
         c_format(": a scan compares affected (phenotype 1) and unaffected (phenotype 0) subjects; "
                  "the file has %d affected and %d unaffected, so there is nothing to test",
                  e.affected(), e.unaffected());
}

std::string scan_summary(const scan_result& scan, double min_frequency, const std::string& pattern,
                         const std::string& alleles, const std::string& model, std::size_t failed) {
  std::size_t untested = 0;
  // A failed row is not counted as untested, so the tests figure below (rows minus untested) still
  // includes failed rows, which `failed` reports on its own.
  for (const scan_row& row : scan.rows) untested += !row.failure && !row.tested;
  std::string text = c_format(
      "scan: %d affected, %d unaffected subjects; %d candidate haplotypes (frequency >= %g), "
      "%zu tests, %zu failed",
      scan.null.affected, scan.null.unaffected, scan.candidates, min_frequency,
      scan.rows.size() - untested, failed);
  if (untested > 0) append_format(text, ", %zu not tested (a class not estimable)", untested);
  text += "\n";
  // Returning here on no rows keeps front() below from running on an empty vector.
  if (scan.rows.empty())
    return text + "no haplotype is that frequent: nothing was tested (a lower --min-frequency takes more)\n";
  const scan_row& top = scan.rows.front();
  // The first row stands for the strongest; if it failed or was not tested there is no statistic
  // to show, so the text stops after the counts.
  if (top.failure || !top.tested) return text + "no test could be computed\n";
  text += c_format("strongest: %s (%s) %s, statistic %.3f, df %d, p %.3g, adjusted p %.3g",
                   pattern.c_str(), alleles.c_str(), model.c_str(), top.statistic, top.df, top.p_value,
                   top.adjusted_p);
  if (scan.permutations > 0)
    append_format(text, ", p_perm %.3g, p_fwer %.3g", top.permutation_p, top.familywise_p);
  text += "\n";
  if (scan.permutation_failures > 0)
    append_format(text, "warning: %d permuted fits failed and count as p = 1: the permutation p-values "
                        "may be too small\n", scan.permutation_failures);
  // Names the adjustment shown with the verdict: the family-wise permutation p when permutations
  // ran, Bonferroni otherwise.
  const char* method = scan.permutations > 0 ? "family-wise p from the permutations" : "Bonferroni";
  // The verdict comes from associated_row over the whole scan, while the haplotype named is the
  // caller's pattern, alleles and model with the first row's adjusted p.
  if (associated_row(scan))
    return text + c_format("associated at 0.05: %s (%s) %s, adjusted p %.3g (%s)\n", pattern.c_str(),
                           alleles.c_str(), model.c_str(), scan_adjusted_p(scan, top), method);
  return text + c_format("no haplotype is associated at 0.05: the smallest adjusted p is %.3g (%s)\n",
                         scan_adjusted_p(scan, top), method);
}
