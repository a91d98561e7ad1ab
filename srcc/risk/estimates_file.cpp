/*
 * Renders a risk_report as the estimates file text, writes it when a path is given, and rebuilds a
 * report from a run record so that both give the same text. The text runs in order: description,
 * locus and reported counts, one line per locus, the positive-frequency haplotypes, the model line
 * and, for the standard estimator, a closing comment line.
 */
#include "risk/estimates_file.h"

#include <cstddef>

#include "base/c_format.h"
#include "input/haplotype_texts.h"
#include "text/jp_texts.h"
#include "text/text_file.h"

namespace velmora {

std::string estimates_file_text(const risk_report& report) {
  const int n = static_cast<int>(report.loci.size());
  std::string out = jp::out_description;
  // report.reported is only printed here; the haplotype list below does not stop at that count.
  append_format(out, "%d %d\n", n, static_cast<int>(report.reported));
  out += jp::out_comment;
  for (int i = 0; i < n; ++i) {
    const locus_data& locus = report.loci[static_cast<std::size_t>(i)];
    // Locus numbers start at 1 and are right-aligned in 10 columns.
    append_format(out, "%10d\t", i + 1);
    out += locus.Allele_Name[0];
    out += '\t';
    out += locus.Allele_Name[1];
    out += '\n';
  }
  out += jp::out_haplotype_header;
  // Every haplotype with a positive frequency, reported or not, most frequent first.
  for (const ranked_haplotype& h : report.haplotypes) {
    // Written as !(f > 0) so that a NaN frequency is skipped too.
    if (!(h.frequency > 0.0)) continue;
    out += ck_binary(n, h.pattern);
    append_format(out, "\t%6.4f\n", h.frequency);
  }
  out += jp::out_model_header;
  const penetrance_estimates& model = report.model;
  if (!mode_word(model.mode).empty()) {
    out += mode_word(model.mode);
    out += '\t';
  }
  out += int2binary(n, model.target, model.target_mask);
  const auto& q = model.penetrance;
  // The genotype mode prints three penetrances; every other mode prints two.
  if (model.mode == mode_genotype)
    append_format(out, "\t%6.4f\t%6.4f\t%6.4f\n", q[0], q[1], q[2]);
  else
    append_format(out, "\t%6.4f\t%6.4f\n", q[0], q[1]);
  // The standard estimator's estimates say so in a last comment line; the default's file is as
  // it always was.
  if (report.standard)
    append_format(out, "# estimator\t%s\tstarts %d\tseed %llu\n", standard_estimator_word,
                  report.standard->starts, static_cast<unsigned long long>(report.standard->seed));
  return out;
}

void write_estimates_file(const std::string& path, const risk_report& report) {
  if (!path.empty()) write_file_atomically(path, to_crlf(estimates_file_text(report)));
}

std::string out_file(const genotype_data& g_Data, const estimate_set& estimate_set) {
  // Only the fields estimates_file_text reads are set, with the reported count taken from the
  // record.
  risk_report report;
  report.loci = g_Data.Locus_List;
  report.haplotypes = ranked_haplotypes(estimate_set);
  report.reported = static_cast<std::size_t>(estimate_set.number_of_reported_haplotypes);
  report.model = penetrances_of(estimate_set);
  return estimates_file_text(report);
}

}  // namespace velmora
