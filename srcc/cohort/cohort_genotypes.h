// Genotypes of a cohort as read from the field's files (VCF or BCF, a PLINK 1 fileset), before
// they become a genotype data file, and the choice of the sites to take from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Why a sample's call at a site was made unknown although the file has one.
enum class call_flag : std::uint8_t {
  none,
  other_allele,  // an allele the site does not have: another ALT of its record or of a sister record
  haploid,       // a haploid call (a male's chrX outside the pseudo-autosomal regions)
};

// One bi-allelic (or one-allele) site. Codes count copies of the second allele: 0 homozygous
// first allele, 1 heterozygous, 2 homozygous second allele, 3 any allele missing.
struct cohort_site {
  std::string name;           // the file's ID, or CHROM:POS where the ID is "."; or the name asked for
  std::string chrom;
  std::int64_t position = 0;  // 1-based
  int chrom_rank = 0;         // order of the chromosome in the file (its header or its first site)
  std::string first_allele;   // REF of a VCF, A2 of a .bim
  std::string second_allele;  // ALT or A1; "" at a one-allele site
  std::vector<std::uint8_t> codes;  // one per sample, in sample order
  std::vector<call_flag> flags;     // one per sample where some call was made unknown, else empty

  // Makes sample `s`'s call unknown for `why`.
  void flag(std::size_t s, call_flag why);
  call_flag flag_of(std::size_t s) const { return flags.empty() ? call_flag::none : flags[s]; }
};

// A/T or C/G: the same two alleles read on either strand, so that REF/ALT swapped against another
// file cannot be told from a strand flip.
bool is_strand_ambiguous(std::string_view first, std::string_view second);

struct cohort_genotypes {
  std::vector<std::string> samples;  // IDs in file order, bytes as read (UTF-8 expected)
  std::vector<int> file_status;      // the .fam status per sample: 1, 0, -1 unknown; empty for VCF
  std::vector<cohort_site> sites;    // the chosen sites: in the order of a list of names, else genomic
  std::vector<int> sex;              // the .fam sex per sample: 1 male, 2 female, 0 unknown; empty for VCF
  std::vector<std::string> warnings; // what the reader passed over (htslib's tolerances), once each
  std::string x_regions;             // the pseudo-autosomal regions used for chrX, "" when none was needed
};

// How the readers take calls that a genotype code cannot hold as they stand.
struct call_reading {
  std::optional<double> hard_call_threshold;  // GP (else DS) to calls; without it GT only
  int build = 0;                              // 37 or 38 for chrX's pseudo-autosomal regions; 0 unknown
};

// The pseudo-autosomal regions of chrX, 1-based and inclusive, in GRCh37 and GRCh38.
struct x_par_bounds {
  std::int64_t par1_from, par1_to, par2_from, par2_to;
  std::int64_t x_length;  // the length of chrX, by which a VCF's ##contig line tells the build
};
inline constexpr x_par_bounds grch37_par{60001, 2699520, 154931044, 155260560, 155270560};
inline constexpr x_par_bounds grch38_par{10001, 2781479, 155701383, 156030895, 156040895};

// The build whose chrX has `length` bases; 0 for neither.
int build_of_x_length(std::int64_t length);

// Whether a site on chromosome `chrom` at `position` is haploid in males: chrX outside the
// pseudo-autosomal regions of `build`. With build 0, a position where the two builds disagree
// throws import_error(build_needed) naming `file` and the site.
bool male_haploid_at(std::string_view chrom, std::int64_t position, int build, const std::string& file,
                     const std::string& site);

// The regions of `build` as the summary states them.
std::string x_regions_text(int build);

// The chromosome as sites are matched: a leading "chr" (any case) dropped, M as MT, and PLINK's
// numbers 23, 24 and 26 as X, Y and MT; so chr10 and 10, chrX and X, chrM and MT are one.
std::string chromosome_key(std::string_view chrom);

struct genomic_region {
  std::string chrom;
  std::int64_t from = 0;  // 1-based, inclusive
  std::int64_t to = 0;

  bool position_equals(std::string_view other, std::int64_t position) const {
    return from == position && to == position && chromosome_key(chrom) == chromosome_key(other);
  }
};

// "CHR:FROM-TO" (or "CHR:POS" as a region of one position when `single` is allowed); nullopt when
// the text is not of that form or FROM > TO.
std::optional<genomic_region> parse_region(const std::string& text, bool single = false);

// A site given by where it lies: "CHROM:POS", or "CHROM:POS:REF:ALT" (alleles in either order).
struct site_locator {
  std::string chrom;
  std::int64_t position = 0;
  std::string first, second;  // both "" when not given
};
std::optional<site_locator> parse_locator(std::string_view text);

// What a reader knows of a record before its genotypes.
struct site_key {
  std::string_view id, chrom;
  std::int64_t position = 0;
  std::string_view first, second;  // second "" at a one-allele site
  std::span<const std::string_view> other_alts = {};  // ALTs after the first of a multi-allelic record
};

// A wanted site: its name, and the ALT a CHROM:POS:REF:ALT name chose of a multi-allelic record.
struct wanted_site {
  std::string name;
  int alt = -1;  // 0 = the first ALT, 1 the second, ...; -1: none chosen
};

inline constexpr int min_import_loci = 2;
inline constexpr int max_import_loci = 16;

// Which sites to take: the sites named in a list (an ID, CHROM:POS or CHROM:POS:REF:ALT), every
// site of a region, or, for the patients of a batch, every site of some names or positions.
class site_selection {
 public:
  // Throws import_error(duplicate_locus) naming a name given twice (file: `origin`).
  static site_selection by_names(const std::vector<std::string>& names, const std::string& origin);
  // `most_sites` above 16 lists a region's sites for a choice among them, not for an import.
  static site_selection by_region(const genomic_region& region, int most_sites = max_import_loci);
  // Every site whose name (ID, or CHROM:POS without one) is one of `names` or that lies at one of
  // `places`; any number, nothing refused but a name given twice (file: `origin`).
  static site_selection for_loci(const std::vector<std::string>& names, const std::vector<site_locator>& places,
                                 const std::string& origin);

  // The same selection to list its sites: up to `most_sites` kept, one found enough, and a
  // region's sites may share a name (the listing tells them apart by their alleles).
  site_selection for_listing(std::size_t most_sites) const;

  // The regions an index can fetch that hold every wanted site; nullopt when some wanted site can
  // only be found by name (the whole file is then read).
  std::optional<std::vector<genomic_region>> index_regions() const;

  // The name a wanted site gets (the name asked for, else the file's), nullopt for a site not wanted.
  std::optional<wanted_site> wanted(const site_key& site) const;

  // Every ALT of a multi-allelic record that a CHROM:POS:REF:ALT name chose, with that name.
  std::vector<wanted_site> chosen_alts(const site_key& site) const;

  // For the patients of a batch: a multi-allelic record becomes one site per ALT, the data file's
  // alleles choosing among them; an import refuses it unless its name chose an ALT.
  bool splits_records() const { return kind_ == kind::patients; }

  // False once 16 sites (a region's most_sites) are kept for an import: further wanted sites are
  // only counted, so that a wide region is read without its genotypes and its count can be told.
  bool has_room(std::size_t kept) const;

  // Adds a wanted site to `sites`; for an import (not a listing), throws
  // import_error(symbolic_allele) naming a symbolic or "*" allele.
  void keep(const std::string& file, cohort_site site, std::vector<cohort_site>& sites) const;

  // Checks and orders the sites found (`beyond`: wanted sites counted but not kept; `chromosomes`:
  // the file's, for the message when a region's is absent). For an import, throws import_error
  // (file: `file`) for two sites of one name (duplicate_locus), a name not found (locus_not_found),
  // a region on a chromosome the file lacks (chromosome_absent), fewer than 2 or more than 16 (or
  // most_sites) sites (too_few_loci, too_many_loci: detail the count, site the region). Then orders
  // them as the names were given, or (a region, a batch's patients) by chromosome rank and position.
  void finish(const std::string& file, std::vector<cohort_site>& sites, std::size_t beyond,
              const std::vector<std::string>& chromosomes) const;

 private:
  enum class kind { names, region, patients };
  kind kind_ = kind::names;
  std::vector<std::string> names_;
  std::vector<std::optional<site_locator>> locators_;  // of names_, for kind::names
  std::vector<std::pair<std::string, std::int64_t>> places_;  // chromosome key and position
  genomic_region region_;
  std::size_t most_sites_ = max_import_loci;
  bool listing_ = false;
};

// True when the sites lie in the file's order of chromosomes and positions.
bool in_genomic_order(const std::vector<cohort_site>& sites);

// The name of a site: its ID, or CHROM:POS where the ID is "." or empty.
std::string site_name(std::string_view id, std::string_view chrom, std::int64_t position);

// A symbolic allele (<DEL>, a breakend) or "*", which names no bases a genotype code can stand for.
bool is_symbolic_allele(std::string_view allele);

}  // namespace velmora
