// The options of the commands that read a cohort as import reads it (import, sites): the cohort
// files, the loci or region, and the phenotype table with its columns and status coding.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cohort/import_job.h"

struct cohort_options {
  std::string vcf, bfile;
  std::vector<std::string> loci;
  std::string loci_file, region;
  std::string phenotypes, id_column, status_column, status_coding = "01", case_value, control_value;
};

// Registers --vcf, --bfile, --loci, --loci-file, --region, --phenotypes and the table's options
// (`loci_noun`: "loci" or "sites", for the help); returns --phenotypes for options that need it.
CLI::Option* add_cohort_options(CLI::App* cmd, cohort_options& o, const std::string& loci_noun);

// The checks of the options together; throws CLI's usage errors.
void check_cohort_options(const cohort_options& o);

// The request's cohort, loci and phenotype table as the options give them; throws import_error
// for a loci file that cannot be read or a name given twice.
velmora::import_request cohort_request(const cohort_options& o);
