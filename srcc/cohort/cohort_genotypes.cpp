/*
 * Helpers for reading cohort files: parsing region and locator texts, matching chromosome names,
 * testing chrX's pseudo-autosomal regions, and site_selection. site_selection decides per record
 * whether a site is wanted and under which name, then checks and orders what was kept. A reader
 * fetches with index_regions, or reads the whole file when that is nullopt. For each record it
 * calls wanted (and chosen_alts), then has_room and keep, and finally calls finish once with the
 * count of wanted sites it did not keep. Limits and refusals apply to imports; a batch's patients
 * (kind::patients) take any number of sites.
 */
#include "cohort/cohort_genotypes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "base/c_format.h"
#include "records/faults.h"

namespace velmora {

namespace {

// The whole text must be digits of a value of at least 1: from_chars rejects a sign, blanks and
// empty text, and "12a" fails the end check.
std::optional<std::int64_t> parse_position(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

bool same_alleles(const site_locator& wanted, std::string_view first, std::string_view second) {
  // Allele order does not matter: a place A:G matches REF G with ALT A.
  return (wanted.first == first && wanted.second == second) || (wanted.first == second && wanted.second == first);
}

// A place without alleles takes the record as a whole.
constexpr int whole_record = -2;

// The ALT of the site that the place names with its REF (0 the first ALT), -1 for none, or
// whole_record.
int alt_at(const site_key& site, const site_locator& place) {
  // Chromosomes compare by chromosome_key, so a place on chr1 matches a record on 1.
  if (site.position != place.position || chromosome_key(site.chrom) != chromosome_key(place.chrom)) return -1;
  if (place.first.empty()) return whole_record;
  // First ALT gives 0, other_alts[k] gives k + 1: for REF A, ALTs C,G, the place A:G (or G:A)
  // gives 1.
  if (same_alleles(place, site.first, site.second)) return 0;
  for (std::size_t k = 0; k < site.other_alts.size(); ++k)
    if (same_alleles(place, site.first, site.other_alts[k])) return static_cast<int>(k + 1);
  return -1;
}

bool genomically_before(const cohort_site& a, const cohort_site& b) {
  // Chromosomes order by their rank in the file, not by name; positions only break ties.
  return a.chrom_rank != b.chrom_rank ? a.chrom_rank < b.chrom_rank : a.position < b.position;
}

std::string region_text(const genomic_region& region) {
  return region.chrom + ":" + std::to_string(region.from) + "-" + std::to_string(region.to);
}

}  // namespace

std::optional<genomic_region> parse_region(const std::string& text, bool single) {
  // rfind keeps any earlier colons in the chromosome; a colon at 0 would leave it empty.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  const std::string_view span = std::string_view(text).substr(colon + 1);
  const std::size_t dash = span.find('-');
  // Without a dash, substr(0, npos) takes the whole span, so "1:100" with `single` gives 100-100;
  // "1:100-" fails on the empty TO.
  if (dash == std::string_view::npos && !single) return std::nullopt;
  const auto from = parse_position(span.substr(0, dash));
  const auto to = dash == std::string_view::npos ? from : parse_position(span.substr(dash + 1));
  if (!from || !to || *from > *to) return std::nullopt;
  return genomic_region{text.substr(0, colon), *from, *to};
}

std::string chromosome_key(std::string_view chrom) {
  // The size > 3 test leaves a bare "chr" as it is; "chrM" becomes "M" and then "MT", "CHR23"
  // becomes "X".
  if (chrom.size() > 3 && (chrom[0] == 'c' || chrom[0] == 'C') && (chrom[1] == 'h' || chrom[1] == 'H') &&
      (chrom[2] == 'r' || chrom[2] == 'R'))
    chrom.remove_prefix(3);
  if (chrom == "M" || chrom == "26") return "MT";
  if (chrom == "23") return "X";
  if (chrom == "24") return "Y";
  return std::string(chrom);
}

std::optional<site_locator> parse_locator(std::string_view text) {
  std::vector<std::string_view> parts;
  // Splits on every colon; the chromosome is then rebuilt from the leading parts, so it may itself
  // contain colons.
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  const auto join_chrom = [&](std::size_t n) {
    // The chromosome is the text up to the end of parts[n - 1], i.e. everything before the
    // position.
    return std::string(text.substr(0, static_cast<std::size_t>(parts[n - 1].data() - text.data()) + parts[n - 1].size()));
  };
  const std::size_t n = parts.size();
  // "1:1000:A:G" is tried first as CHROM:POS:REF:ALT. If its third-from-last part is no position,
  // it falls back to CHROM:POS, which needs the last part to be a position. An ID without a colon
  // yields nullopt.
  if (n >= 4 && !parts[n - 2].empty() && !parts[n - 1].empty() && !parts[0].empty())
    if (const auto position = parse_position(parts[n - 3]))
      return site_locator{join_chrom(n - 3), *position, std::string(parts[n - 2]), std::string(parts[n - 1])};
  if (n >= 2 && !parts[0].empty())
    if (const auto position = parse_position(parts[n - 1])) return site_locator{join_chrom(n - 1), *position, {}, {}};
  return std::nullopt;
}

std::string site_name(std::string_view id, std::string_view chrom, std::int64_t position) {
  return id.empty() || id == "." ? std::string(chrom) + ":" + std::to_string(position) : std::string(id);
}

void cohort_site::flag(std::size_t s, call_flag why) {
  // flags is sized lazily to the sample count, so an empty vector means no call was flagged; the
  // code becomes 3 (missing).
  if (flags.empty()) flags.resize(codes.size(), call_flag::none);
  flags[s] = why;
  codes[s] = 3;
}

bool is_strand_ambiguous(std::string_view first, std::string_view second) {
  const auto upper = [](std::string_view allele) {
    // Only single-base alleles are tested: & ~0x20 upper-cases an ASCII letter, and longer alleles
    // give '\0', which is never ambiguous.
    return allele.size() == 1 ? static_cast<char>(allele[0] & ~0x20) : '\0';
  };
  const char a = upper(first), b = upper(second);
  return (a == 'A' && b == 'T') || (a == 'T' && b == 'A') || (a == 'C' && b == 'G') || (a == 'G' && b == 'C');
}

int build_of_x_length(std::int64_t length) {
  // chrX's length as it appears in the shown bounds tells the build; any other length gives 0.
  return length == grch37_par.x_length ? 37 : length == grch38_par.x_length ? 38 : 0;
}

namespace {

bool in_par(const x_par_bounds& par, std::int64_t position) {
  // Both regions are inclusive at each end.
  return (position >= par.par1_from && position <= par.par1_to) ||
         (position >= par.par2_from && position <= par.par2_to);
}

}  // namespace

bool male_haploid_at(std::string_view chrom, std::int64_t position, int build, const std::string& file,
                     const std::string& site) {
  if (chromosome_key(chrom) != "X") return false;
  if (build == 37) return !in_par(grch37_par, position);
  if (build == 38) return !in_par(grch38_par, position);
  // With the build unknown, a position inside a region of one build only throws. Position 20000 is
  // in GRCh38's PAR1 (from 10001) but before GRCh37's (from 60001); elsewhere both builds agree.
  const bool in37 = in_par(grch37_par, position), in38 = in_par(grch38_par, position);
  if (in37 != in38) throw import_error(import_fault::build_needed, file, {}, 0, site);
  return !in37;
}

std::string x_regions_text(int build) {
  // Any build other than 38 takes GRCh37's bounds, though the text prints the build as given.
  const x_par_bounds& par = build == 38 ? grch38_par : grch37_par;
  return c_format("GRCh%d, PAR1 %lld-%lld and PAR2 %lld-%lld", build, static_cast<long long>(par.par1_from),
                  static_cast<long long>(par.par1_to), static_cast<long long>(par.par2_from),
                  static_cast<long long>(par.par2_to));
}

bool is_symbolic_allele(std::string_view allele) {
  // Brackets mark breakend notation.
  return allele == "*" || allele.starts_with('<') || allele.find_first_of("[]") != std::string_view::npos;
}

site_selection site_selection::by_names(const std::vector<std::string>& names, const std::string& origin) {
  std::set<std::string> seen;
  for (const std::string& name : names)
    if (!seen.insert(name).second)
      throw import_error(import_fault::duplicate_locus, origin, "requested twice", 0, name);
  site_selection selection;
  selection.names_ = names;
  // locators_ runs parallel to names_; a plain ID that is no locator gets nullopt there.
  for (const std::string& name : names) selection.locators_.push_back(parse_locator(name));
  return selection;
}

site_selection site_selection::by_region(const genomic_region& region, int most_sites) {
  site_selection selection;
  selection.kind_ = kind::region;
  selection.region_ = region;
  selection.most_sites_ = static_cast<std::size_t>(most_sites);
  return selection;
}

site_selection site_selection::for_loci(const std::vector<std::string>& names, const std::vector<site_locator>& places,
                                        const std::string& origin) {
  site_selection selection = by_names(names, origin);
  selection.kind_ = kind::patients;
  // Patients match by name or by place, so the locators from by_names are dropped; places are kept
  // under their chromosome key.
  selection.locators_.clear();
  for (const site_locator& place : places) selection.places_.emplace_back(chromosome_key(place.chrom), place.position);
  return selection;
}

site_selection site_selection::for_listing(std::size_t most_sites) const {
  site_selection selection = *this;
  selection.most_sites_ = most_sites;
  selection.listing_ = true;
  return selection;
}

std::optional<std::vector<genomic_region>> site_selection::index_regions() const {
  if (kind_ == kind::region) return std::vector<genomic_region>{region_};
  if (kind_ == kind::patients) return std::nullopt;
  std::vector<genomic_region> regions;
  for (const auto& place : locators_) {
    // A plain ID can be anywhere in the file, so no index fetch can cover the selection.
    if (!place) return std::nullopt;
    // Two loci at one place (two ALTs of a site) are fetched once.
    const bool fetched = std::any_of(regions.begin(), regions.end(), [&](const genomic_region& r) {
      return r.position_equals(place->chrom, place->position);
    });
    if (!fetched) regions.push_back({place->chrom, place->position, place->position});
  }
  return regions;
}

std::optional<wanted_site> site_selection::wanted(const site_key& site) const {
  switch (kind_) {
    case kind::region:
      if (site.position >= region_.from && site.position <= region_.to &&
          chromosome_key(site.chrom) == chromosome_key(region_.chrom))
        return wanted_site{site_name(site.id, site.chrom, site.position)};
      return std::nullopt;
    case kind::names:
      // An exact ID match wins over any locator; then locators are tried in list order and the
      // first match names the site, a whole-record match reporting alt -1.
      if (site.id != "." && !site.id.empty())
        for (const std::string& name : names_)
          if (name == site.id) return wanted_site{name};
      for (std::size_t k = 0; k < names_.size(); ++k)
        if (locators_[k])
          if (const int alt = alt_at(site, *locators_[k]); alt != -1) return wanted_site{names_[k], alt == whole_record ? -1 : alt};
      return std::nullopt;
    case kind::patients: {
      std::string name = site_name(site.id, site.chrom, site.position);
      if (std::find(names_.begin(), names_.end(), name) != names_.end()) return wanted_site{name};
      const std::string chrom = chromosome_key(site.chrom);
      // With no name match, a site at one of the given places is wanted under the file's name.
      for (const auto& [key, position] : places_)
        if (position == site.position && key == chrom) return wanted_site{name};
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::vector<wanted_site> site_selection::chosen_alts(const site_key& site) const {
  std::vector<wanted_site> chosen;
  if (kind_ == kind::names)
    for (std::size_t k = 0; k < names_.size(); ++k)
      if (locators_[k])
        if (const int alt = alt_at(site, *locators_[k]); alt >= 0) chosen.push_back({names_[k], alt});
  return chosen;
}

bool site_selection::has_room(std::size_t kept) const {
  // Patients are never capped.
  return kind_ == kind::patients || kept < most_sites_;
}

void site_selection::keep(const std::string& file, cohort_site site, std::vector<cohort_site>& sites) const {
  // Symbolic alleles are refused only for an import; patients and listings keep them.
  if (kind_ != kind::patients && !listing_)
    for (const std::string* allele : {&site.first_allele, &site.second_allele})
      if (is_symbolic_allele(*allele)) throw import_error(import_fault::symbolic_allele, file, *allele, 0, site.name);
  sites.push_back(std::move(site));
}

void site_selection::finish(const std::string& file, std::vector<cohort_site>& sites, std::size_t beyond,
                            const std::vector<std::string>& chromosomes) const {
  if (kind_ != kind::patients) {
    // Sites counted but not kept still count toward the limits, so a wide region reports its true
    // number.
    const std::size_t count = sites.size() + beyond;
    const std::string where = kind_ == kind::region ? region_text(region_) : std::string();
    if (count > most_sites_)
      throw import_error(import_fault::too_many_loci, file, std::to_string(count), 0, where);
    std::set<std::string> found;
    for (const cohort_site& site : sites)
      if (!found.insert(site.name).second && !(listing_ && kind_ == kind::region))
        throw import_error(import_fault::duplicate_locus, file, "in the file", 0, site.name);
    for (const std::string& name : names_)
      if (!found.contains(name)) throw import_error(import_fault::locus_not_found, file, {}, 0, name);
    // The absent-chromosome message is given only when nothing at all was found and the region's
    // chromosome is not among the file's; at most 25 of their names are listed.
    if (count == 0 && kind_ == kind::region &&
        std::none_of(chromosomes.begin(), chromosomes.end(), [&](const std::string& chrom) {
          return chromosome_key(chrom) == chromosome_key(region_.chrom);
        })) {
      constexpr std::size_t shown = 25;
      std::string names;
      for (std::size_t k = 0; k < chromosomes.size() && k < shown; ++k) names += (k ? ", " : "") + chromosomes[k];
      if (chromosomes.size() > shown) names += ", ... (" + std::to_string(chromosomes.size()) + " in all)";
      throw import_error(import_fault::chromosome_absent, file, names, 0, region_.chrom);
    }
    // An import needs at least min_import_loci (2) sites, a listing only 1: a region with one site
    // under an import gives too_few_loci with detail "1".
    if (count < (listing_ ? 1u : static_cast<std::size_t>(min_import_loci)))
      throw import_error(import_fault::too_few_loci, file, std::to_string(count), 0, where);
  }
  if (kind_ == kind::names) {
    // The user's order: a target pattern given beside the list reads in it.
    const auto rank = [this](const cohort_site& site) {
      // A site's rank is its name's index in the list; every kept name is in names_ once the
      // checks above have passed.
      return std::find(names_.begin(), names_.end(), site.name) - names_.begin();
    };
    std::stable_sort(sites.begin(), sites.end(),
                     [&](const cohort_site& a, const cohort_site& b) { return rank(a) < rank(b); });
    return;
  }
  // Regions and patients are ordered by chromosome rank and position; stable_sort keeps ties in
  // reading order.
  std::stable_sort(sites.begin(), sites.end(), genomically_before);
}

bool in_genomic_order(const std::vector<cohort_site>& sites) {
  return std::is_sorted(sites.begin(), sites.end(), genomically_before);
}

}  // namespace velmora
