/*
 * Builds the text an import prints on standard error. import_summary puts the counts, one line per
 * locus and the target line into `text`. It gathers warnings in a separate string and appends them
 * at the end, so every warning follows the plain report. Locus lines read `loci[k]` and
 * `cohort.sites[k]` with the same index, so `loci` must not be longer than `cohort.sites`.
 * target_may_be_carried decides whether the no-carrier warning is added, and import_written gives
 * the closing line once a file is written.
 */
#include "import_summary.h"

#include <cstdint>

#include "base/c_format.h"

using namespace velmora;

namespace {

// The leading space separates each allele from what comes before it, and the frequency has four
// decimals. For example, allele "A" with 0.25 gives " A 0.2500".
std::string frequency_text(const std::string& allele, double frequency) {
  return c_format(" %s %.4f", allele.c_str(), frequency);
}

// Whether the target haplotype can be in the cohort: each of its alleles is seen at its locus,
// and some kept subject's genotype admits it (a subject homozygous for the other allele at one of
// its loci, 0 where it names 1 or 2 where it names 0, carries it in no diplotype).
bool target_may_be_carried(const cohort_genotypes& cohort, const chosen_subjects& chosen,
                           const std::vector<locus_summary>& loci, const std::string& target) {
  // First check: each allele the target names must have a positive frequency at its locus. The
  // negated comparison also rejects a NaN frequency, and a '*' passes. The loop stops at the
  // shorter of the target and `loci`.
  for (std::size_t k = 0; k < target.size() && k < loci.size(); ++k)
    if ((target[k] == '0' && !(loci[k].first_frequency > 0.0)) ||
        (target[k] == '1' && !(loci[k].second_frequency > 0.0)))
      return false;
  // Second check: scan the kept subjects until one admits the target at every target locus. Code 0
  // rules out a target '1' and code 2 rules out a target '0'; any other code, and any '*', rules
  // out nothing.
  for (const imported_subject& subject : chosen.subjects) {
    bool admits = true;
    for (std::size_t k = 0; k < target.size() && k < cohort.sites.size() && admits; ++k) {
      // The codes are indexed by the subject's sample number, not by its place in
      // `chosen.subjects`.
      const std::uint8_t code = cohort.sites[k].codes[subject.sample];
      admits = !(target[k] == '1' && code == 0) && !(target[k] == '0' && code == 2);
    }
    if (admits) return true;
  }
  // An empty subject list, or one where no subject admits the target, gives false.
  return false;
}

}  // namespace

std::string import_summary(const cohort_genotypes& cohort, const chosen_subjects& chosen,
                           const std::vector<locus_summary>& loci, const import_options& options,
                           const std::string& target) {
  const import_counts& c = chosen.counts;
  // The kept count is the size of `chosen.subjects`, not a field of the counts.
  std::string text = c_format("samples read: %zu, kept: %zu", c.samples_read, chosen.subjects.size());
  // This clause appears only when a phenotype table was used. The same count is then called kept
  // or left out, according to `keep_unphenotyped`.
  if (options.phenotypes)
    append_format(text, ", without a phenotype row: %zu (%s)", c.without_phenotype,
                  options.keep_unphenotyped ? "kept as unknown" : "left out");
  // A negative `max_unknown_loci` means no limit, so the clause is left out.
  if (options.max_unknown_loci >= 0)
    append_format(text, ", more than %d unknown loci: %zu (left out)", options.max_unknown_loci, c.too_many_unknown);
  text += "\n";
  // The wording agrees with the count: 1 gives "1 ID is not a sample", and 3 gives "3 IDs are not
  // samples".
  if (options.phenotypes && c.table_ids_elsewhere > 0)
    append_format(text, "phenotype table: %zu %s not %s of the cohort\n", c.table_ids_elsewhere,
                  c.table_ids_elsewhere == 1 ? "ID is" : "IDs are", c.table_ids_elsewhere == 1 ? "a sample" : "samples");
  append_format(text, "subjects: %zu affected, %zu unaffected, %zu unknown\n", c.affected, c.unaffected, c.unknown);
  std::string warnings;
  // The loop runs over `loci` and indexes `cohort.sites` by the same `k`, so the two must line up
  // locus by locus.
  for (std::size_t k = 0; k < loci.size(); ++k) {
    const cohort_site& site = cohort.sites[k];
    // Locus numbers are 1-based and padded to width 2, and the rate is shown as a percentage. For
    // example, a missing rate of 0.125 prints as "missing 12.5%".
    append_format(text, "locus %2zu %s: missing %.1f%%,", k + 1, site.name.c_str(), 100.0 * loci[k].missing_rate);
    text += frequency_text(site.first_allele, loci[k].first_frequency);
    // A site with an empty second allele shows only its first allele's frequency.
    if (!site.second_allele.empty()) text += frequency_text(site.second_allele, loci[k].second_frequency);
    text += "\n";
    if (loci[k].monomorphic) warnings += "warning: locus " + site.name + " is monomorphic among the subjects\n";
    if (loci[k].mostly_missing)
      warnings += c_format("warning: locus %s is missing in %.1f%% of the subjects (more than %.0f%%)\n",
                           site.name.c_str(), 100.0 * loci[k].missing_rate, 100.0 * high_missing_rate);
    if (place_left_out(site))
      warnings += "warning: the locus line of " + site.name +
                  " has no room left for its position (78 bytes): batch finds it by name only\n";
    if (loci[k].strand_ambiguous)
      warnings += "warning: locus " + site.name + " is strand-ambiguous (" + site.first_allele + "/" +
                  site.second_allele + "): batch takes it only in this REF/ALT order" +
                  (strand_mark_left_out(site) ? "" : std::string(", marked \"") + strand_ambiguous_mark + "\" on its locus line") +
                  "\n";
    if (loci[k].other_allele_calls > 0)
      warnings += c_format("warning: locus %s: %zu %s another allele of the site (another ALT, or a sister "
                           "record's), coded unknown\n",
                           site.name.c_str(), loci[k].other_allele_calls,
                           loci[k].other_allele_calls == 1 ? "subject carries" : "subjects carry");
    if (loci[k].haploid_calls > 0)
      warnings += c_format("warning: locus %s: %zu haploid %s coded unknown (--haploid unknown)\n", site.name.c_str(),
                           loci[k].haploid_calls, loci[k].haploid_calls == 1 ? "call" : "calls");
  }
  // Loci out of genomic order get a note, because the target pattern is read in the order given.
  if (!in_genomic_order(cohort.sites))
    text += "loci: in the order given (not genomic order); the target reads in it\n";
  // A target of nothing but '*' counts as none chosen. The message then tells how to choose one,
  // and the carrier check is skipped.
  if (target.find_first_not_of('*') == std::string::npos) {
    text += "target: none chosen (* at every locus): run refuses the file; velmora-cli scan finds the\n"
            "  candidates, then import again with --target or --target-alleles\n";
  } else {
    text += "target: " + target + " = " + target_in_alleles(cohort, target) + "\n";
    // The carrier check runs only when some locus of the target names an allele.
    if (!target_may_be_carried(cohort, chosen, loci, target))
      warnings += "warning: no subject can carry the target " + target_in_alleles(cohort, target) +
                  ": its penetrance classes will rest on nobody; check the allele order, or give the "
                  "target by --target-alleles\n";
  }
  if (!cohort.x_regions.empty()) text += "chrX pseudo-autosomal regions: " + cohort.x_regions + "\n";
  for (const std::string& warning : cohort.warnings) warnings += "warning: " + warning + "\n";
  // The cohort's own warnings come after the per-locus and target warnings, and all warnings
  // follow the report text.
  return text + warnings;
}

// For example, file "out.dat" with 5 loci and 120 subjects gives "wrote out.dat: 5 loci, 120
// subjects".
std::string import_written(const std::string& file, std::size_t loci, std::size_t subjects) {
  return c_format("wrote %s: %zu loci, %zu subjects\n", file.c_str(), loci, subjects);
}
