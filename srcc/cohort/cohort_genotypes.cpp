#include "cohort/cohort_genotypes.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "records/faults.h"

namespace velmora {

namespace {

std::optional<std::int64_t> parse_position(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

}  // namespace

std::optional<genomic_region> parse_region(const std::string& text, bool single) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  const std::string_view span = std::string_view(text).substr(colon + 1);
  const std::size_t dash = span.find('-');
  if (dash == std::string_view::npos && !single) return std::nullopt;
  const auto from = parse_position(span.substr(0, dash));
  const auto to = dash == std::string_view::npos ? from : parse_position(span.substr(dash + 1));
  if (!from || !to || *from > *to) return std::nullopt;
  return genomic_region{text.substr(0, colon), *from, *to};
}

std::string site_name(const std::string& id, const std::string& chrom, std::int64_t position) {
  return id.empty() || id == "." ? chrom + ":" + std::to_string(position) : id;
}

site_selection site_selection::by_names(const std::vector<std::string>& names, const std::string& origin,
                                        bool every_name_needed) {
  std::set<std::string> seen;
  for (const std::string& name : names)
    if (!seen.insert(name).second)
      throw import_error(import_fault::duplicate_locus, origin, "requested twice", 0, name);
  site_selection selection;
  selection.names_ = names;
  selection.every_name_needed_ = every_name_needed;
  return selection;
}

site_selection site_selection::by_region(const genomic_region& region, int most_sites) {
  site_selection selection;
  selection.region_ = region;
  selection.most_sites_ = most_sites;
  return selection;
}

std::optional<std::vector<genomic_region>> site_selection::index_regions() const {
  if (region_) return std::vector<genomic_region>{*region_};
  std::vector<genomic_region> regions;
  for (const std::string& name : names_) {
    const auto position = parse_region(name, true);
    if (!position || position->from != position->to) return std::nullopt;
    regions.push_back(*position);
  }
  return regions;
}

bool site_selection::wants(const std::string& name, const std::string& chrom, std::int64_t position) const {
  if (region_) return chrom == region_->chrom && position >= region_->from && position <= region_->to;
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

void site_selection::keep(const std::string& file, cohort_site site, std::vector<cohort_site>& sites) const {
  sites.push_back(std::move(site));
  if (sites.size() > static_cast<std::size_t>(most_sites_))
    throw import_error(import_fault::too_many_loci, file, "more than " + std::to_string(most_sites_));
}

void site_selection::finish(const std::string& file, std::vector<cohort_site>& sites) const {
  std::set<std::string> found;
  for (const cohort_site& site : sites)
    if (!found.insert(site.name).second)
      throw import_error(import_fault::duplicate_locus, file, "in the file", 0, site.name);
  if (every_name_needed_) {
    for (const std::string& name : names_)
      if (!found.contains(name)) throw import_error(import_fault::locus_not_found, file, {}, 0, name);
    const int count = static_cast<int>(sites.size());
    if (count < min_import_loci)
      throw import_error(import_fault::too_few_loci, file, std::to_string(count));
    if (count > most_sites_)
      throw import_error(import_fault::too_many_loci, file, std::to_string(count));
  }
  std::stable_sort(sites.begin(), sites.end(), [](const cohort_site& a, const cohort_site& b) {
    return a.chrom_rank != b.chrom_rank ? a.chrom_rank < b.chrom_rank : a.position < b.position;
  });
}

}  // namespace velmora
