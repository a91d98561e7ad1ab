// One import as the command line and the window ask for it: the cohort read and its subjects
// chosen, then the texts of the data file, its name map and the control table with the entry.
// Every check runs before the first byte is written; the caller writes the files together.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/stop_request.h"
#include "cohort/cohort_genotypes.h"
#include "cohort/cohort_import.h"
#include "cohort/phenotype_table.h"

namespace velmora {

struct import_request {
  std::string vcf, bfile;  // one of them
  site_selection loci;
  std::string phenotypes;  // "": the .fam status
  std::string id_column, status_column;
  status_coding coding = status_coding::ones_zeros;
  status_words words;  // with the default coding
  bool keep_unphenotyped = false;
  int max_unknown_loci = -1;
  bool index_names = false;
  bool fid_iid_names = false;  // a .fam's samples as FID_IID
  call_reading reading;        // the hard-call threshold, the build for chrX
  bool haploid_unknown = false;  // haploid calls coded unknown (else refused)
  std::string model;
  // The pattern, or (when not empty) the allele names; neither: * at every locus, no target chosen
  // (a data file to scan, which run refuses).
  std::string target, target_alleles;
  std::string description;  // UTF-8; "": "imported from FILE"
  std::string out;
  std::string sample_map;  // with index_names; "": <out stem>_sample_names.txt
  std::string control;     // "": no control table entry
  std::string name;        // the phenotype's name in the control table (UTF-8)
  std::string estimates;   // "": <out stem>_estimates.txt
  const stop_request* stop = nullptr;  // borrowed; looked at by the readers
};

struct imported_cohort {
  std::optional<phenotype_table> table;
  import_options settings;  // its phenotypes pointer unset: options() sets it
  cohort_genotypes cohort;
  chosen_subjects chosen;
  std::string target;  // the pattern, from the allele names where they were given

  import_options options() const;
};

// Reads the phenotype table and the cohort, chooses the subjects and takes the target's pattern;
// throws import_error, and run_cancelled once the request's stop is requested.
imported_cohort read_import_cohort(const import_request& request);

struct import_file {
  std::string path;
  std::string bytes;
};

// The data file, the name map (with index_names) and the control table with the entry, to be
// written all or none; throws import_error for a data file the format cannot hold.
std::vector<import_file> import_files(const import_request& request, const imported_cohort& read);

// The phenotypes of the control table at `control` (UTF-8), the entry `name` aside, whose data
// file is `file`, whether the entry names it from the table's folder or from the working
// directory; none when the table cannot be read.
std::vector<std::string> phenotypes_using(const std::string& control, const std::string& file,
                                          const std::string& name);

// The loci of a file, one name a line; blanks around it and empty lines are dropped, "#" starts
// a comment line. Throws import_error(cannot_open).
std::vector<std::string> read_locus_list(const std::string& path);

}  // namespace velmora
