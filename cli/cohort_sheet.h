// The rows of `batch` taken from a cohort file (VCF/BCF or a PLINK 1 fileset) instead of a sample
// sheet: every sample becomes a row, its codes matched to the data file's loci by name and to
// their alleles by name in either order.
#pragma once

#include <vector>

#include "cohort/cohort_genotypes.h"
#include "input/genotype_choices.h"
#include "sample_sheet.h"

using namespace velmora;

// One row per sample in file order (line 0: no sheet line). A data-file locus that `cohort` lacks
// gives every row the fault absent_locus, or the code 3 with `absent_as_unknown`; a locus whose
// alleles are not the data file's (in either order) gives allele_mismatch. With the alleles
// swapped, 0 and 2 trade places. At a one-allele locus of the data file a sample carrying another
// allele has allele_mismatch.
batch_sheet cohort_batch_sheet(const cohort_genotypes& cohort, const std::vector<data_file_locus>& loci,
                               bool absent_as_unknown);

// The site names to read from the cohort file for `loci` (UTF-8).
std::vector<std::string> cohort_site_names(const std::vector<data_file_locus>& loci);
