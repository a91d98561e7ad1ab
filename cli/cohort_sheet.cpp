/*
 * Builds batch rows from a cohort's genotypes instead of a sample sheet. For each sample and each
 * data-file locus it looks up the cohort site by UTF-8 name and decides with match_alleles how the
 * site's alleles relate to the locus's CP932 allele names. It then maps the sample's code with
 * data_file_code, swapping 0 and 2 when the alleles are in the opposite order. The first failing
 * locus ends the row with a fault.
 */
#include "cohort_sheet.h"

#include <map>
#include <optional>

#include "records/genotype_records.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

// How the codes of a site become the data file's: kept, mirrored (0 <-> 2), or not possible.
enum class allele_match { same, swapped, none };

// Example: a data-file locus A/G against a site G/A gives swapped. Against a one-allele site "A"
// it gives same, because site_one waives the second allele. Against a one-allele site "G" it gives
// swapped.
allele_match match_alleles(const locus_alleles& wanted, const cohort_site& site) {
  const std::string first = cp932_to_utf8(wanted.first), second = cp932_to_utf8(wanted.second);
  const bool site_one = site.second_allele.empty();
  const bool file_one = wanted.number_of_allele == 1;
  if (site.first_allele == first && (site_one || file_one || site.second_allele == second)) return allele_match::same;
  if (!site_one && site.second_allele == first && (file_one || site.first_allele == second))
    return allele_match::swapped;
  if (site_one && !file_one && site.first_allele == second) return allele_match::swapped;
  return allele_match::none;
}

// The data file's code for a site code, or nullopt when the sample carries an allele the
// one-allele locus does not have.
std::optional<std::uint8_t> data_file_code(std::uint8_t code, allele_match match, bool one_allele) {
  // An unknown code passes through unchanged, even when the alleles are swapped.
  if (code == unknown_code) return code;
  // 2 - code maps 0 to 2 and 2 to 0 and keeps 1. For example, a homozygote for the site's first
  // allele becomes 2 once the alleles are swapped.
  const std::uint8_t mapped = match == allele_match::swapped ? static_cast<std::uint8_t>(2 - code) : code;
  // At a one-allele locus only 0 after mapping is accepted; a 1 or 2 means the sample carries an
  // allele the locus lacks.
  if (one_allele && mapped != 0) return std::nullopt;
  return mapped;
}

}  // namespace

std::vector<std::string> cohort_site_names(const std::vector<data_file_locus>& loci) {
  std::vector<std::string> names;
  for (const data_file_locus& locus : loci) names.push_back(cp932_to_utf8(locus.name));
  return names;
}

batch_sheet cohort_batch_sheet(const cohort_genotypes& cohort, const std::vector<data_file_locus>& loci,
                               bool absent_as_unknown) {
  // Keyed by name; with two sites of the same name, the later one wins. The pointers stay valid
  // because the cohort is only read.
  std::map<std::string, const cohort_site*> site_of;
  for (const cohort_site& site : cohort.sites) site_of[site.name] = &site;
  batch_sheet_builder sheet;
  for (std::size_t s = 0; s < cohort.samples.size(); ++s) {
    batch_row row;
    row.sample_id = cohort.samples[s];
    for (const data_file_locus& locus : loci) {
      const std::string name = cp932_to_utf8(locus.name);
      const auto found = site_of.find(name);
      if (found == site_of.end()) {
        // With absent_as_unknown the missing locus is coded unknown and the row goes on with the
        // next locus.
        if (absent_as_unknown) {
          row.codes.push_back(unknown_code);
          continue;
        }
        row.fault = row_fault::absent_locus;
        row.fault_detail = name;
        // The first fault ends the row, and the detail names only that locus.
        break;
      }
      const cohort_site& site = *found->second;
      const allele_match match = match_alleles(locus.alleles, site);
      // For none, data_file_code is not called; the row goes straight to allele_mismatch.
      const auto code = match == allele_match::none
                            ? std::nullopt
                            : data_file_code(site.codes[s], match, locus.alleles.number_of_allele == 1);
      if (!code) {
        row.fault = row_fault::allele_mismatch;
        // Gives the site's alleles, with "." for the missing second allele of a one-allele site,
        // e.g. "rs1 (A/.)".
        row.fault_detail = name + " (" + site.first_allele + "/" +
                           (site.second_allele.empty() ? "." : site.second_allele) + ")";
        break;
      }
      row.codes.push_back(*code);
    }
    // Clears the codes gathered before the fault, so a faulty row carries no partial codes.
    if (row.fault != row_fault::none) row.codes.clear();
    sheet.add(std::move(row));
  }
  return sheet.take();
}
