// Which haplotype carries the risk: every haplotype of the loci frequent enough is taken in turn
// as a fully specified target, its penetrances are estimated under each inheritance model asked
// for, and each fit is tested by its likelihood ratio against one penetrance for everybody.
// The population is the data file's subjects alone: a scan has no keyed-in genotype.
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

namespace velmora {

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
  std::uint32_t haplotype = 0;  // the target's bit pattern, no locus masked
  double frequency = 0.0;       // from the genotypes alone (scan_null)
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
  double adjusted_p = 1.0;  // Bonferroni over the rows tested or failed, at most 1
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

// Scans `subjects` (every slot a subject of the data file; pack_index is written). Throws
// no_phenotype_contrast, std::invalid_argument for settings outside their ranges, and what
// calc_pre throws; a row whose estimation fails carries its failure instead.
scan_result scan_haplotypes(genotype_data& subjects, const scan_settings& settings);

}  // namespace velmora
