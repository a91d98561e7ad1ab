// velmora-cli import: a genotype data file from a cohort in VCF or BCF (through htslib) or in a
// PLINK 1 binary fileset, with the phenotypes of a table or of the .fam, and optionally its entry
// in the control table. Everything is checked before the first byte is written.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "records/estimation_records.h"
#include "records/faults.h"
#include "commands.h"
#include "cohort/import_job.h"
#include "import_summary.h"
#include "messages.h"
#include "text/table_text.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

struct import_command_options {
  std::string vcf, bfile;
  std::vector<std::string> loci;
  std::string loci_file, region;
  std::string phenotypes, id_column, status_column, status_coding = "01";
  bool keep_unphenotyped = false;
  int max_unknown_loci = -1;
  std::string model, target, target_alleles, description, out;
  std::string sample_names = "original", sample_map;
  std::string control, name, estimates;
  call_reading reading;
  bool haploid_unknown = false;
};

int run_import(const import_command_options& o) {
  try {
    import_request request;
    request.vcf = o.vcf;
    request.bfile = o.bfile;
    std::vector<std::string> loci = o.loci;
    for (std::string& name : loci) name = std::string(trim_blanks(name));
    request.loci = !o.region.empty() ? site_selection::by_region(*parse_region(o.region))
                                     : site_selection::by_names(o.loci_file.empty() ? loci : read_locus_list(o.loci_file),
                                                                o.loci_file.empty() ? std::string("--loci") : o.loci_file);
    request.phenotypes = o.phenotypes;
    request.id_column = o.id_column;
    request.status_column = o.status_column;
    request.coding = o.status_coding == "plink" ? status_coding::plink : status_coding::ones_zeros;
    request.keep_unphenotyped = o.keep_unphenotyped;
    request.max_unknown_loci = o.max_unknown_loci;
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
    const imported_cohort read = read_import_cohort(request);
    const std::vector<import_file> written = import_files(request, read);
    std::cerr << import_summary(read.cohort, read.chosen, summarize_loci(read.cohort, read.chosen), read.options(),
                                read.target)
              << std::flush;
    // The data file, its name map and the control table entry go together or not at all.
    staged_files files;
    for (const import_file& file : written) files.add(file.path, file.bytes);
    files.commit();
    std::cerr << import_written(o.out, read.cohort.sites.size(), read.chosen.subjects.size());
    return exit_ok;
  } catch (...) {
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_import_command(CLI::App& app, int& exit_status) {
  auto o = std::make_shared<import_command_options>();
  CLI::App* cmd = app.add_subcommand(
      "import", "Write a genotype data file from a cohort in VCF/BCF or a PLINK 1 fileset");
  CLI::Option* vcf = cmd->add_option("--vcf", o->vcf, "VCF, bgzipped VCF or BCF (an index beside it is used)");
  CLI::Option* bfile = cmd->add_option("--bfile", o->bfile, "PLINK 1 fileset PREFIX.bed/.bim/.fam");
  CLI::Option* loci = cmd->add_option("--loci", o->loci, "Loci: IDs, CHROM:POS or CHROM:POS:REF:ALT")
                          ->delimiter(',');
  CLI::Option* loci_file = cmd->add_option("--loci-file", o->loci_file, "The loci, one a line");
  CLI::Option* region = cmd->add_option("--region", o->region, "Every site of CHR:FROM-TO")
                            ->check([](const std::string& text) {
                              return parse_region(text) ? std::string() : "not of the form CHR:FROM-TO";
                            });
  CLI::Option* phenotypes = cmd->add_option(
      "--phenotypes", o->phenotypes,
      "Phenotype table: TAB- or comma-separated, UTF-8 or code page 932, with a header; status 1 "
      "affected, 0 unaffected; 9, -9, NA or empty unknown");
  cmd->add_option("--status-coding", o->status_coding,
                  "The table's status: 01 (1 affected, 0 unaffected, the default) or plink (2 affected, "
                  "1 unaffected, 0 or -9 unknown)")
      ->check(CLI::IsMember({"01", "plink"}))
      ->needs(phenotypes);
  cmd->add_option("--id-column", o->id_column, "Column of the sample IDs: its name or 1-based number (default: 1)")
      ->needs(phenotypes);
  cmd->add_option("--status-column", o->status_column, "Column of the status: its name or 1-based number (default: 2)")
      ->needs(phenotypes);
  cmd->add_flag("--keep-unphenotyped", o->keep_unphenotyped, "Keep samples without a table row, as unknown")
      ->needs(phenotypes);
  cmd->add_option("--max-unknown-loci", o->max_unknown_loci, "Leave out subjects with more than K unknown loci")
      ->check(CLI::Range(0, 16));
  cmd->add_option("--model", o->model, "Inheritance model")
      ->required()
      ->check(CLI::IsMember(std::vector<std::string>(mode_words.begin() + mode_dominant, mode_words.end())));
  CLI::Option* target =
      cmd->add_option("--target", o->target, "Target haplotype: exactly one of 0, 1, * per locus in genomic order");
  CLI::Option* target_alleles = cmd->add_option(
      "--target-alleles", o->target_alleles,
      "Target haplotype by allele names, one per locus in genomic order, * for any: C,T,*,...");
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
  vcf->excludes(bfile);
  loci->excludes(loci_file)->excludes(region);
  loci_file->excludes(region);
  control->needs(name);
  name->needs(control);
  estimates->needs(control);
  cmd->footer(
      "Forms:\n"
      "  velmora-cli import --vcf FILE --phenotypes TABLE (--loci ID,... | --loci-file F | --region R)\n"
      "                     --model MODE (--target PATTERN | --target-alleles A,B,...) --out FILE\n"
      "                     [options]\n"
      "  velmora-cli import --bfile PREFIX [--phenotypes TABLE] ...   (else the .fam status:\n"
      "                     2 affected, 1 unaffected, 0 or -9 unknown)\n"
      "2 to 16 loci, written in genomic order. Alleles: first REF, second ALT (for .bim: A2 then\n"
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
      "A summary goes to stderr. On any error no file is written.\n"
      "Exit status: 0 success, 2 usage error, 3 data error.");
  cmd->callback([o, &exit_status] {
    if (o->vcf.empty() && o->bfile.empty()) throw CLI::RequiredError("--vcf or --bfile");
    if (o->loci.empty() && o->loci_file.empty() && o->region.empty())
      throw CLI::RequiredError("--loci, --loci-file or --region");
    if (!o->vcf.empty() && o->phenotypes.empty())
      throw CLI::ValidationError("--vcf", "a VCF holds no phenotypes: give --phenotypes");
    if (o->target.empty() && o->target_alleles.empty()) throw CLI::RequiredError("--target or --target-alleles");
    if (!o->vcf.empty() && o->sample_names == "fid_iid")
      throw CLI::ValidationError("--sample-names", "fid_iid joins the FID and IID of a .fam: it needs --bfile");
    exit_status = run_import(*o);
  });
}
