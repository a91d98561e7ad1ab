// The rows of `batch` taken from a cohort file (VCF/BCF or a PLINK 1 fileset) instead of a sample
// sheet: every sample becomes a row, its codes matched to the data file's loci by name, else by
// chromosome and position, and to their alleles by name in either order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cohort/cohort_genotypes.h"
#include "input/genotype_choices.h"
#include "batch/sample_sheet.h"

namespace velmora {

// A data-file locus that the cohort file names otherwise, found at its place.
struct locus_found_by_place {
  std::string locus;  // UTF-8
  std::string site;   // the file's name of the site (ID, or CHROM:POS)
  std::string chrom;  // as the file writes it
  std::int64_t position = 0;
};

struct cohort_rows {
  batch_sheet sheet;
  std::vector<locus_found_by_place> by_place;
  std::vector<std::string> absent;  // loci the file lacks (UTF-8), in data-file order
  std::vector<std::string> strand_ambiguous;  // A/T or C/G loci the file has the other way round
  std::vector<std::string> warnings;          // the reader's (htslib's tolerances)
};

// Where to look for each locus besides its name: the locus line's place CHROM:POS, else the name
// itself when it is CHROM:POS or CHROM:POS:REF:ALT; nullopt-like entries (position 0) for neither.
std::vector<site_locator> cohort_site_places(const std::vector<data_file_locus>& loci);

// One row per sample in file order (line 0: no sheet line). Each locus is the site of its name
// whose alleles are the data file's (in either order), else the one site at its place with those
// alleles. A site named so but with other alleles gives every row allele_mismatch; a locus found
// neither way gives every row the fault absent_locus, or the code 3 with `absent_as_unknown` (the
// row then lists it in absent_loci). With the alleles swapped, 0 and 2 trade places. At a
// one-allele locus of the data file a sample carrying another allele has allele_mismatch.
// An A/T or C/G locus is never swapped: found the other way round, it is treated as absent is
// (the fault strand_ambiguous, or the code 3 and a note with `absent_as_unknown`). A call the
// reader flagged is 3 with a note in the row; a haploid one is the fault haploid unless
// `haploid_unknown`.
// Throws import_error naming `file`: duplicate_locus (detail "two sites fit") when two sites fit
// one locus, and
// no_locus_by_name (no locus has a place) or no_locus_by_place when, with `absent_as_unknown`, no
// locus is found at all (detail: the loci, ", "-separated).
cohort_rows cohort_batch_sheet(const cohort_genotypes& cohort, const std::vector<data_file_locus>& loci,
                               bool absent_as_unknown, const std::string& file, bool haploid_unknown = false);

// The site names to read from the cohort file for `loci` (UTF-8).
std::vector<std::string> cohort_site_names(const std::vector<data_file_locus>& loci);

}  // namespace velmora
