/*
 * Builds batch rows from a cohort's sites for a data file's loci. Each locus is first tied to at
 * most one site, by name and then by chromosome and position, together with how its alleles line
 * up, and that choice is applied to every sample. Codes are carried over, mirrored when swapped; a
 * locus that cannot be used becomes the unknown code with a note, or ends its row with a fault.
 */
#include "batch/cohort_sheet.h"

#include <algorithm>
#include <optional>

#include "records/faults.h"
#include "records/genotype_records.h"
#include "text/cp932.h"

namespace velmora {
namespace {

// How the codes of a site become the data file's: kept, mirrored (0 <-> 2), or not possible; an
// A/T or C/G site the other way round is not mirrored, as a strand flip reads the same.
enum class allele_match { same, swapped, strand_ambiguous, none };

// Alleles are compared in UTF-8; a site with an empty second allele, or a one-allele locus, only
// needs the first alleles to agree.
allele_match match_alleles(const locus_alleles& wanted, const cohort_site& site) {
  const std::string first = cp932_to_utf8(wanted.first), second = cp932_to_utf8(wanted.second);
  const bool site_one = site.second_allele.empty();
  const bool file_one = wanted.number_of_allele == 1;
  if (site.first_allele == first && (site_one || file_one || site.second_allele == second)) return allele_match::same;
  // Swapped when the site's second allele is the locus's first (and, for a two-allele locus, the
  // site's first is the locus's second), or when a one-allele site holds the locus's second
  // allele.
  const bool swapped = (!site_one && site.second_allele == first && (file_one || site.first_allele == second)) ||
                       (site_one && !file_one && site.first_allele == second);
  if (!swapped) return allele_match::none;
  // Only a two-allele locus can be strand-ambiguous: a locus A/T against a site T/A gives
  // strand_ambiguous, a locus A/G against G/A gives swapped.
  return !file_one && is_strand_ambiguous(first, second) ? allele_match::strand_ambiguous : allele_match::swapped;
}

// What a flagged call says in its row's status.
std::string flag_note(const std::string& locus, call_flag flag) {
  return flag == call_flag::haploid ? locus + " haploid, taken as unknown"
                                    : locus + " another allele than the data file's, taken as unknown";
}

void add_note(std::string& notes, const std::string& note) { notes += (notes.empty() ? "" : "; ") + note; }

// The data file's code for a site code, or nullopt when the sample carries an allele the
// one-allele locus does not have.
std::optional<std::uint8_t> data_file_code(std::uint8_t code, allele_match match, bool one_allele) {
  // The unknown code passes through unchanged, even when swapped or at a one-allele locus.
  if (code == unknown_code) return code;
  const std::uint8_t mapped = match == allele_match::swapped ? static_cast<std::uint8_t>(2 - code) : code;
  // At a one-allele locus only 0 after mapping is accepted: a swapped 2 becomes 0 and passes, a 1
  // fails.
  if (one_allele && mapped != 0) return std::nullopt;
  return mapped;
}

// A default entry, with a null site, stands for a locus the cohort lacks.
struct locus_source {
  const cohort_site* site = nullptr;  // nullptr: absent
  allele_match match = allele_match::none;
};

// The one site among those `fits` that has the locus's alleles; refuses two.
template <typename Fits>
std::optional<locus_source> fitting_site(const cohort_genotypes& cohort, const data_file_locus& locus,
                                         const std::string& name, const std::string& file, Fits fits) {
  // A fitting site whose alleles match neither way is skipped, so a second fitting site throws
  // only when it matches too.
  std::optional<locus_source> found;
  for (const cohort_site& site : cohort.sites) {
    if (!fits(site)) continue;
    const allele_match match = match_alleles(locus.alleles, site);
    if (match == allele_match::none) continue;
    if (found) throw import_error(import_fault::duplicate_locus, file, "two sites fit", 0, name);
    found = locus_source{&site, match};
  }
  return found;
}

}  // namespace

std::vector<std::string> cohort_site_names(const std::vector<data_file_locus>& loci) {
  std::vector<std::string> names;
  for (const data_file_locus& locus : loci) names.push_back(cp932_to_utf8(locus.name));
  return names;
}

std::vector<site_locator> cohort_site_places(const std::vector<data_file_locus>& loci) {
  std::vector<site_locator> places;
  for (const data_file_locus& locus : loci) {
    // The place is tried before the name; a default site_locator, position 0, stands for neither.
    auto place = parse_locator(cp932_to_utf8(locus.place));
    if (!place) place = parse_locator(cp932_to_utf8(locus.name));
    places.push_back(place.value_or(site_locator{}));
  }
  return places;
}

cohort_rows cohort_batch_sheet(const cohort_genotypes& cohort, const std::vector<data_file_locus>& loci,
                               bool absent_as_unknown, const std::string& file, bool haploid_unknown) {
  cohort_rows out;
  const std::vector<std::string> names = cohort_site_names(loci);
  const std::vector<site_locator> places = cohort_site_places(loci);
  std::vector<locus_source> sources;
  for (std::size_t k = 0; k < loci.size(); ++k) {
    const std::string& name = names[k];
    const auto named = [&](const cohort_site& site) { return site.name == name; };
    std::optional<locus_source> source = fitting_site(cohort, loci[k], name, file, named);
    if (!source)  // a site of that name with other alleles is named in the rows, not passed over
      for (const cohort_site& site : cohort.sites)
        if (named(site)) source = locus_source{&site, allele_match::none};
    // Position 0 means no place is known; a same-named site with other alleles has already set
    // source, so it is not replaced by a site at the place.
    if (!source && places[k].position > 0) {
      const std::string chrom = chromosome_key(places[k].chrom);
      source = fitting_site(cohort, loci[k], name, file, [&](const cohort_site& site) {
        return site.position == places[k].position && chromosome_key(site.chrom) == chrom;
      });
      if (source) out.by_place.push_back({name, source->site->name, source->site->chrom, source->site->position});
    }
    if (!source) out.absent.push_back(name);
    if (source && source->match == allele_match::strand_ambiguous) out.strand_ambiguous.push_back(name);
    // One entry per locus, so sources[k] lines up with loci[k] in the sample loop.
    sources.push_back(source.value_or(locus_source{}));
  }
  // Without --absent-loci unknown every row already says which locus is absent.
  if (absent_as_unknown && out.absent.size() == loci.size()) {
    // Reached only when every locus is absent and would be unknown, so no row could carry a known
    // code.
    std::string list;
    for (const std::string& name : out.absent) list += (list.empty() ? "" : ", ") + name;
    // The fault says places were tried when at least one locus had a position.
    const bool places_tried =
        std::any_of(places.begin(), places.end(), [](const site_locator& place) { return place.position > 0; });
    throw import_error(places_tried ? import_fault::no_locus_by_place : import_fault::no_locus_by_name, file, list);
  }
  std::string absent_list;
  for (const std::string& name : out.absent) absent_list += (absent_list.empty() ? "" : ", ") + name;

  batch_sheet_builder sheet;
  for (std::size_t s = 0; s < cohort.samples.size(); ++s) {
    batch_row row;
    row.sample_id = cohort.samples[s];
    for (std::size_t k = 0; k < loci.size(); ++k) {
      const locus_source& source = sources[k];
      // An absent locus becomes the unknown code, or ends the row with that locus's name as the
      // detail.
      if (!source.site) {
        if (absent_as_unknown) {
          row.codes.push_back(unknown_code);
          row.absent_loci = absent_list;
          continue;
        }
        row.fault = row_fault::absent_locus;
        row.fault_detail = names[k];
        break;
      }
      const cohort_site& site = *source.site;
      if (source.match == allele_match::strand_ambiguous) {
        if (absent_as_unknown) {
          row.codes.push_back(unknown_code);
          add_note(row.notes, names[k] + " strand-ambiguous the other way round, taken as unknown");
          continue;
        }
        row.fault = row_fault::strand_ambiguous;
        row.fault_detail = names[k] + " (" + site.first_allele + "/" + site.second_allele + ")";
        break;
      }
      // A flagged call only adds a note, except a haploid one, which ends the row unless
      // haploid_unknown; the sample's stored code is still mapped below.
      if (const call_flag flag = site.flag_of(s); flag != call_flag::none) {
        if (flag == call_flag::haploid && !haploid_unknown) {
          row.fault = row_fault::haploid;
          row.fault_detail = names[k];
          break;
        }
        add_note(row.notes, flag_note(names[k], flag));
      }
      // A site that matched by name only, with other alleles, gives every sample allele_mismatch,
      // as does a non-zero code at a one-allele locus.
      const auto code = source.match == allele_match::none
                            ? std::nullopt
                            : data_file_code(site.codes[s], source.match, loci[k].alleles.number_of_allele == 1);
      if (!code) {
        row.fault = row_fault::allele_mismatch;
        row.fault_detail = names[k] + " (" + site.first_allele + "/" +
                           (site.second_allele.empty() ? "." : site.second_allele) + ")";
        break;
      }
      row.codes.push_back(*code);
    }
    // A faulted row keeps only its fault: codes and notes gathered before the failing locus are
    // dropped.
    if (row.fault != row_fault::none) {
      row.codes.clear();
      row.notes.clear();
    }
    sheet.add(std::move(row));
  }
  out.sheet = sheet.take();
  out.warnings = cohort.warnings;
  return out;
}

}  // namespace velmora
