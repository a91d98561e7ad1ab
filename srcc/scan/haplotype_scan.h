// Which haplotype carries the risk: every haplotype of the loci frequent enough is taken in turn
// as a fully specified target (and, if asked, every single allele and every pair of alleles of two
// loci, `*` at the other loci), its penetrances are estimated under each inheritance model asked
// for, and each fit is tested by its likelihood ratio against one penetrance for everybody.
// The population is the data file's subjects alone: a scan has no keyed-in genotype. Phenotype
// permutations, if asked, give each row an empirical p and a family-wise adjusted one.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/standard_estimation.h"
#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "risk/class_support.h"
#include "text/text_lines.h"

namespace velmora {

// The targets a scan tests: the full haplotypes, single alleles (one locus, `*` elsewhere), pairs
// of alleles at two loci (`*` elsewhere), or all three.
enum class scan_candidates { full, alleles, pairs, all };

struct scan_settings {
  std::vector<std::int32_t> modes;  // mode_dominant, mode_recessive, mode_genotype: row order
  double min_frequency = 0.01;      // candidates: frequency at least this, in (0, 0.5]
  unsigned jobs = 1;                // threads in all; 0 is taken as 1
  // Bytes the whole scan's diplotypes may take (0: as estimate_set::memory_limit): the packs,
  // and one copy with its kernel per row estimated at a time, so fewer rows run side by side
  // than `jobs` when the limit holds no more.
  std::int64_t memory_limit = 0;
  // Told the EM steps and interval trials of every fit, from all the scan's threads at once. None:
  // the scan is not watched.
  progress_function progress;
  // Looked at there and before each row: once requested, no row is begun and the scan throws
  // run_cancelled. Borrowed; none: the scan is never stopped.
  const stop_request* stop = nullptr;
  estimator_settings estimator;  // of the null fit and of every row
  scan_candidates candidates = scan_candidates::full;
  // Phenotype permutations in all (0: none). Permutation k (1..permutations) shuffles the
  // affected and unaffected labels with its own generator, seeded from `seed` and k alone, so
  // that no thread count or shard split changes it. Only permutations first..last are run
  // (last 0: up to `permutations`): a shard's part.
  int permutations = 0;
  std::uint64_t seed = 1;
  int first_permutation = 1, last_permutation = 0;
};

// The model with one penetrance for everybody: the frequency-only fit of the genotypes and the
// case share. Its haplotypes are those of the run, by decreasing frequency.
struct scan_null {
  double log10_likelihood = 0.0;
  double case_share = 0.0;  // affected / (affected + unaffected)
  int affected = 0, unaffected = 0;
  int em_steps = 0;
  bool converged = true;  // false: the standard estimator stopped before its stop rule
  std::vector<std::uint32_t> haplotype;
  std::vector<double> frequency;
};

// affected / (affected + unaffected): the share the null fit's penetrance approaches.
double scan_case_share(const scan_null& null);

struct scan_row {
  std::uint32_t haplotype = 0;  // the target's bit pattern, 0 at the masked loci
  std::uint32_t mask = 0;       // the loci the target leaves open (`*`); 0: a full haplotype
  double frequency = 0.0;       // from the genotypes alone (scan_null), summed over the `*`
  std::int32_t mode = 0;
  std::exception_ptr failure;   // set when the row could not be estimated; then only the above
  std::array<double, 3> penetrance{};
  std::array<std::array<double, 2>, 3> penetrance_ci{};  // as estimate_set::penetrance_ci
  double log10_likelihood = 0.0;
  double statistic = 0.0;  // 2 ln(L / L0), never negative
  // The subjects each class rests on; a not estimable class leaves the test.
  std::array<class_basis, 3> classes{};
  int classes_lost = 0;  // the model's classes that are not estimable
  int df = 0;            // estimable penetrance classes of the model minus one
  bool tested = true;    // false when fewer than two estimable classes are left: no p-value
  double p_value = 1.0;
  double minus_log10_p = 0.0;  // -log10 p_value, from the statistic: finite where p underflows
  double adjusted_p = 1.0;  // Bonferroni over the rows tested or failed, at most 1
  // With permutations: how many gave this row at least its observed -log10 p, its empirical p
  // (1 + that) / (permutations + 1), and the family-wise p from the permutations' maxima.
  int permutations_reached = 0;
  double permutation_p = 1.0;
  double familywise_p = 1.0;
  int em_steps = 0;
  bool converged = true;  // false: the standard estimator stopped before its stop rule
};

struct scan_result {
  scan_null null;
  int candidates = 0;
  // By p-value ascending; equal p by statistic descending, then candidate (most frequent first)
  // and model in the order asked; then the rows not tested and the failed rows last, each in that
  // same order.
  std::vector<scan_row> rows;
  // Permutations asked for in all (0: none); the largest -log10 p over the rows of each
  // permutation run, in the order of k (a row not tested counts as p = 1); the permuted fits
  // that failed (counted as p = 1 too).
  int permutations = 0;
  std::vector<double> permutation_maxima;
  int permutation_failures = 0;
};

// A population without affected or without unaffected subjects: there is nothing to test.
class no_phenotype_contrast : public std::runtime_error {
 public:
  no_phenotype_contrast(int affected, int unaffected);
  int affected() const { return affected_; }
  int unaffected() const { return unaffected_; }

 private:
  int affected_, unaffected_;
};

// The data file's subjects of `population` (slot 0, the keyed-in slot, left out).
genotype_data without_keyin_slot(const genotype_data& population);

// The subjects of a data file as a scan takes them (no keyed-in slot), the file's mode and target
// into `record`; the command line and the window's scan read their population through this.
// Throws as read_file_population does.
genotype_data read_scan_population(const text_file_image& data_file, estimate_set& record);

// The p-value a row is judged by: family-wise from the permutations when there are any, else
// Bonferroni's.
double scan_adjusted_p(const scan_result& scan, const scan_row& row);

// Below this adjusted p the first row is called associated.
inline constexpr double association_level = 0.05;

// The first row when it is tested and its adjusted p is below association_level; else none.
const scan_row* associated_row(const scan_result& scan);

// Each row's permutation_p and familywise_p from its permutations_reached and the maxima:
// (1 + count) / (permutations + 1). Needs every permutation's maximum (a whole run or the merged
// shards); a row not tested keeps 1.
void set_permutation_p(scan_result& scan);

// Scans `subjects` (every slot a subject of the data file; pack_index is written). Throws
// no_phenotype_contrast, std::invalid_argument for settings outside their ranges, and what
// calc_pre throws; a row whose estimation fails carries its failure instead.
scan_result scan_haplotypes(genotype_data& subjects, const scan_settings& settings);

}  // namespace velmora
