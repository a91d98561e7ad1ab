#include "scan_table.h"

#include <cstddef>

#include "base/c_format.h"
#include "input/haplotype_texts.h"
#include "risk/result_texts.h"
#include "text/cp932.h"

using namespace velmora;

std::string scan_table(const scan_result& scan, const genotype_data& subjects,
                       const std::vector<std::string>& status) {
  std::string out =
      "rank\thaplotype\talleles\tfrequency\tmodel\tp0\tp0_lower\tp0_upper\tp1\tp1_lower\tp1_upper"
      "\tp2\tp2_lower\tp2_upper\tlog10_likelihood\tstatistic\tdf\tp_value\tadjusted_p\tem_steps"
      "\tstatus\n";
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
      const std::size_t classes = row.mode == mode_genotype ? 3 : 2;
      for (std::size_t c = 0; c < 3; ++c) {
        if (c < classes)
          append_format(out, "\t%.6f\t%.6f\t%.6f", row.penetrance[c], row.penetrance_ci[c][0],
                        row.penetrance_ci[c][1]);
        else
          out += "\t\t\t";
      }
      append_format(out, "\t%.6f\t%.6f\t%d\t%.6g\t%.6g\t%d", row.log10_likelihood, row.statistic,
                    row.df, row.p_value, row.adjusted_p, row.em_steps);
    }
    out += "\t" + status.at(r) + "\n";
  }
  return out;
}
