#include "batch_table.h"

#include "base/c_format.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

void append_number(std::string& out, double value) {
  append_format(out, "\t%.4f\t%.17g", value, value);
}

}  // namespace

std::string batch_table_header(const std::vector<std::string>& locus_names) {
  std::string out(sample_id_column);
  for (const std::string& name : locus_names) out += "\t" + cp932_to_utf8(name);
  out +=
      "\trisk\trisk_full\tlower\tlower_full\tupper\tupper_full\tdiplotypes"
      "\ttop_diplotype_1\ttop_diplotype_2\ttop_probability\ttop_probability_full\tstatus\n";
  return out;
}

std::string batch_table_line(const batch_row& row, std::size_t loci,
                             const std::vector<batch_estimate>& estimates,
                             const std::string& status) {
  std::string out = row.sample_id;
  for (std::size_t k = 0; k < loci; ++k)
    out += row.codes.empty() ? std::string("\t") : c_format("\t%d", row.codes[k]);
  const batch_estimate* e = row.fault == row_fault::none ? &estimates.at(row.genotype) : nullptr;
  if (e != nullptr && !e->failure) {
    append_number(out, e->risk);
    append_number(out, e->lower);
    append_number(out, e->upper);
    append_format(out, "\t%d", static_cast<int>(e->diplotypes));
    if (e->has_top) {
      out += "\t" + cp932_to_utf8(e->top_first) + "\t" + cp932_to_utf8(e->top_second);
      append_number(out, e->top_probability);
    } else {
      out += "\t\t\t\t";
    }
  } else {
    out += std::string(11, '\t');
  }
  return out + "\t" + status + "\n";
}

std::string batch_table(const std::vector<std::string>& locus_names, const batch_sheet& sheet,
                        const std::vector<batch_estimate>& estimates,
                        const std::vector<std::string>& status) {
  std::string out = batch_table_header(locus_names);
  for (std::size_t r = 0; r < sheet.rows.size(); ++r)
    out += batch_table_line(sheet.rows[r], locus_names.size(), estimates, status.at(r));
  return out;
}
