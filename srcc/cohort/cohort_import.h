// Turning an imported cohort into a genotype data file: which samples become subjects, with which
// phenotype and under which name, the summary of what was kept, and the file's text with the
// format's own limits (lines of at most 78 bytes, code page 932) checked before anything is
// written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cohort/cohort_genotypes.h"
#include "cohort/phenotype_table.h"

namespace velmora {

struct import_options {
  const phenotype_table* phenotypes = nullptr;  // nullptr: the .fam status of each sample
  std::string phenotype_file;                   // the table's name for messages
  bool keep_unphenotyped = false;  // samples without a table row stay, as unknown
  int max_unknown_loci = -1;       // subjects with more unknown loci are left out; -1 = no limit
  bool index_names = false;        // subjects are named S000001, S000002, ... in sample order
  status_coding coding = status_coding::ones_zeros;  // the table's, for messages
};

struct imported_subject {
  std::size_t sample = 0;  // index into cohort_genotypes::samples
  int phenotype = -1;      // 1 affected, 0 unaffected, -1 unknown
  std::string name;        // as written (UTF-8)
};

struct import_counts {
  std::size_t samples_read = 0;
  std::size_t without_phenotype = 0;    // left out (or kept as unknown with keep_unphenotyped)
  std::size_t too_many_unknown = 0;     // left out by max_unknown_loci
  std::size_t table_ids_elsewhere = 0;  // table rows naming no sample of the cohort
  std::size_t affected = 0, unaffected = 0, unknown = 0;  // of the subjects kept
};

struct chosen_subjects {
  std::vector<imported_subject> subjects;  // in sample order
  import_counts counts;
};

// Throws import_error(no_matching_ids) when a phenotype table names no sample of the cohort (detail:
// up to three IDs of the table, "|", up to three of the cohort, each list ", "-separated),
// import_error(no_subjects) when no subject is left, and import_error(one_sided_cohort) when no
// subject kept is affected or none unaffected (detail: "affected|unaffected|unknown|source", the
// source "fam" or the table's coding).
chosen_subjects choose_subjects(const cohort_genotypes& cohort, const import_options& options);

// Missing rates above this deserve a warning: the estimation leans on few typed subjects there.
inline constexpr double high_missing_rate = 0.20;

struct locus_summary {
  double missing_rate = 0.0;                      // of the subjects kept
  double first_frequency = 0.0, second_frequency = 0.0;  // over the typed alleles
  bool monomorphic = false;     // one allele only among the subjects kept (or at the site)
  bool mostly_missing = false;  // missing_rate above high_missing_rate
  bool strand_ambiguous = false;       // A/T or C/G
  std::size_t other_allele_calls = 0;  // subjects kept whose call was made unknown: another ALT
  std::size_t haploid_calls = 0;       // ... a haploid call
};

std::vector<locus_summary> summarize_loci(const cohort_genotypes& cohort, const chosen_subjects& chosen);

struct data_file_labels {
  std::string description;  // UTF-8; one line
  std::string mode;         // DOMINANT, RECESSIVE or GENOTYPE
  std::string target;       // 0, 1 and * only, one per locus
};

// The target pattern of allele names given per locus in the cohort's order of sites ("C,T,*": the first allele
// gives 0, the second 1, * any). Throws import_error(bad_target), file "--target-alleles", when
// the count is not the loci's, and import_error(bad_target_allele) naming the site and the allele
// it lacks.
std::string target_from_alleles(const cohort_genotypes& cohort, const std::string& alleles);

// The target pattern in allele names, "C,T,*", the pattern's way round.
std::string target_in_alleles(const cohort_genotypes& cohort, const std::string& pattern);

// True when a site's locus line has no room left (78 bytes) for its place CHROM:POS in the
// fourth field; the line is then written without it.
bool place_left_out(const cohort_site& site);

// The fifth field of the locus line of an A/T or C/G site, where there is room: the readers take
// the first three fields only.
inline constexpr char strand_ambiguous_mark[] = "strand-ambiguous";

// True when an A/T or C/G site's locus line has no room left for strand_ambiguous_mark.
bool strand_mark_left_out(const cohort_site& site);

// The genotype data file in code page 932 with LF line ends; each locus line holds the site's
// place CHROM:POS in its fourth field where there is room, and an A/T or C/G site
// strand_ambiguous_mark in its fifth. Throws import_error naming `file`:
// bad_target (file "--target": not one of 0, 1, * per locus),
// name_too_long (naming the sample or the site, detail: the line's length), not_cp932 (naming it,
// detail: the character).
std::string format_data_file(const cohort_genotypes& cohort, const chosen_subjects& chosen,
                             const data_file_labels& labels, const std::string& file);

// The names written and the IDs they stand for: a header line, then "S000001<TAB>ID" per subject
// (UTF-8, LF).
std::string subject_name_map(const cohort_genotypes& cohort, const chosen_subjects& chosen);

}  // namespace velmora
