#include "risk/risk_batch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <span>
#include <thread>

#include "engine/em_estimation.h"
#include "risk/calc_risk.h"
#include "risk/result_texts.h"

namespace velmora {

namespace {

// The most probable diplotype of the keyed-in genotype: the first row of its breakdown.
void take_top_diplotype(const risk_outcome& outcome, batch_estimate& estimate) {
  const estimate_set& table = outcome.record;
  const keyin_diplotypes ranked = rank_keyin_diplotypes(table, outcome.population);
  estimate.diplotypes = table.geno_info[ranked.pack].number_of_combi;
  if (ranked.order.empty()) return;
  const std::span<const diplotype> combi = table.combi_of(ranked.pack);
  const double top = ranked.p_combi[ranked.order[0]];
  if (top < reporting_cut) return;
  const diplotype& d = combi[ranked.order[0]];
  estimate.has_top = true;
  estimate.top_probability = top;
  estimate.top_first = sprint_haplotype(table.haplotype[static_cast<std::size_t>(d.first)], table,
                                        outcome.population);
  estimate.top_second = sprint_haplotype(table.haplotype[static_cast<std::size_t>(d.second)],
                                         table, outcome.population);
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
    take_top_diplotype(outcome, estimate);
    estimate.risk_text = outcome.risk_text;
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
  // Each worker takes the next genotype not yet taken and writes only its own slot.
  const auto work = [&] {
    for (std::size_t g = next++; g < genotypes.size(); g = next++) {
      estimates[g] = estimate_one(base, genotypes[g], with_figures);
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
