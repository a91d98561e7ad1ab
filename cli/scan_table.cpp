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

// The cells after the status: each class's expected subjects and affected, the null fit's log10
// likelihood and the case share and, with a prevalence, the penetrances as population values.
void append_basis(std::string& out, const scan_result& scan, const scan_row& row, double prevalence) {
  const std::size_t classes = model_class_count(row.mode);
  for (std::size_t c = 0; c < 3; ++c) {
    if (c < classes && !row.failure)
      append_format(out, "\t%.4f\t%.4f", row.classes[c].subjects, row.classes[c].affected);
    else
      out += "\t\t";
  }
  append_format(out, "\t%.6f\t%.4f", scan.null.log10_likelihood, scan_case_share(scan.null));
  if (prevalence == 0.0) return;
  append_format(out, "\t%g", prevalence);
  for (std::size_t c = 0; c < 3; ++c) {
    if (c < classes && !row.failure && support_of(row.classes[c]) != class_support::not_estimable) {
      const auto population = [&](double p) {
        return population_penetrance(p, scan_case_share(scan.null), prevalence);
      };
      append_format(out, "\t%.6f\t%.6f\t%.6f", population(row.penetrance[c]),
                    population(row.penetrance_ci[c][0]), population(row.penetrance_ci[c][1]));
    } else {
      out += "\t\t\t";
    }
  }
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
  out += "\n";
  const estimate_set no_run;
  for (std::size_t r = 0; r < scan.rows.size(); ++r) {
    const scan_row& row = scan.rows[r];
    append_format(out, "%zu\t", r + 1);
    out += ck_binary(subjects.Number_of_Loci, row.haplotype) + "\t" +
           cp932_to_utf8(sprint_haplotype(row.haplotype, no_run, subjects));
    append_format(out, "\t%.6f\t", row.frequency);
    out += mode_word(row.mode);
    if (row.failure) {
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
      if (row.tested)
        append_format(out, "\t%.6g\t%.6g", row.p_value, row.adjusted_p);
      else
        out += "\t\t";
      append_format(out, "\t%d", row.em_steps);
    }
    out += "\t" + status.at(r);
    append_basis(out, scan, row, prevalence);
    out += "\n";
  }
  return out;
}
