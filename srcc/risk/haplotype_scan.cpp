// The likelihood-ratio test of one target: the model with the target's classes nests the model
// with one penetrance p for everybody, whose maximum is the frequency-only likelihood of the
// genotypes times p^A (1 - p)^U at p = A / (A + U). The engine fits that null model as the
// no-association mode (every diplotype in class 0), so both maxima come from the same EM on the
// same packs, and
//   statistic = 2 ln(L / L0) = 2 ln 10 (log10 L - log10 L0),
// chi-square with (classes - 1) degrees of freedom under the null.

#include "risk/haplotype_scan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "base/c_format.h"
#include "base/failures.h"
#include "engine/em_estimation.h"
#include "engine/em_kernel.h"
#include "engine/genotype_packs.h"
#include "engine/inheritance.h"
#include "engine/penetrance_interval.h"
#include "numeric/chi_square.h"
#include "numeric/index_heap_sort.h"

namespace velmora {

namespace {

// init type 0 of Init_frequency: every haplotype starts at 1/H, as in a run.
constexpr int uniform_start = 0;
// Frequencies add up to 1: above one half at most one haplotype could be a candidate, and at 0
// every haplotype would, however rare.
constexpr double max_min_frequency = 0.5;

// The run's estimation for the record's mode and target: model, one kernel for the EM from
// uniform frequencies and, with `intervals`, the interval search, as calc_risk does it. Returns
// the log10 likelihood of the estimate.
double fit(estimate_set& table, bool intervals, int& steps) {
  apply_inheritance_model(table);
  em_kernel kernel(table, table.threads);
  std::vector<double> f_old, f_new(static_cast<std::size_t>(table.number_of_haplotypes)), f_subject;
  Init_frequency(table, f_new, uniform_start);
  const double likelihood =
      EM_iteration_with_penetrance(table, kernel, f_old, f_new, f_subject, &steps);
  table.frequency = std::move(f_new);
  if (intervals)
    Confidence_interval_for_penetrance(
        table, [&kernel](const estimate_set& t, std::span<const double> f) {
          return kernel.likelihood(t, f);
        });
  return likelihood;
}

// The same by the standard estimator (its em_steps: the best start's); `converged` false when a
// fit stopped before its stop rule.
double fit_standard(estimate_set& table, bool intervals, int& steps,
                    const estimator_settings& settings, bool& converged) {
  apply_inheritance_model(table);
  standard_summary summary = estimate_standard(table, settings);
  if (intervals) standard_profile_intervals(table, summary.converged);
  steps = summary.em_steps;
  converged = summary.converged;
  return summary.log10_likelihood;
}

// The fit of the estimator the settings choose.
double fit_with(estimate_set& table, bool intervals, int& steps, const estimator_settings& settings,
                bool& converged) {
  if (settings.kind == estimator_kind::standard)
    return fit_standard(table, intervals, steps, settings, converged);
  return fit(table, intervals, steps);
}

scan_null fit_null(const estimate_set& packs, int affected, int unaffected,
                   const estimator_settings& estimator) {
  estimate_set table = packs;
  table.mode = mode_no_association;
  scan_null null;
  null.affected = affected;
  null.unaffected = unaffected;
  null.log10_likelihood = fit_with(table, false, null.em_steps, estimator, null.converged);
  null.case_share = table.penetrance[0];
  std::vector<std::uint32_t> order(table.haplotype.size());
  hpsort_reverse_index_of_double_array(table.number_of_haplotypes, table.frequency, order);
  for (const std::uint32_t h : order) {
    null.haplotype.push_back(table.haplotype[h]);
    null.frequency.push_back(table.frequency[h]);
  }
  return null;
}

void estimate_row(const estimate_set& packs, double null_likelihood,
                  const estimator_settings& estimator, scan_row& row) {
  try {
    estimate_set table = packs;
    table.mode = row.mode;
    table.target_haplotype = row.haplotype;
    table.target_mask = 0;
    row.log10_likelihood = fit_with(table, true, row.em_steps, estimator, row.converged);
    if (!std::isfinite(row.log10_likelihood))
      numeric_failure("log10 likelihood of the target", row.log10_likelihood);
    row.penetrance = table.penetrance;
    row.penetrance_ci = table.penetrance_ci;
    // The target's model contains the null, so a difference below 0 is only where the two EM
    // loops stopped within their tolerance: the true maximum is at least L0.
    row.statistic = std::max(0.0, 2.0 * std::log(10.0) * (row.log10_likelihood - null_likelihood));
    // A class nobody falls in adds no free parameter to the fit: the test has one degree less.
    row.classes = informing_subjects(table);
    for (std::size_t c = 0; c < model_class_count(row.mode); ++c)
      row.classes_lost += support_of(row.classes[c]) == class_support::not_estimable;
    row.df = std::max(0, table.number_of_parameters - row.classes_lost);
    row.tested = row.df > 0;
    if (row.tested) row.p_value = calc_p_value_by_chi_square(row.df, row.statistic);
  } catch (...) {
    row.failure = std::current_exception();
  }
}

// What one row holds: the bytes a run of these packs counts (pack_bytes of every pack: its
// classes, the kernel's lists and, for the first pack of a genotype, the genotype's list), since
// a row copies the packs' lists and classes and builds its own kernel.
std::int64_t row_bytes(const estimate_set& packs) {
  std::vector<std::size_t> listed_by(packs.haplotype.size(), 0);
  std::size_t lists_end = 0;  // the lists of new genotypes follow all earlier ones
  std::int64_t bytes = 0;
  for (std::size_t p = 0; p < packs.geno_info.size(); ++p) {
    const std::span<const diplotype> combi = packs.combi_of(p);
    std::int64_t haplotypes = 0;
    for (const diplotype& d : combi)
      for (const std::int32_t h : {d.first, d.second})
        if (listed_by[static_cast<std::size_t>(h)] != p + 1) {
          listed_by[static_cast<std::size_t>(h)] = p + 1;
          ++haplotypes;
        }
    const std::size_t begin = packs.geno_info[p].combi;
    bytes += pack_bytes(static_cast<std::int64_t>(combi.size()), haplotypes, begin >= lists_end);
    lists_end = std::max(lists_end, begin + combi.size());
  }
  return bytes;
}

// How many rows may be estimated at a time within the memory limit, beside the packs themselves
// (counted as one more row).
std::size_t rows_side_by_side(const estimate_set& packs, unsigned jobs, std::int64_t memory_limit) {
  const std::int64_t limit = memory_limit > 0 ? memory_limit : default_memory_limit();
  const std::int64_t rows = limit / std::max<std::int64_t>(row_bytes(packs), 1) - 1;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(rows, 1, std::max(jobs, 1u)));
}

// Estimates every row on `threads` threads; each row is written by the thread that took it only.
void estimate_rows(const estimate_set& packs, double null_likelihood,
                   const estimator_settings& estimator, std::size_t threads,
                   std::vector<scan_row>& rows) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // A row begun after a stop would copy the packs and start its kernel only to be cancelled.
    for (std::size_t r = next++; r < rows.size() && !stop_requested(packs.stop); r = next++)
      estimate_row(packs, null_likelihood, estimator, rows[r]);
  };
  threads = std::min(threads, rows.size());
  std::vector<std::jthread> workers;
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
}

void check_settings(const scan_settings& settings) {
  if (!(settings.min_frequency > 0.0 && settings.min_frequency <= max_min_frequency))
    throw std::invalid_argument(
        c_format("the lowest candidate frequency must lie in (0, 0.5], not %g", settings.min_frequency));
  if (settings.modes.empty()) throw std::invalid_argument("a scan needs an inheritance model");
  for (const std::int32_t mode : settings.modes)
    if (mode != mode_dominant && mode != mode_recessive && mode != mode_genotype)
      throw std::invalid_argument(c_format("no inheritance model of mode %d", static_cast<int>(mode)));
}

}  // namespace

no_phenotype_contrast::no_phenotype_contrast(int affected, int unaffected)
    : std::runtime_error(c_format("%d affected and %d unaffected subjects", affected, unaffected)),
      affected_(affected),
      unaffected_(unaffected) {}

double scan_case_share(const scan_null& null) {
  return static_cast<double>(null.affected) / (null.affected + null.unaffected);
}

genotype_data without_keyin_slot(const genotype_data& population) {
  genotype_data subjects;
  subjects.allocate(population.Number_of_Loci, population.Number_of_Subjects - 1);
  subjects.Locus_List = population.Locus_List;
  for (std::size_t s = 1; s < population.Subjects.size(); ++s) {
    subject_genotype& to = subjects.Subjects[s - 1];
    const subject_genotype& from = population.Subjects[s];
    to.Name = from.Name;
    to.phenotype = from.phenotype;
    std::copy(from.Locus.begin(), from.Locus.end(), to.Locus.begin());
  }
  return subjects;
}

scan_result scan_haplotypes(genotype_data& subjects, const scan_settings& settings) {
  check_settings(settings);
  int affected = 0, unaffected = 0;
  for (const subject_genotype& s : subjects.Subjects) {
    affected += s.phenotype == 1;
    unaffected += s.phenotype == 0;
  }
  if (affected == 0 || unaffected == 0) throw no_phenotype_contrast(affected, unaffected);

  // The packs, diplotypes and haplotypes do not depend on the target: enumerated once, copied
  // into each row's record.
  estimate_set packs;
  packs.memory_limit = settings.memory_limit;
  packs.progress = settings.progress;  // copied into every fit
  packs.stop = settings.stop;
  // `jobs` threads in all: the null fit, alone, may take two; rows side by side take one each.
  packs.threads = settings.jobs >= 2 ? 0 : 1;
  calc_pre(subjects, packs);
  const std::size_t threads = rows_side_by_side(packs, settings.jobs, settings.memory_limit);

  scan_result result;
  result.null = fit_null(packs, affected, unaffected, settings.estimator);
  std::vector<scan_row> rows;
  for (std::size_t k = 0; k < result.null.haplotype.size(); ++k) {
    if (result.null.frequency[k] < settings.min_frequency) break;
    ++result.candidates;
    for (const std::int32_t mode : settings.modes) {
      scan_row row;
      row.haplotype = result.null.haplotype[k];
      row.frequency = result.null.frequency[k];
      row.mode = mode;
      rows.push_back(std::move(row));
    }
  }
  if (std::min(threads, rows.size()) > 1) packs.threads = 1;
  estimate_rows(packs, result.null.log10_likelihood, settings.estimator, threads, rows);
  // A stop ends each row's fit as a failure, or leaves it unbegun: the scan is cancelled, not made
  // of failed rows.
  check_stop(settings.stop);

  const auto untested = std::count_if(rows.begin(), rows.end(), [](const scan_row& row) {
    return !row.failure && !row.tested;
  });
  const auto tests = static_cast<double>(rows.size() - static_cast<std::size_t>(untested));
  for (scan_row& row : rows)
    if (!row.failure && row.tested) row.adjusted_p = std::min(1.0, row.p_value * tests);
  // Tested rows first, then the untested, then the failed.
  const auto place = [](const scan_row& row) { return row.failure ? 2 : row.tested ? 0 : 1; };
  std::stable_sort(rows.begin(), rows.end(), [&place](const scan_row& a, const scan_row& b) {
    if (place(a) != place(b)) return place(a) < place(b);
    if (place(a) != 0) return false;
    if (a.p_value != b.p_value) return a.p_value < b.p_value;
    return a.statistic > b.statistic;
  });
  result.rows = std::move(rows);
  return result;
}

}  // namespace velmora
