/*
 * Runs one risk calculation per genotype, spread over worker threads, each result or its exception
 * stored in the genotype's own slot. The shared request is prepared once before the threads start,
 * reading the data file into one image and setting each calculation's thread count.
 */
#include "batch/risk_batch.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>

#include "base/worker_pool.h"
#include "input/haplotype_texts.h"

namespace velmora {

namespace {

// The most probable diplotype of the keyed-in genotype: the first row of its breakdown.
void take_top_diplotype(const risk_outcome& outcome, batch_estimate& estimate) {
  const risk_report& report = outcome.report;
  estimate.diplotypes = report.keyin.diplotypes;
  // With no breakdown rows has_top stays false and only the diplotype count is kept.
  if (report.keyin.rows.empty()) return;
  const reported_diplotype& top = report.keyin.rows.front();
  estimate.has_top = true;
  estimate.top_probability = top.probability;
  estimate.top_first = haplotype_text(top.first, report.loci);
  estimate.top_second = haplotype_text(top.second, report.loci);
  if (outcome.named_rows.empty()) return;
  estimate.top_name = diplotype_name_text(outcome.named_rows.front());
  estimate.top_class = outcome.named_rows.front().phenotype_class;
}

batch_estimate estimate_one(const risk_request& base, const std::vector<std::uint8_t>& genotype,
                            bool with_figures) {
  batch_estimate estimate;
  try {
    risk_request request = base;
    request.genotype = genotype;
    request.estimates_file.clear();
    request.trace_dir.reset();
    const risk_outcome outcome = run_risk_calculation(request);
    estimate.risk = outcome.report.keyin.risk;
    estimate.lower = outcome.report.keyin.interval[0];
    estimate.upper = outcome.report.keyin.interval[1];
    take_top_diplotype(outcome, estimate);
    estimate.risk_text = outcome.risk_text;
    estimate.basis = onset_basis_of(outcome.report, outcome.population_estimates);
    // A report without a standard result counts as converged.
    estimate.converged = !outcome.report.standard || outcome.report.standard->converged;
    if (with_figures) estimate.figures = make_chart_data(outcome);
  } catch (...) {
    // On failure the partly filled estimate is reset, so only failure is set.
    estimate = batch_estimate{};
    estimate.failure = std::current_exception();
  }
  return estimate;
}

}  // namespace

std::vector<batch_estimate> estimate_genotypes(
    const risk_request& base, const std::vector<std::vector<std::uint8_t>>& genotypes,
    unsigned jobs, const std::function<void(std::size_t, std::size_t)>& progress,
    bool with_figures) {
  std::vector<batch_estimate> estimates(genotypes.size());
  std::mutex progress_lock;
  std::size_t done = 0;
  // Jobs 8 and 3 genotypes give 3 threads and 1 per calculation; jobs 8 and 1 genotype give 1
  // thread and 0 per calculation.
  const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), genotypes.size());
  // The data file is read once for all; when it cannot be, each calculation says why.
  risk_request request = base;
  if (!request.data_image) {
    try {
      // Only input_error is caught here; any other exception leaves estimate_genotypes.
      request.data_image = std::make_shared<const text_file_image>(request.data_file);
    } catch (const input_error&) {
    }
  }
  request.threads = threads_per_calculation(jobs, threads);
  // No genotype is begun once the stop is requested.
  for_each_index(genotypes.size(), threads, [&](std::size_t g) {
    // A skipped genotype keeps a default estimate with no failure set.
    if (stop_requested(request.stop)) return;
    estimates[g] = estimate_one(request, genotypes[g], with_figures);
    // The lock covers only the counter and the callback; each estimate went into its own slot.
    const std::lock_guard<std::mutex> hold(progress_lock);
    ++done;
    if (progress) progress(done, genotypes.size());
  });
  return estimates;
}

}  // namespace velmora
