#include "risk/risk_batch.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "input/haplotype_texts.h"

namespace velmora {

namespace {

// The most probable diplotype of the keyed-in genotype: the first row of its breakdown.
void take_top_diplotype(const risk_report& report, batch_estimate& estimate) {
  estimate.diplotypes = report.keyin.diplotypes;
  if (report.keyin.rows.empty()) return;
  const reported_diplotype& top = report.keyin.rows.front();
  estimate.has_top = true;
  estimate.top_probability = top.probability;
  estimate.top_first = haplotype_text(top.first, report.loci);
  estimate.top_second = haplotype_text(top.second, report.loci);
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
    estimate.risk = outcome.record.subject_risk;
    estimate.lower = outcome.record.subject_risk_ci[0];
    estimate.upper = outcome.record.subject_risk_ci[1];
    take_top_diplotype(outcome.report, estimate);
    estimate.risk_text = outcome.risk_text;
    estimate.basis = onset_basis_of(outcome.report, outcome.population_estimates);
    estimate.converged = !outcome.report.standard || outcome.report.standard->converged;
    if (with_figures) estimate.figures = make_chart_data(outcome);
  } catch (...) {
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
  std::atomic<std::size_t> next{0};
  std::mutex progress_lock;
  std::size_t done = 0;
  const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), genotypes.size());
  // The data file is read once for all; when it cannot be, each calculation says why.
  risk_request request = base;
  if (!request.data_image) {
    try {
      request.data_image = std::make_shared<const text_file_image>(request.data_file);
    } catch (const input_error&) {
    }
  }
  // `jobs` threads in all: calculations side by side take one each; a calculation alone may take
  // two.
  request.threads = threads == 1 && jobs >= 2 ? 0 : 1;
  // Each worker takes the next genotype not yet taken and writes only its own slot; none is taken
  // once the stop is requested.
  const auto work = [&] {
    for (std::size_t g = next++; g < genotypes.size() && !stop_requested(request.stop); g = next++) {
      estimates[g] = estimate_one(request, genotypes[g], with_figures);
      const std::lock_guard<std::mutex> hold(progress_lock);
      ++done;
      if (progress) progress(done, genotypes.size());
    }
  };
  std::vector<std::jthread> workers;
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  return estimates;
}

}  // namespace velmora
