// Reading a cohort's genotypes from a VCF, a bgzipped VCF or a BCF through htslib.
#pragma once

#include <string>

#include "base/stop_request.h"
#include "cohort/cohort_genotypes.h"

namespace velmora {

// The samples of `path` in header order and the sites that `selection` wants, with their codes
// from GT (phase ignored), or without GT from GP (else DS) by `reading`'s hard-call threshold.
// With a .tbi or .csi index beside a bgzipped VCF or a BCF, and a selection of positions (a
// region, or names that are all CHROM:POS), only those positions are fetched; otherwise the file
// is read from start to end. A haploid call is coded unknown and flagged haploid; a call of
// another ALT than the site's (of its multi-allelic record, or of a sister record at its
// CHROM:POS) unknown and flagged other_allele. Chromosomes and tags the header lacks are read as
// htslib reads them, with a warning. Throws import_error naming the file and the site (and
// sample, or the line) for an unreadable or broken file, duplicate sample IDs, a wanted
// multi-allelic site whose name chose no ALT (but for a batch's patients), a site without GT
// (and without GP/DS or the threshold), a call of more than two alleles, and for everything
// site_selection::finish refuses. Throws run_cancelled, record by record, once `stop` is
// requested.
cohort_genotypes read_vcf_cohort(const std::string& path, const site_selection& selection,
                                 const call_reading& reading = {}, const stop_request* stop = nullptr);

}  // namespace velmora
