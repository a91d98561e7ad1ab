/*
 * Registers the cohort and phenotype-table options on a subcommand, checks them together after
 * parsing, and turns them into an import_request. add_cohort_options binds the fields of a
 * caller's cohort_options, and CLI11 fills them while parsing. check_cohort_options then applies
 * the rules that the options' needs and excludes cannot express. cohort_request copies the checked
 * fields into the request last.
 */
#include "cohort_options.h"

#include <cctype>

#include "text/table_text.h"

using namespace velmora;

CLI::Option* add_cohort_options(CLI::App* cmd, cohort_options& o, const std::string& loci_noun) {
  CLI::Option* vcf = cmd->add_option("--vcf", o.vcf, "VCF, bgzipped VCF or BCF (an index beside it is used)");
  CLI::Option* bfile = cmd->add_option("--bfile", o.bfile, "PLINK 1 fileset PREFIX.bed/.bim/.fam");
  std::string noun = loci_noun;
  // Capitalises only the first letter for the --loci help, so "sites" reads "Sites: IDs, ...". The
  // cast through unsigned char keeps toupper defined for bytes above 127.
  noun[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(noun[0])));
  CLI::Option* loci =
      cmd->add_option("--loci", o.loci, noun + ": IDs, CHROM:POS or CHROM:POS:REF:ALT")->delimiter(',');
  CLI::Option* loci_file = cmd->add_option("--loci-file", o.loci_file, "The " + loci_noun + ", one a line");
  // Parsing the region here makes a malformed one a usage error, so cohort_request can dereference
  // parse_region's result without checking it.
  CLI::Option* region = cmd->add_option("--region", o.region, "Every site of CHR:FROM-TO")
                            ->check([](const std::string& text) {
                              return parse_region(text) ? std::string() : "not of the form CHR:FROM-TO";
                            });
  CLI::Option* phenotypes = cmd->add_option(
      "--phenotypes", o.phenotypes,
      "Phenotype table: TAB- or comma-separated (quoted fields as spreadsheets write them), UTF-8 or "
      "code page 932, with a header; status 1 affected, 0 unaffected; 9, -9, NA or empty unknown");
  // The coding, case and control words and the column options all need --phenotypes, so none of
  // them is accepted without a table.
  cmd->add_option("--status-coding", o.status_coding,
                  "The table's status: 01 (1 affected, 0 unaffected, the default) or plink (2 affected, "
                  "1 unaffected, 0 or -9 unknown)")
      ->check(CLI::IsMember({"01", "plink"}))
      ->needs(phenotypes);
  cmd->add_option("--case-value", o.case_value,
                  "The table's word for affected in place of 1, e.g. case or TRUE (case ignored)")
      ->needs(phenotypes);
  cmd->add_option("--control-value", o.control_value,
                  "The table's word for unaffected in place of 0, e.g. control or FALSE (case ignored)")
      ->needs(phenotypes);
  cmd->add_option("--id-column", o.id_column, "Column of the sample IDs: its name or 1-based number (default: 1)")
      ->needs(phenotypes);
  cmd->add_option("--status-column", o.status_column, "Column of the status: its name or 1-based number (default: 2)")
      ->needs(phenotypes);
  // Of --loci, --loci-file and --region at most one may be given, and --vcf and --bfile exclude
  // each other.
  vcf->excludes(bfile);
  loci->excludes(loci_file)->excludes(region);
  loci_file->excludes(region);
  // Returned so that a command can make its own options need --phenotypes, as import does with
  // --keep-unphenotyped.
  return phenotypes;
}

void check_cohort_options(const cohort_options& o) {
  // Called after parsing; the "one of" requirements cannot be stated as required() on any single
  // option.
  if (o.vcf.empty() && o.bfile.empty()) throw CLI::RequiredError("--vcf or --bfile");
  if (o.loci.empty() && o.loci_file.empty() && o.region.empty())
    throw CLI::RequiredError("--loci, --loci-file or --region");
  // Only --vcf demands a table here; --bfile without one is let through.
  if (!o.vcf.empty() && o.phenotypes.empty())
    throw CLI::ValidationError("--vcf", "a VCF holds no phenotypes: give --phenotypes");
  // The case and control words replace the 1 and 0 of the 01 coding, so pairing them with plink is
  // refused.
  if (o.status_coding == "plink" && !(o.case_value.empty() && o.control_value.empty()))
    throw CLI::ValidationError("--case-value", "the words stand in for 1 and 0 of the default coding, not for "
                                               "--status-coding plink");
}

import_request cohort_request(const cohort_options& o) {
  import_request request;
  request.vcf = o.vcf;
  request.bfile = o.bfile;
  std::vector<std::string> loci = o.loci;
  // Trims blanks so that "--loci rs1, rs2" yields "rs2" rather than " rs2".
  for (std::string& name : loci) name = std::string(trim_blanks(name));
  // A region takes precedence over names, but the excludes above leave at most one source set. The
  // second argument of by_names is the list's source: the file path, or "--loci" for names given
  // inline.
  request.loci = !o.region.empty() ? site_selection::by_region(*parse_region(o.region))
                                   : site_selection::by_names(o.loci_file.empty() ? loci : read_locus_list(o.loci_file),
                                                              o.loci_file.empty() ? std::string("--loci") : o.loci_file);
  request.phenotypes = o.phenotypes;
  request.id_column = o.id_column;
  request.status_column = o.status_column;
  // IsMember limits the coding to "01" and "plink", so every value other than "plink" means
  // ones_zeros.
  request.coding = o.status_coding == "plink" ? status_coding::plink : status_coding::ones_zeros;
  request.words = {o.case_value, o.control_value};
  return request;
}
