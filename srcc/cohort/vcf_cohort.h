// Reading a cohort's genotypes from a VCF, a bgzipped VCF or a BCF through htslib.
#pragma once

#include <string>

#include "cohort/cohort_genotypes.h"

namespace velmora {

// The samples of `path` in header order and the sites that `selection` wants, with their codes
// from GT alone (phase ignored). With a .tbi or .csi index beside a bgzipped VCF or a BCF, and a
// selection of positions (a region, or names that are all CHROM:POS), only those positions are
// fetched; otherwise the file is read from start to end. Throws import_error naming the file and
// the site (and sample) for an unreadable or broken file, duplicate sample IDs, a wanted site
// that is multi-allelic, lacks GT or has a call that is not diploid, and for everything
// site_selection::finish refuses.
cohort_genotypes read_vcf_cohort(const std::string& path, const site_selection& selection);

}  // namespace velmora
