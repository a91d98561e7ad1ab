// What an import tells on standard error: its summary before the files are written and its
// closing line after.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cohort/cohort_import.h"

// Samples read, kept and left out, the phenotype counts, each locus's missing rate and allele
// frequencies (`loci`, from summarize_loci), the target pattern with its alleles, warnings for
// monomorphic loci, for high missing rates and for a position left out of its locus line.
std::string import_summary(const velmora::cohort_genotypes& cohort,
                           const velmora::chosen_subjects& chosen,
                           const std::vector<velmora::locus_summary>& loci,
                           const velmora::import_options& options, const std::string& target);
std::string import_written(const std::string& file, std::size_t loci, std::size_t subjects);
