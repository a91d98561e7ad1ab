#include "cohort/cohort_import.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "base/c_format.h"
#include "records/faults.h"
#include "input/data_file_lines.h"
#include "records/genotype_records.h"
#include "text/cp932.h"
#include "text/table_text.h"

namespace velmora {

namespace {

// Written for every subject whose phenotype is -1.
constexpr char unknown_phenotype[] = "9";  // the data file reads any value but 0 and 1 as unknown

// Scans every site for one sample, so a set max_unknown_loci costs sites times samples in
// choose_subjects.
std::size_t unknown_loci(const cohort_genotypes& cohort, std::size_t sample) {
  std::size_t count = 0;
  for (const cohort_site& site : cohort.sites) count += site.codes[sample] == unknown_code;
  return count;
}

// `utf8` in code page 932; throws import_error(not_cp932) naming the first character it lacks.
std::string checked_cp932(const std::string& utf8, const std::string& file, const std::string& site,
                          const std::string& sample) {
  const auto refuse = [&](const std::string& character) {
    throw import_error(import_fault::not_cp932, file, character, 0, site, sample);
  };
  // Invalid UTF-8 is refused first, so the byte walk below only splits well-formed sequences.
  if (!is_valid_utf8(utf8)) refuse("a byte that is not UTF-8");
  const std::string cp932 = utf8_to_cp932(utf8);
  // A conversion with as many '?' as the input is taken as complete; a larger count means some
  // character came out as '?', and the walk below finds which one.
  if (std::count(cp932.begin(), cp932.end(), '?') == std::count(utf8.begin(), utf8.end(), '?')) return cp932;
  // Each character is a lead byte plus its continuation bytes (10xxxxxx); for example, "é" (C3 A9)
  // gives n = 2.
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    const std::string character = utf8.substr(i, n);
    // A literal '?' converts to itself, so it is skipped; refuse throws, so only the first lacking
    // character is named.
    if (character != "?" && utf8_to_cp932(character) == "?") refuse(character);
    i += n;
  }
  return cp932;
}

void check_line(const std::string& line, const std::string& file, const std::string& site, const std::string& sample) {
  // Lines reach here already in code page 932, so the limit counts those bytes, not UTF-8 bytes.
  if (line.size() > max_data_line_length)
    throw import_error(import_fault::name_too_long, file, std::to_string(line.size()), 0, site, sample);
}

// The first three IDs, ", "-separated: enough to see how the two sides write them.
std::string first_ids(const std::vector<std::string>& ids) {
  constexpr std::size_t shown = 3;
  std::string list;
  // {"a","b","c","d"} gives "a, b, c".
  for (std::size_t k = 0; k < ids.size() && k < shown; ++k) list += (k ? ", " : "") + ids[k];
  return list;
}

struct locus_line {
  std::string alleles;  // name and alleles
  std::string place;    // "\tCHROM:POS", "" when it has no room
  std::string mark;     // "\tstrand-ambiguous" at an A/T or C/G site with room for it, else ""
};

// The locus line in its parts; the place comes first, the strand mark after it where room is left.
locus_line locus_line_parts(const cohort_site& site, const std::string& file) {
  // Fields are converted before any size test, so the room below is measured in the bytes actually
  // written.
  locus_line parts;
  parts.alleles = checked_cp932(site.name, file, site.name, {}) + '\t' +
                  checked_cp932(site.first_allele, file, site.name, {});
  if (!site.second_allele.empty()) parts.alleles += '\t' + checked_cp932(site.second_allele, file, site.name, {});
  // A one-allele line keeps its third field empty, so the place is never read as an allele.
  parts.place = (site.second_allele.empty() ? "\t\t" : "\t") +
                checked_cp932(site.chrom, file, site.name, {}) + ':' + std::to_string(site.position);
  // The place is dropped whole, never cut. With 70 bytes of alleles and "\t1:12345" (8 bytes), the
  // line is 78 and keeps its place. Alleles too long on their own are left to check_line to
  // refuse.
  if (parts.alleles.size() + parts.place.size() > max_data_line_length) parts.place.clear();
  if (is_strand_ambiguous(site.first_allele, site.second_allele)) {
    // Without its place the mark keeps the fifth field: the fourth stays empty.
    parts.mark = std::string(parts.place.empty() ? "\t\t" : "\t") + strand_ambiguous_mark;
    // The mark is weighed after the place, so when only one fits the place is kept.
    if (parts.alleles.size() + parts.place.size() + parts.mark.size() > max_data_line_length) parts.mark.clear();
  }
  return parts;
}

// Splits at every comma and trims each item: "a,,b" gives three items with an empty middle one,
// and "" gives one empty item.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    items.emplace_back(trim_blanks(std::string_view(text).substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

}  // namespace

chosen_subjects choose_subjects(const cohort_genotypes& cohort, const import_options& options) {
  chosen_subjects chosen;
  import_counts& counts = chosen.counts;
  counts.samples_read = cohort.samples.size();
  if (options.phenotypes) {
    // Counts table IDs absent from the cohort. An empty table also equals its count, 0 == 0, and
    // so throws no_matching_ids.
    const std::set<std::string> samples(cohort.samples.begin(), cohort.samples.end());
    for (const auto& row : *options.phenotypes) counts.table_ids_elsewhere += !samples.contains(row.first);
    if (counts.table_ids_elsewhere == options.phenotypes->size()) {
      std::vector<std::string> table_ids;
      for (const auto& row : *options.phenotypes) table_ids.push_back(row.first);
      throw import_error(import_fault::no_matching_ids, options.phenotype_file,
                         first_ids(table_ids) + "|" + first_ids(cohort.samples));
    }
  }
  for (std::size_t s = 0; s < cohort.samples.size(); ++s) {
    // Without a table the data file's own status is used; an empty file_status makes every sample
    // unknown.
    int phenotype = cohort.file_status.empty() ? -1 : cohort.file_status[s];
    if (options.phenotypes) {
      const auto row = options.phenotypes->find(cohort.samples[s]);
      if (row == options.phenotypes->end()) {
        ++counts.without_phenotype;
        // keep_unphenotyped keeps the sample as unknown instead of dropping it, and it is still
        // counted in without_phenotype.
        if (!options.keep_unphenotyped) continue;
        phenotype = -1;
      } else {
        phenotype = row->second;
      }
    }
    // A negative limit disables the test; the cast is reached only after the sign check. A limit
    // of 0 drops any sample with one unknown locus.
    if (options.max_unknown_loci >= 0 &&
        unknown_loci(cohort, s) > static_cast<std::size_t>(options.max_unknown_loci)) {
      ++counts.too_many_unknown;
      continue;
    }
    (phenotype == 1 ? counts.affected : phenotype == 0 ? counts.unaffected : counts.unknown) += 1;
    // The name starts as the sample's own ID; index_names may replace it below.
    chosen.subjects.push_back({s, phenotype, cohort.samples[s]});
  }
  if (chosen.subjects.empty()) throw import_error(import_fault::no_subjects, options.phenotype_file);
  // Unknowns do not help here: 12 affected, 0 unaffected and 3 unknown give the detail "12|0|3|01"
  // with a table in 0/1 coding.
  if (counts.affected == 0 || counts.unaffected == 0)
    throw import_error(import_fault::one_sided_cohort, options.phenotype_file,
                       c_format("%zu|%zu|%zu|", counts.affected, counts.unaffected, counts.unknown) +
                           (options.phenotypes ? std::string(status_coding_name(options.coding)) : "fam"));
  if (options.index_names)
    for (std::size_t k = 0; k < chosen.subjects.size(); ++k) chosen.subjects[k].name = c_format("S%06zu", k + 1);
  return chosen;
}

std::vector<locus_summary> summarize_loci(const cohort_genotypes& cohort, const chosen_subjects& chosen) {
  std::vector<locus_summary> summary;
  for (const cohort_site& site : cohort.sites) {
    std::size_t missing = 0, second_copies = 0;
    for (const imported_subject& subject : chosen.subjects) {
      // A known code counts the copies of the second allele (0, 1 or 2). For codes 0, 1, 2 and
      // unknown, missing = 1, the rate is 0.25, 6 alleles are typed, 3 are second copies, and both
      // frequencies are 0.5.
      const std::uint8_t code = site.codes[subject.sample];
      if (code == unknown_code) ++missing;
      else second_copies += code;
    }
    const std::size_t n = chosen.subjects.size();
    locus_summary locus;
    // With no subjects the rate stays 0 rather than dividing by zero.
    locus.missing_rate = n ? static_cast<double>(missing) / static_cast<double>(n) : 0.0;
    const std::size_t alleles = 2 * (n - missing);
    // When every call is missing, both frequencies stay 0 and the locus counts as monomorphic
    // below.
    if (alleles > 0) {
      locus.second_frequency = static_cast<double>(second_copies) / static_cast<double>(alleles);
      locus.first_frequency = 1.0 - locus.second_frequency;
    }
    locus.monomorphic =
        site.second_allele.empty() || locus.first_frequency == 0.0 || locus.second_frequency == 0.0;
    locus.mostly_missing = locus.missing_rate > high_missing_rate;
    locus.strand_ambiguous = is_strand_ambiguous(site.first_allele, site.second_allele);
    // Flags are counted only for the subjects kept, as the rate is.
    for (const imported_subject& subject : chosen.subjects) {
      const call_flag flag = site.flag_of(subject.sample);
      locus.other_allele_calls += flag == call_flag::other_allele;
      locus.haploid_calls += flag == call_flag::haploid;
    }
    summary.push_back(locus);
  }
  return summary;
}

std::string target_from_alleles(const cohort_genotypes& cohort, const std::string& alleles) {
  const std::vector<std::string> items = split_list(alleles);
  // One item per site, in site order; "C,*" against three sites gives the detail "C,*|2|3".
  if (items.size() != cohort.sites.size())
    throw import_error(import_fault::bad_target, "--target-alleles",
                       alleles + "|" + std::to_string(items.size()) + "|" + std::to_string(cohort.sites.size()));
  std::string pattern;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const cohort_site& site = cohort.sites[k];
    // Matching is exact and case-sensitive. For sites C/T and A/G, "T,*" gives "1*".
    if (items[k] == "*") pattern += '*';
    else if (items[k] == site.first_allele) pattern += '0';
    else if (!site.second_allele.empty() && items[k] == site.second_allele) pattern += '1';
    else
      throw import_error(import_fault::bad_target_allele, "--target-alleles",
                         items[k] + "|" + site.first_allele + (site.second_allele.empty() ? "" : "/" + site.second_allele),
                         0, site.name);
  }
  return pattern;
}

std::string target_in_alleles(const cohort_genotypes& cohort, const std::string& pattern) {
  std::string text;
  // Stops at the shorter of the pattern and the site list. Any character other than '*' or a '1'
  // at a two-allele site yields the first allele, so "1*" gives "T,*" for the sites above.
  for (std::size_t k = 0; k < pattern.size() && k < cohort.sites.size(); ++k) {
    const cohort_site& site = cohort.sites[k];
    if (k > 0) text += ',';
    text += pattern[k] == '*'                                    ? std::string("*")
            : pattern[k] == '1' && !site.second_allele.empty() ? site.second_allele
                                                                 : site.first_allele;
  }
  return text;
}

bool place_left_out(const cohort_site& site) {
  try {
    // The empty file name only affects messages, and those are discarded here.
    return locus_line_parts(site, {}).place.empty();
  } catch (const import_error&) {
    return false;  // a name code page 932 lacks is refused when the file is written
  }
}

bool strand_mark_left_out(const cohort_site& site) {
  try {
    // A site that is not A/T or C/G never has a mark, so it reports false.
    return is_strand_ambiguous(site.first_allele, site.second_allele) && locus_line_parts(site, {}).mark.empty();
  } catch (const import_error&) {
    return false;
  }
}

std::string format_data_file(const cohort_genotypes& cohort, const chosen_subjects& chosen,
                             const data_file_labels& labels, const std::string& file) {
  // Checked first, so a bad target fails before any conversion. With no sites, only an empty
  // target passes.
  if (labels.target.size() != cohort.sites.size() ||
      labels.target.find_first_not_of("01*") != std::string::npos)
    throw import_error(import_fault::bad_target, "--target",
                       labels.target + "|" + std::to_string(labels.target.size()) + "|" +
                           std::to_string(cohort.sites.size()));
  std::string out;
  const auto add_line = [&](const std::string& line, const std::string& site, const std::string& sample) {
    check_line(line, file, site, sample);
    out += line;
    out += '\n';
  };
  // Errors on the description name "description" where a site name would go.
  add_line(checked_cp932(labels.description, file, "description", {}), "description", {});
  // The second line gives the counts of loci and subjects, which the lines that follow must match.
  add_line(c_format("%zu\t%zu", cohort.sites.size(), chosen.subjects.size()), {}, {});
  for (const cohort_site& site : cohort.sites) {
    const locus_line parts = locus_line_parts(site, file);
    add_line(parts.alleles + parts.place + parts.mark, site.name, {});
  }
  for (const imported_subject& subject : chosen.subjects) {
    const std::string& sample = cohort.samples[subject.sample];
    // The name is what gets written, but errors name the sample's own ID.
    std::string line = checked_cp932(subject.name, file, {}, sample) + '\t' +
                       (subject.phenotype < 0 ? unknown_phenotype : std::to_string(subject.phenotype));
    // Genotype codes follow in site order, one tab-separated character per site.
    for (const cohort_site& site : cohort.sites) {
      line += '\t';
      line += static_cast<char>('0' + site.codes[subject.sample]);
    }
    add_line(line, {}, sample);
  }
  // The last line holds the mode and the already validated target; the mode is only
  // length-checked, not converted.
  add_line(labels.mode + '\t' + labels.target, {}, {});
  return out;
}

std::string subject_name_map(const cohort_genotypes& cohort, const chosen_subjects& chosen) {
  std::string out = "subject\tsample_id\n";
  // Names and IDs are written as held, in UTF-8, with no code page 932 conversion.
  for (const imported_subject& subject : chosen.subjects)
    out += subject.name + '\t' + cohort.samples[subject.sample] + '\n';
  return out;
}

}  // namespace velmora
