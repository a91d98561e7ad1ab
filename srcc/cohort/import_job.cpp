/*
 * Runs one import in two stages: read_import_cohort reads the phenotype table and the cohort,
 * chooses subjects, refuses haploid calls unless told to code them unknown, and settles the
 * target; import_files then builds the texts of the data file, the optional name map and the
 * updated control table, all in memory. import_files needs the imported_cohort from the first
 * stage. phenotypes_using and read_locus_list serve the caller: one lists the control-table
 * entries already pointing at a data file, the other reads a locus list.
 */
#include "cohort/import_job.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cohort/plink_cohort.h"
#include "cohort/vcf_cohort.h"
#include "input/control_table.h"
#include "records/faults.h"
#include "text/cp932.h"
#include "text/table_text.h"

namespace velmora {

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const std::string& path) {
  // Only a failure to open is reported; the whole file is read as raw bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw import_error(import_fault::cannot_open, path, "no such file or not readable");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `file` as the control table names it: relative to the table's folder.
std::string name_from_control(const std::string& file, const std::string& control) {
  const fs::path folder = fs::absolute(fs::path(control)).parent_path();
  // With control "p/ctl.txt" and file "p/data/a.txt", this gives "data/a.txt", written with '/' on
  // every platform.
  return fs::absolute(fs::path(file)).lexically_proximate(folder).generic_string();
}

// `path` with `suffix` in place of its extension: "a/b.txt", "_estimates.txt" -> "a/b_estimates.txt".
std::string with_suffix(const std::string& path, const std::string& suffix) {
  const fs::path p(path);
  // Only the last extension goes: "a/b.tar.gz" gives "a/b.tar_estimates.txt".
  return (p.parent_path() / (p.stem().string() + suffix)).string();
}

// A haploid call of a subject kept stops the import unless --haploid unknown codes it unknown.
void refuse_haploid_calls(const cohort_genotypes& cohort, const chosen_subjects& chosen, const std::string& file) {
  // The first haploid call met, in site order and then subject order, stops the import; samples
  // left out are not looked at.
  for (const cohort_site& site : cohort.sites)
    for (const imported_subject& subject : chosen.subjects)
      if (site.flag_of(subject.sample) == call_flag::haploid)
        throw import_error(import_fault::not_diploid, file, "1", 0, site.name, cohort.samples[subject.sample]);
}

}  // namespace

std::vector<std::string> phenotypes_using(const std::string& control, const std::string& file,
                                          const std::string& name) {
  in_file table;
  try {
    // Any failure to read the table means no entries to report, not an error.
    read_control(table, control);
  } catch (const std::exception&) {
    return {};
  }
  // Resolves links and dot segments where the path exists; if that fails, falls back to a purely
  // lexical normal form.
  const auto resolved = [](const fs::path& path) {
    std::error_code error;
    const fs::path whole = fs::weakly_canonical(fs::absolute(path), error);
    return error ? fs::absolute(path).lexically_normal() : whole;
  };
  const fs::path folder = fs::absolute(fs::path(control)).parent_path();
  const fs::path wanted = resolved(file);
  std::vector<std::string> names;
  // Names and data files are paired by index.
  for (std::size_t k = 0; k < table.phenotype_name.size(); ++k) {
    const std::string phenotype = cp932_to_utf8(table.phenotype_name[k]);
    const fs::path entry = cp932_to_utf8(table.data_file[k]);
    // An entry is matched both from the table's folder and from the working directory; the entry
    // `name` itself is skipped so re-importing it is not reported.
    if (phenotype != name && (resolved(folder / entry) == wanted || resolved(entry) == wanted))
      names.push_back(phenotype);
  }
  return names;
}

std::vector<std::string> read_locus_list(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& [number, line] : table_lines(read_bytes(path))) {
    const std::string name(trim_blanks(line));
    // '#' marks a comment only as the first character after trimming.
    if (!name.empty() && name[0] != '#') names.push_back(name);
  }
  return names;
}

import_options imported_cohort::options() const {
  import_options options = settings;
  // The pointer refers to this object's own table, so it is set on each call rather than stored;
  // the result is valid only while this object lives and is not moved.
  options.phenotypes = table ? &*table : nullptr;
  return options;
}

imported_cohort read_import_cohort(const import_request& request) {
  imported_cohort read;
  import_options& settings = read.settings;
  if (!request.phenotypes.empty()) {
    settings.coding = request.coding;
    read.table = read_phenotype_table(request.phenotypes, request.id_column, request.status_column, request.coding,
                                      request.words);
    settings.phenotype_file = request.phenotypes;
  } else {
    // Without a table, messages name the .fam that supplied the status.
    settings.phenotype_file = request.bfile + ".fam";
  }
  settings.keep_unphenotyped = request.keep_unphenotyped;
  settings.max_unknown_loci = request.max_unknown_loci;
  settings.index_names = request.index_names;
  read.cohort = request.vcf.empty() ? read_plink_cohort(request.bfile, request.loci, request.fid_iid_names,
                                                       request.reading, request.stop)
                                    : read_vcf_cohort(request.vcf, request.loci, request.reading, request.stop);
  // Subjects are chosen before the haploid check, so only the calls of kept subjects can stop the
  // import.
  read.chosen = choose_subjects(read.cohort, read.options());
  if (!request.haploid_unknown) refuse_haploid_calls(read.cohort, read.chosen, request.vcf.empty() ? request.bfile + ".bed" : request.vcf);
  // Allele names win over a pattern; the pattern is not validated here, since format_data_file
  // checks it.
  read.target = !request.target_alleles.empty() ? target_from_alleles(read.cohort, request.target_alleles)
                : !request.target.empty()         ? request.target
                                                  : std::string(read.cohort.sites.size(), '*');
  return read;
}

std::vector<import_file> import_files(const import_request& r, const imported_cohort& read) {
  const std::string source = r.vcf.empty() ? r.bfile : r.vcf;
  const data_file_labels labels{
      r.description.empty() ? "imported from " + fs::path(source).filename().string() : r.description, r.model,
      read.target};
  // The data file is formatted first, so a refusal comes before the control table is read.
  const std::string data = format_data_file(read.cohort, read.chosen, labels, r.out);
  std::string control;
  if (!r.control.empty()) {
    // A control table that does not exist yet starts from empty text; paths are stored relative to
    // its folder.
    const std::string old = fs::exists(r.control) ? read_bytes(r.control) : std::string();
    const std::string estimates = r.estimates.empty() ? with_suffix(r.out, "_estimates.txt") : r.estimates;
    control = control_with_entry(old, utf8_to_cp932(r.name), utf8_to_cp932(name_from_control(r.out, r.control)),
                                 utf8_to_cp932(name_from_control(estimates, r.control)));
  }
  // The data file comes first, then the name map, then the control table.
  std::vector<import_file> files{{r.out, data}};
  if (r.index_names)
    files.push_back({r.sample_map.empty() ? with_suffix(r.out, "_sample_names.txt") : r.sample_map,
                     subject_name_map(read.cohort, read.chosen)});
  if (!r.control.empty()) files.push_back({r.control, control});
  return files;
}

}  // namespace velmora
