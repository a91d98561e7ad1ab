// Reading a cohort's genotypes from a PLINK 1 binary fileset: PREFIX.bed (SNP-major), PREFIX.bim
// and PREFIX.fam. No library reads .bed, so this small reader checks the magic bytes and the size
// against the .bim and .fam counts before it reads a genotype.
#pragma once

#include <string>

#include "base/stop_request.h"
#include "cohort/cohort_genotypes.h"

namespace velmora {

// The samples of the .fam (their individual IDs, column 2, or with `fid_iid` FID_IID as plink2
// joins them) with their .fam status (2 affected -> 1, 1 unaffected -> 0, anything else -> -1
// unknown) and the sites of the .bim that `selection` wants. The first allele is the .bim's A2
// (column 6), the second A1 (column 5), as a VCF's REF and ALT become them; an A1 of "." or "0"
// makes a one-allele site. Throws import_error naming the file and line (or site and sample) for
// a missing or short file, a line with too few fields, a duplicate sample ID (detail "families
// differ" when FID_IID would tell them apart), wrong magic bytes, a .bed of the wrong size, an A1
// call at a one-allele site, and for everything site_selection::finish refuses. A male's (sex 1)
// call at a chrX site outside the pseudo-autosomal regions (of `reading`'s build; a position the
// builds disagree on without one is refused, build_needed, when the .fam has males) is coded
// unknown and flagged haploid;
// a sample carrying, in another variant at the site's CHROM:POS, an allele the site lacks is
// coded unknown and flagged other_allele. Throws run_cancelled, line by line and site by site, once
// `stop` is requested.
cohort_genotypes read_plink_cohort(const std::string& prefix, const site_selection& selection,
                                   bool fid_iid = false, const call_reading& reading = {},
                                   const stop_request* stop = nullptr);

}  // namespace velmora
