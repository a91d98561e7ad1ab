// Genotypes of a cohort as read from the field's files (VCF or BCF, a PLINK 1 fileset), before
// they become a genotype data file, and the choice of the sites to take from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// One bi-allelic (or one-allele) site. Codes count copies of the second allele: 0 homozygous
// first allele, 1 heterozygous, 2 homozygous second allele, 3 any allele missing.
struct cohort_site {
  std::string name;           // the file's ID, or CHROM:POS where the ID is "."
  std::string chrom;
  std::int64_t position = 0;  // 1-based
  int chrom_rank = 0;         // order of the chromosome in the file (its header or its first site)
  std::string first_allele;   // REF of a VCF, A2 of a .bim
  std::string second_allele;  // ALT or A1; "" at a one-allele site
  std::vector<std::uint8_t> codes;  // one per sample, in sample order
};

struct cohort_genotypes {
  std::vector<std::string> samples;  // IDs in file order, bytes as read (UTF-8 expected)
  std::vector<int> file_status;      // the .fam status per sample: 1, 0, -1 unknown; empty for VCF
  std::vector<cohort_site> sites;    // the chosen sites in genomic order
};

struct genomic_region {
  std::string chrom;
  std::int64_t from = 0;  // 1-based, inclusive
  std::int64_t to = 0;
};

// "CHR:FROM-TO" (or "CHR:POS" as a region of one position when `single` is allowed); nullopt when
// the text is not of that form or FROM > TO.
std::optional<genomic_region> parse_region(const std::string& text, bool single = false);

inline constexpr int min_import_loci = 2;
inline constexpr int max_import_loci = 16;

// Which sites to take: every site named in a list (a name is an ID, or CHROM:POS for a site
// without one), or every site of a region.
class site_selection {
 public:
  // Throws import_error(duplicate_locus) naming a name given twice (file: `origin`). Without
  // `every_name_needed`, names the file lacks are passed over and any number of sites is taken.
  static site_selection by_names(const std::vector<std::string>& names, const std::string& origin,
                                 bool every_name_needed = true);
  // `most_sites` above 16 lists a region's sites for a choice among them, not for an import.
  static site_selection by_region(const genomic_region& region, int most_sites = max_import_loci);

  // The regions an index can fetch that hold every wanted site; nullopt when some wanted site can
  // only be found by name (the whole file is then read).
  std::optional<std::vector<genomic_region>> index_regions() const;

  bool wants(const std::string& name, const std::string& chrom, std::int64_t position) const;

  // Adds a wanted site to `sites`; throws import_error(too_many_loci) as soon as there are more
  // than 16 (or the region's most_sites), so that a wide region is not read to its end.
  void keep(const std::string& file, cohort_site site, std::vector<cohort_site>& sites) const;

  // Checks and orders the sites found: throws import_error (file: `file`) for two sites of one
  // name (duplicate_locus), a name not found (locus_not_found), fewer than 2 or more than 16
  // sites (more than most_sites for a region; nothing unless names may be missing); else sorts
  // them by chromosome rank and position.
  void finish(const std::string& file, std::vector<cohort_site>& sites) const;

 private:
  std::vector<std::string> names_;
  bool every_name_needed_ = true;
  std::optional<genomic_region> region_;
  int most_sites_ = max_import_loci;
};

// The name of a site: its ID, or CHROM:POS where the ID is "." or empty.
std::string site_name(const std::string& id, const std::string& chrom, std::int64_t position);

}  // namespace velmora
