// velmora-cli import: a genotype data file from a cohort in VCF or BCF (through htslib) or in a
// PLINK 1 binary fileset, with the phenotypes of a table or of the .fam, and optionally its entry
// in the control table. Everything is checked before the first byte is written.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "records/estimation_records.h"
#include "records/faults.h"
#include "commands.h"
#include "cohort/import_job.h"
#include "cohort_options.h"
#include "input/control_table.h"
#include "import_summary.h"
#include "messages.h"
#include "stop_signals.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

// The import options add to the cohort options. max_unknown_loci stays -1 when --max-unknown-loci
// is not given.
struct import_command_options : cohort_options {
  bool keep_unphenotyped = false;
  int max_unknown_loci = -1;
  std::string model, target, target_alleles, description, out;
  std::string sample_names = "original", sample_map;
  std::string control, name, estimates;
  bool replace = false;
  call_reading reading;
  bool haploid_unknown = false;
};

// Why an existing file is not written over without --replace, with the phenotypes of the control
// table that run on it.
std::string existing_file(const std::string& file, const std::vector<std::string>& users, const std::string& control) {
  // Example: "a.txt" with users X and Y in control.txt gives "a.txt: the file exists (the data
  // file of the phenotype X, Y in control.txt); --replace writes over it".
  std::string text = file + ": the file exists";
  for (std::size_t k = 0; k < users.size(); ++k)
    text += (k ? ", " : " (the data file of the phenotype ") + users[k];
  if (!users.empty()) text += " in " + control + ")";
  return text + "; --replace writes over it";
}

// Reads and checks the cohort, then builds every output file in memory before touching the disk.
// It refuses files that already exist, prints the summary and commits all staged files together.
// Any failure other than a stop is printed as one error line and gives exit status 3.
int run_import(const import_command_options& o) {
  try {
    import_request request = cohort_request(o);
    request.reading = o.reading;
    request.haploid_unknown = o.haploid_unknown;
    request.keep_unphenotyped = o.keep_unphenotyped;
    request.max_unknown_loci = o.max_unknown_loci;
    // "original" leaves both flags false, so the sample IDs are used as they are.
    request.index_names = o.sample_names == "index";
    request.fid_iid_names = o.sample_names == "fid_iid";
    request.reading = o.reading;
    request.haploid_unknown = o.haploid_unknown;
    request.model = o.model;
    request.target = o.target;
    request.target_alleles = o.target_alleles;
    request.description = o.description;
    request.out = o.out;
    request.sample_map = o.sample_map;
    request.control = o.control;
    request.name = o.name;
    request.estimates = o.estimates;
    // Lets the reading poll the stop state set by the handlers, which the callback installs before
    // this runs.
    request.stop = &command_stop();
    // Both the read and the building of the files happen before anything is written, so a data
    // error leaves the disk untouched.
    const imported_cohort read = read_import_cohort(request);
    const std::vector<import_file> written = import_files(request, read);
    // The control table is meant to change; a data file or name map already there is not.
    const std::string control = o.control.empty() ? control_file_name : o.control;
    for (const import_file& file : written)
      if (!o.replace && file.path != o.control && std::filesystem::is_regular_file(file.path)) {
        std::cerr << error_line(existing_file(file.path, phenotypes_using(control, file.path, o.name), control));
        // Returns before the summary and before any file is staged.
        return exit_data_error;
      }
    // The summary goes out, flushed, before the files are committed.
    std::cerr << import_summary(read.cohort, read.chosen, summarize_loci(read.cohort, read.chosen), read.options(),
                                read.target)
              << std::flush;
    // The data file, its name map and the control table entry go together or not at all.
    staged_files files;
    for (const import_file& file : written) files.add(file.path, file.bytes);
    // A stop caught here still prevents the commit, which is the last step that changes the disk.
    check_command_stop();  // the temporaries go with `files`
    files.commit();
    // Reports the path written and the counts of sites and subjects.
    std::cerr << import_written(o.out, read.cohort.sites.size(), read.chosen.subjects.size());
    return exit_ok;
  } catch (const run_cancelled&) {
    // Maps the stop to the exit status of the signal that caused it.
    return report_stopped();
  } catch (...) {
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_import_command(CLI::App& app, int& exit_status) {
  // Held by a shared pointer that the callback captures, because CLI11 keeps references to its
  // fields after this function returns.
  auto o = std::make_shared<import_command_options>();
  CLI::App* cmd = app.add_subcommand(
      "import", "Write a genotype data file from a cohort in VCF/BCF or a PLINK 1 fileset");
  CLI::Option* phenotypes = add_cohort_options(cmd, *o, "loci");
  cmd->add_flag("--keep-unphenotyped", o->keep_unphenotyped, "Keep samples without a table row, as unknown")
      ->needs(phenotypes);
  cmd->add_option("--max-unknown-loci", o->max_unknown_loci, "Leave out subjects with more than K unknown loci")
      ->check(CLI::Range(0, 16));
  cmd->add_option("--model", o->model, "Inheritance model")
      ->required()
      ->check(CLI::IsMember(std::vector<std::string>(mode_words.begin() + mode_dominant, mode_words.end())));
  CLI::Option* target =
      cmd->add_option("--target", o->target, "Target haplotype: exactly one of 0, 1, * per locus in the order of the loci");
  CLI::Option* target_alleles = cmd->add_option(
      "--target-alleles", o->target_alleles,
      "Target haplotype by allele names, one per locus in the order of the loci, * for any: C,T,*,...");
  // A target may be given by pattern or by allele names, not both.
  target->excludes(target_alleles);
  add_call_reading_options(cmd, o->reading, o->haploid_unknown);
  cmd->add_option("--description", o->description, "Description line (UTF-8; default: imported from FILE)");
  cmd->add_option("--out", o->out, "Genotype data file to write")->required();
  cmd->add_option("--sample-names", o->sample_names,
                  "Subject names: the sample IDs (original), S000001, ... in order (index), or with --bfile "
                  "FID_IID as plink2 joins them (fid_iid)")
      ->check(CLI::IsMember({"original", "index", "fid_iid"}));
  cmd->add_option("--sample-map", o->sample_map,
                  "With --sample-names index: the map of names to IDs (default: <out stem>_sample_names.txt)");
  CLI::Option* control = cmd->add_option("--control", o->control, "Control table to add the phenotype to");
  CLI::Option* name = cmd->add_option("--name", o->name, "Phenotype name for the control table (UTF-8)");
  CLI::Option* estimates = cmd->add_option(
      "--estimates", o->estimates, "Estimates file for the control table (default: <out stem>_estimates.txt)");
  cmd->add_flag("--replace", o->replace, "Write over an existing data file (and name map)");
  // --control and --name each need the other, and --estimates needs --control.
  control->needs(name);
  name->needs(control);
  estimates->needs(control);
  cmd->footer(
      "Forms:\n"
      "  velmora-cli import --vcf FILE --phenotypes TABLE (--loci ID,... | --loci-file F | --region R)\n"
      "                     --model MODE [--target PATTERN | --target-alleles A,B,...] --out FILE\n"
      "                     [options]\n"
      "  velmora-cli import --bfile PREFIX [--phenotypes TABLE] ...   (else the .fam status:\n"
      "                     2 affected, 1 unaffected, 0 or -9 unknown)\n"
      "2 to 16 loci, written in the order of --loci or --loci-file (a region's in genomic order);\n"
      "the target reads in that order. Alleles: first REF, second ALT (for .bim: A2 then\n"
      "A1). Genotypes from GT: 0/0 -> 0, 0/1 or 1/0 (phase ignored) -> 1, 1/1 -> 2, any missing\n"
      "allele -> 3. A multi-allelic site is taken at the ALT that CHROM:POS:REF:ALT names (or split\n"
      "it with bcftools norm -m- first); a subject carrying another ALT, or the ALT of a sister\n"
      "record at the same CHROM:POS, is coded 3 and counted. A/T and C/G loci are marked\n"
      "strand-ambiguous in their locus line's fifth field. chr10 and 10, chrX and X, chrM and MT are\n"
      "one chromosome. Each locus line records the site's CHROM:POS in its fourth field, so that batch\n"
      "finds the locus by position in files that name it otherwise.\n"
      "Subjects follow the sample order; samples without a table row are left out and counted\n"
      "(--keep-unphenotyped keeps them as unknown, written as 9).\n"
      "With --control and --name the phenotype's line (name, data file, estimates file, the files\n"
      "relative to the table's folder) is added to the table, or replaces the line of that name.\n"
      "An existing data file (or name map) is not written over without --replace; the refusal\n"
      "names the phenotypes of the control table (--control, else control.txt) that use it.\n"
      "Without a target the data file's target is * at every locus: scan reads it to find one,\n"
      "run refuses it.\n"
      "A summary goes to stderr. On any error no file is written.\n"
      "Exit status: 0 success, 2 usage error, 3 data error.");
  cmd->callback([o, &exit_status] {
    // The checks across options run after parsing, before any file is read.
    check_cohort_options(*o);
    // fid_iid joins a .fam's two columns, so it is refused with --vcf.
    if (!o->vcf.empty() && o->sample_names == "fid_iid")
      throw CLI::ValidationError("--sample-names", "fid_iid joins the FID and IID of a .fam: it needs --bfile");
    // The signal handlers are installed only once the options have passed all checks.
    install_stop_handlers();
    exit_status = run_import(*o);
  });
}
