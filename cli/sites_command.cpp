// velmora-cli sites: the sites of a region (or of a list) of a cohort with their alleles, allele
// frequencies among the phenotyped subjects, missing rates and warnings, to choose the loci of an
// import. The cohort is read as import reads it (the same library job the window's listing uses).
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/c_format.h"
#include "cohort/cohort_import.h"
#include "cohort/import_job.h"
#include "cohort_options.h"
#include "commands.h"
#include "messages.h"
#include "records/faults.h"

using namespace velmora;

namespace {

// A listing holds the genotypes of every site it lists: enough for a gene and its neighbours.
constexpr std::size_t max_listed_sites = 1000;

// Adds the listing's own filters to the shared cohort options; the defaults, 0 and 1, leave out no
// site.
struct sites_options : cohort_options {
  bool fid_iid = false;
  double min_maf = 0.0, max_missing = 1.0;
};

// The warnings of one site; `split` when another record of the listing lies at its position.
std::string site_warnings(const cohort_site& site, const locus_summary& locus, bool split) {
  // Warnings are gathered in a fixed order and joined with ", "; a site with none gets an empty
  // cell.
  std::vector<std::string> words;
  if (locus.monomorphic) words.emplace_back("monomorphic");
  if (is_strand_ambiguous(site.first_allele, site.second_allele)) words.emplace_back("ambiguous strand");
  if (split) words.emplace_back("multi-allelic (split records)");
  if (is_symbolic_allele(site.first_allele) || is_symbolic_allele(site.second_allele))
    words.emplace_back("symbolic allele (import refuses it)");
  // The rate is shown as a percentage with one decimal, e.g. 0.237 gives "high missing (23.7%)";
  // whether a site is mostly missing comes from its locus_summary.
  if (locus.mostly_missing) words.push_back(c_format("high missing (%.1f%%)", 100.0 * locus.missing_rate));
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// How import names the site: its name, or CHROM:POS:REF:ALT where the name is not unique.
std::string import_name(const cohort_site& site, bool unique) {
  // A site without a second allele keeps its name even when that name is shared.
  if (unique || site.second_allele.empty()) return site.name;
  // E.g. chromosome "1", position 12345, alleles A and G give "1:12345:A:G".
  return site.chrom + ":" + std::to_string(site.position) + ":" + site.first_allele + ":" + site.second_allele;
}

// A listing's own wording where import's speaks of 2 to 16 loci.
std::string count_refusal(const import_error& e) {
  // When the error names a region, " in region R" is appended to the message.
  const std::string where = e.site().empty() ? std::string() : " in region " + e.site();
  if (e.fault() == import_fault::too_few_loci) return terminal_text(e.file()) + ": no site" + where;
  return terminal_text(e.file()) + ": " + e.detail() + " sites" + where + ", more than the " +
         std::to_string(max_listed_sites) + " a listing takes: narrow the region";
}

int list_sites(const sites_options& o) {
  try {
    import_request request = cohort_request(o);
    // The loci choice is turned into a listing capped at max_listed_sites; a region with no sites
    // or too many surfaces below as too_few_loci or too_many_loci.
    request.loci = request.loci.for_listing(max_listed_sites);
    request.fid_iid_names = o.fid_iid;
    const imported_cohort read = read_import_cohort(request);
    // The summaries are indexed in step with read.cohort.sites: summary[k] describes sites[k].
    const std::vector<locus_summary> summary = summarize_loci(read.cohort, read.chosen);
    const std::vector<cohort_site>& sites = read.cohort.sites;

    // Both counts run over every site read, before any filter, so a filtered-out record still
    // marks its neighbour split and its name as not unique.
    std::map<std::string, int> records_at, names;
    for (const cohort_site& site : sites) {
      ++records_at[chromosome_key(site.chrom) + ":" + std::to_string(site.position)];
      ++names[site.name];
    }
    std::string out = "locus\tplace\talleles\tmissing\tfrequencies\twarnings\n";
    std::string chosen;
    std::size_t rare = 0, missing = 0, listed = 0;
    for (std::size_t k = 0; k < sites.size(); ++k) {
      const cohort_site& site = sites[k];
      const locus_summary& locus = summary[k];
      // A site with only one allele gets a minor allele frequency of 0, so any positive --min-maf
      // drops it.
      const double maf = site.second_allele.empty() ? 0.0 : std::min(locus.first_frequency, locus.second_frequency);
      // The missing filter runs first, so a site both mostly missing and rare counts only under
      // missing.
      if (locus.missing_rate > o.max_missing) {
        ++missing;
        continue;
      }
      // With min_maf 0 no site counts as rare, not even a monomorphic one.
      if (o.min_maf > 0.0 && maf < o.min_maf) {
        ++rare;
        continue;
      }
      ++listed;
      const bool split = records_at[chromosome_key(site.chrom) + ":" + std::to_string(site.position)] > 1;
      append_format(out, "%s\t%s:%lld\t%s\t%.1f%%\t%s %.4f", terminal_text(site.name).c_str(),
                    terminal_text(site.chrom).c_str(), static_cast<long long>(site.position),
                    terminal_text(site.first_allele + (site.second_allele.empty() ? "" : "/" + site.second_allele)).c_str(),
                    100.0 * locus.missing_rate, terminal_text(site.first_allele).c_str(), locus.first_frequency);
      if (!site.second_allele.empty())
        append_format(out, " %s %.4f", terminal_text(site.second_allele).c_str(), locus.second_frequency);
      out += "\t" + site_warnings(site, locus, split) + "\n";
      // The --loci list holds only the sites that passed both filters, in listing order, joined by
      // commas.
      chosen += (chosen.empty() ? "" : ",") + terminal_text(import_name(site, names[site.name] == 1));
    }
    const import_counts& c = read.chosen.counts;
    // The summary goes to stderr so that stdout carries only the table and the --loci line.
    std::cerr << c_format("subjects: %zu (%zu affected, %zu unaffected, %zu unknown) of %zu samples\n",
                          read.chosen.subjects.size(), c.affected, c.unaffected, c.unknown, c.samples_read);
    std::cerr << c_format("sites: %zu read, %zu listed", sites.size(), listed);
    if (o.min_maf > 0.0) std::cerr << c_format(", %zu below --min-maf %g", rare, o.min_maf);
    if (o.max_missing < 1.0) std::cerr << c_format(", %zu above --max-missing %g", missing, o.max_missing);
    std::cerr << "\n";
    // When more sites are listed than import takes, a note says so; the --loci line still names
    // all of them.
    if (listed > static_cast<std::size_t>(max_import_loci))
      std::cerr << c_format("note: import takes 2 to %d of the %zu loci listed\n", max_import_loci, listed);
    std::cout << out << "--loci " << chosen << "\n" << std::flush;
    // A failed write to stdout turns success into exit_data_error.
    return std::cout ? exit_ok : exit_data_error;
  } catch (const import_error& e) {
    // Loci count faults get the listing's own wording; every other import error uses the shared
    // describe.
    if (e.fault() == import_fault::too_few_loci || e.fault() == import_fault::too_many_loci)
      std::cerr << error_line(count_refusal(e));
    else
      std::cerr << error_line(describe(e));
  } catch (...) {
    // Any other exception is described by describe_failure; every failure path ends at
    // exit_data_error.
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_sites_command(CLI::App& app, int& exit_status) {
  // The options live in a shared_ptr so the callback, which runs after parsing, still owns them
  // after this function returns.
  auto o = std::make_shared<sites_options>();
  CLI::App* cmd = app.add_subcommand(
      "sites", "List the sites of a cohort's region with their frequencies, missing rates and warnings");
  add_cohort_options(cmd, *o, "sites");
  cmd->add_flag("--fid-iid", o->fid_iid, "With --bfile: name the samples FID_IID (--sample-names fid_iid)");
  cmd->add_option("--min-maf", o->min_maf, "Leave out sites whose minor allele frequency is below F")
      ->check(CLI::Range(0.0, 0.5));
  cmd->add_option("--max-missing", o->max_missing, "Leave out sites missing in more than this share of subjects")
      ->check(CLI::Range(0.0, 1.0));
  cmd->footer(
      "Forms:\n"
      "  velmora-cli sites --vcf FILE --phenotypes TABLE (--region R | --loci ID,... | --loci-file F)\n"
      "  velmora-cli sites --bfile PREFIX [--phenotypes TABLE] ...\n"
      "The subjects are those import would write (samples with a table row; the .fam status\n"
      "without a table). A TAB-separated table goes to stdout: locus, place, alleles (REF/ALT),\n"
      "missing rate, allele frequencies among the subjects and warnings (monomorphic, ambiguous\n"
      "strand for A/T and C/G, multi-allelic where split records share a position, high missing\n"
      "above 20%), then the --loci list of the sites listed, as import takes it (CHROM:POS:REF:ALT\n"
      "where a name is not unique). At most 1000 sites; a summary goes to stderr.\n"
      "Exit status: 0 success, 2 usage error, 3 data error.");
  cmd->callback([o, &exit_status] {
    // The shared cohort checks run first; the status lands in the caller's exit_status, captured
    // by reference, so that variable must outlive parsing.
    check_cohort_options(*o);
    exit_status = list_sites(*o);
  });
}
