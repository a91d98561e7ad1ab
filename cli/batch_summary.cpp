/*
 * Builds the text a batch writes to standard error. `batch_scope` makes the prefix, and
 * `run_phenotype` puts it before its closing count line, its error lines and each cohort note. An
 * empty scope adds nothing, so an unsharded single-phenotype run prints bare lines.
 */
#include "batch_summary.h"

#include "base/c_format.h"

using namespace velmora;

std::string batch_summary(const std::string& scope, std::size_t samples, std::size_t genotypes,
                          std::size_t bad, std::size_t failed) {
  // Uses the singular only for exactly one: 1 gives "1 sample", while 0 and 2 give "0 samples" and
  // "2 samples".
  const auto counted = [](std::size_t n, const char* one, const char* more) {
    return std::to_string(n) + " " + (n == 1 ? one : more);
  };
  // For example, scope "NAT2: " with 3 samples, 2 genotypes, 1 bad row and 0 failed gives "NAT2: 3
  // samples, 2 distinct genotypes estimated, 1 bad row, 0 failed".
  return scope + counted(samples, "sample", "samples") + ", " +
         counted(genotypes, "distinct genotype", "distinct genotypes") + " estimated, " +
         counted(bad, "bad row", "bad rows") + ", " + std::to_string(failed) + " failed\n";
}

std::string batch_scope(const std::string& phenotype, std::size_t shard, std::size_t shards) {
  std::string scope = phenotype;
  // The comma goes in only after a phenotype name, giving "NAT2, shard 2/4" or just "shard 2/4".
  if (shards > 0) scope += c_format("%sshard %zu/%zu", scope.empty() ? "" : ", ", shard, shards);
  return scope.empty() ? scope : scope + ": ";
}

std::string loci_found_otherwise(const std::string& scope, const cohort_rows& rows, bool absent_as_unknown) {
  std::string text;
  // The lines come in a fixed order: loci found by position, then absent loci (only when they are
  // taken as unknown), then strand-ambiguous loci, then the cohort reader's own warnings, each
  // line prefixed by the scope.
  for (const locus_found_by_place& found : rows.by_place)
    text += scope + "locus " + found.locus + " found by position at " + found.chrom + ":" +
            std::to_string(found.position) + " (the file's site " + found.site + ")\n";
  if (absent_as_unknown)
    for (const std::string& locus : rows.absent)
      text += scope + "warning: the file has no site " + locus +
              " by name or by position: it is taken as unknown in every row\n";
  for (const std::string& locus : rows.strand_ambiguous)
    text += scope + "warning: locus " + locus +
            " is strand-ambiguous (A/T or C/G) and the file has its REF/ALT the other way round: " +
            (absent_as_unknown ? "it is taken as unknown in every row\n" : "every row is bad (--absent-loci unknown takes it as unknown)\n");
  for (const std::string& warning : rows.warnings) text += scope + "warning: " + warning + "\n";
  return text;
}
