/*
 * Formats the UTF-8 TSV results table of a batch. The header and each sample line share one column
 * layout, so a row without an estimate, a withheld onset probability or a missing population value
 * is padded with empty cells. The optional prevalence and named blocks appear in the header and in
 * every line under the same flags. Locus names, diplotype names and class names are converted from
 * code page 932 to UTF-8. `run_phenotype` writes `batch_table` for an unsharded run, and the
 * header plus the lines of its rows for a shard table.
 */
#include "batch_table.h"

#include "base/c_format.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

void append_number(std::string& out, double value) {
  // Each number takes two cells: rounded to four decimals, and with 17 significant digits so the
  // full double can be read back. For example, 0.5 gives "0.5000" and "0.5".
  append_format(out, "\t%.4f\t%.17g", value, value);
}

// Cells of an onset probability with its interval, or as many empty ones when it is withheld.
void append_onset(std::string& out, bool withheld, double risk, double lower, double upper) {
  if (withheld) {
    // Six empty cells, matching the two cells of each of the three numbers.
    out += std::string(6, '\t');
    return;
  }
  append_number(out, risk);
  append_number(out, lower);
  append_number(out, upper);
}

}  // namespace

std::string batch_table_header(const std::vector<std::string>& locus_names, double prevalence, bool named) {
  std::string out(sample_id_column);
  for (const std::string& name : locus_names) out += "\t" + cp932_to_utf8(name);
  out +=
      "\trisk\trisk_full\tlower\tlower_full\tupper\tupper_full\tdiplotypes"
      "\ttop_diplotype_1\ttop_diplotype_2\ttop_probability\ttop_probability_full\tstatus\tcase_share";
  if (prevalence != 0.0)
    out += "\tprevalence\tpopulation_risk\tpopulation_risk_full\tpopulation_lower"
           "\tpopulation_lower_full\tpopulation_upper\tpopulation_upper_full";
  if (named) out += "\tdiplotype_name\tphenotype_class";
  return out + "\n";
}

std::string batch_table_line(const batch_row& row, std::size_t loci,
                             const std::vector<batch_estimate>& estimates,
                             const std::string& status, double prevalence, bool named) {
  std::string out = row.sample_id;
  for (std::size_t k = 0; k < loci; ++k)
    out += row.codes.empty() ? std::string("\t") : c_format("\t%d", row.codes[k]);
  // A faulty row has no estimate to look up, and `at` checks that the genotype index is within
  // range.
  const batch_estimate* e = row.fault == row_fault::none ? &estimates.at(row.genotype) : nullptr;
  if (e == nullptr || e->failure) {
    // Eleven empty cells cover risk through top_probability_full (six onset cells, diplotypes, and
    // four top cells). Then comes the status, then an empty case_share.
    out += std::string(11, '\t') + "\t" + status + "\t";
    // The seven prevalence columns, left empty.
    if (prevalence != 0.0) out += std::string(7, '\t');
    if (named) out += "\t\t";
    return out + "\n";
  }
  const bool withheld = e->basis.support() == class_support::not_estimable;
  append_onset(out, withheld, e->risk, e->lower, e->upper);
  append_format(out, "\t%d", static_cast<int>(e->diplotypes));
  if (e->has_top) {
    out += "\t" + cp932_to_utf8(e->top_first) + "\t" + cp932_to_utf8(e->top_second);
    append_number(out, e->top_probability);
  } else {
    // Empty cells for the two haplotypes and the probability's two cells.
    out += "\t\t\t\t";
  }
  out += "\t" + status;
  const std::int32_t phenotyped = e->basis.affected + e->basis.unaffected;
  // The case share is affected divided by affected plus unaffected: for example, 30 and 70 give
  // 0.3000. With no phenotyped subjects it is written as 0 rather than dividing by zero.
  append_format(out, "\t%.4f", phenotyped == 0 ? 0.0 : static_cast<double>(e->basis.affected) / phenotyped);
  if (prevalence != 0.0) {
    append_format(out, "\t%g", prevalence);
    const std::optional<population_values>& p = e->basis.population;
    if (p)
      append_onset(out, withheld, p->risk, p->risk_interval[0], p->risk_interval[1]);
    else
      append_onset(out, true, 0.0, 0.0, 0.0);
  }
  if (named) out += "\t" + cp932_to_utf8(e->top_name) + "\t" + cp932_to_utf8(e->top_class);
  return out + "\n";
}

std::string batch_table(const std::vector<std::string>& locus_names, const batch_sheet& sheet,
                        const std::vector<batch_estimate>& estimates,
                        const std::vector<std::string>& status, double prevalence, bool named) {
  std::string out = batch_table_header(locus_names, prevalence, named);
  for (std::size_t r = 0; r < sheet.rows.size(); ++r)
    out += batch_table_line(sheet.rows[r], locus_names.size(), estimates, status.at(r), prevalence, named);
  return out;
}
