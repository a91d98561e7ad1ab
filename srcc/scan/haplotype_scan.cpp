// The likelihood-ratio test of one target: the model with the target's classes nests the model
// with one penetrance p for everybody, whose maximum is the frequency-only likelihood of the
// genotypes times p^A (1 - p)^U at p = A / (A + U). The engine fits that null model as the
// no-association mode (every diplotype in class 0), so both maxima come from the same EM on the
// same packs, and
//   statistic = 2 ln(L / L0) = 2 ln 10 (log10 L - log10 L0),
// chi-square with (classes - 1) degrees of freedom under the null.

#include "scan/haplotype_scan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <utility>

#include "base/c_format.h"
#include "base/failures.h"
#include "base/worker_pool.h"
#include "engine/genotype_packs.h"
#include "engine/model_fit.h"
#include "numeric/chi_square.h"
#include "numeric/index_heap_sort.h"
#include "risk/risk_calculation.h"

namespace velmora {

namespace {

// Frequencies add up to 1: above one half at most one haplotype could be a candidate, and at 0
// every haplotype would, however rare.
constexpr double max_min_frequency = 0.5;

// The fit of the estimator the settings choose, as a run makes it.
double fit_with(estimate_set& table, bool intervals, int& steps, const estimator_settings& settings,
                bool& converged) {
  const model_fit fit = fit_model(table, settings, intervals);
  steps = fit.em_steps;
  converged = fit.converged;
  return fit.log10_likelihood;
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

// The row's fit and test; `intervals` false leaves penetrance_ci alone (a permuted row needs only
// its p-value).
void estimate_row(const estimate_set& packs, double null_likelihood,
                  const estimator_settings& estimator, bool intervals, scan_row& row) {
  try {
    estimate_set table = packs;
    table.mode = row.mode;
    table.target_haplotype = row.haplotype;
    table.target_mask = row.mask;
    row.log10_likelihood = fit_with(table, intervals, row.em_steps, estimator, row.converged);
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
    if (row.tested) {
      row.p_value = calc_p_value_by_chi_square(row.df, row.statistic);
      row.minus_log10_p = minus_log10_p_by_chi_square(row.df, row.statistic);
    }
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

// How many fits may run at a time within the memory limit when each holds `rows_each` rows' bytes
// (a row: 1; a permutation, its own packs and a row: 2), beside the packs themselves (counted as
// one more row).
std::size_t side_by_side(std::int64_t bytes_of_row, std::int64_t rows_each, unsigned jobs,
                         std::int64_t memory_limit) {
  const std::int64_t limit = memory_limit > 0 ? memory_limit : default_memory_limit();
  const std::int64_t fits = (limit / std::max<std::int64_t>(bytes_of_row, 1) - 1) / rows_each;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(fits, 1, std::max(jobs, 1u)));
}

// Estimates every row on `threads` threads; each row is written by the thread that took it only.
void estimate_rows(const estimate_set& packs, double null_likelihood,
                   const estimator_settings& estimator, std::size_t threads,
                   std::vector<scan_row>& rows) {
  for_each_index(rows.size(), threads, [&](std::size_t r) {
    // A row begun after a stop would copy the packs and start its kernel only to be cancelled.
    if (!stop_requested(packs.stop)) estimate_row(packs, null_likelihood, estimator, true, rows[r]);
  });
}

// One target of the scan: its bit pattern, the loci it leaves open and its frequency.
struct candidate {
  std::uint32_t haplotype = 0, mask = 0;
  double frequency = 0.0;
};

// The targets that fix the alleles of `fixed` loci (bits) to those of `alleles`, with the
// frequency of the null fit's haplotypes that match.
candidate candidate_of(const scan_null& null, std::uint32_t fixed, std::uint32_t alleles,
                       std::uint32_t every_locus) {
  candidate c{alleles & fixed, every_locus & ~fixed, 0.0};
  for (std::size_t h = 0; h < null.haplotype.size(); ++h)
    if ((null.haplotype[h] & fixed) == c.haplotype) c.frequency += null.frequency[h];
  return c;
}

// Every allele of one locus (`loci` 1) or of two loci (`loci` 2), by decreasing frequency, equal
// ones in the order of the loci and alleles.
std::vector<candidate> partial_candidates(const scan_null& null, int number_of_loci, int loci) {
  // Locus i is bit n-1-i: the pattern is written left to right.
  const auto bit = [number_of_loci](int locus) { return std::uint32_t{1} << (number_of_loci - 1 - locus); };
  std::vector<std::uint32_t> fixed_loci;
  for (int i = 0; i < number_of_loci; ++i) {
    if (loci == 1) fixed_loci.push_back(bit(i));
    else
      for (int j = i + 1; j < number_of_loci; ++j) fixed_loci.push_back(bit(i) | bit(j));
  }
  const std::uint32_t every_locus = (std::uint32_t{1} << number_of_loci) - 1;
  std::vector<candidate> out;
  for (const std::uint32_t fixed : fixed_loci)
    for (std::uint32_t alleles = 0;; alleles = (alleles - fixed) & fixed) {  // the subsets, upwards
      out.push_back(candidate_of(null, fixed, alleles, every_locus));
      if (alleles == fixed) break;
    }
  std::stable_sort(out.begin(), out.end(),
                   [](const candidate& a, const candidate& b) { return a.frequency > b.frequency; });
  return out;
}

// The targets asked for whose frequency reaches the lowest: the full haplotypes (most frequent
// first), then single alleles, then pairs. With two loci a pair fixes both: it is left to the full
// haplotypes when those are scanned too.
std::vector<candidate> candidates_of(const scan_null& null, const scan_settings& settings,
                                     int number_of_loci) {
  std::vector<candidate> all;
  const bool full = settings.candidates == scan_candidates::full || settings.candidates == scan_candidates::all;
  if (full)
    for (std::size_t k = 0; k < null.haplotype.size(); ++k) all.push_back({null.haplotype[k], 0, null.frequency[k]});
  for (const int loci : {1, 2}) {
    const scan_candidates kind = loci == 1 ? scan_candidates::alleles : scan_candidates::pairs;
    if (settings.candidates != kind && settings.candidates != scan_candidates::all) continue;
    for (const candidate& c : partial_candidates(null, number_of_loci, loci))
      if (c.mask != 0 || !full) all.push_back(c);
  }
  std::erase_if(all, [&settings](const candidate& c) { return c.frequency < settings.min_frequency; });
  return all;
}

// A copy of the subjects of `population` from slot `first` on (genotype_data is not copyable).
genotype_data subjects_from(const genotype_data& population, std::size_t first) {
  genotype_data subjects;
  subjects.allocate(population.Number_of_Loci, population.Number_of_Subjects - static_cast<std::int32_t>(first));
  subjects.Locus_List = population.Locus_List;
  for (std::size_t s = first; s < population.Subjects.size(); ++s) {
    subject_genotype& to = subjects.Subjects[s - first];
    const subject_genotype& from = population.Subjects[s];
    to.Name = from.Name;
    to.phenotype = from.phenotype;
    std::copy(from.Locus.begin(), from.Locus.end(), to.Locus.begin());
  }
  return subjects;
}

// The seed of permutation k: the scan's seed and k mixed (splitmix64's finaliser), so that each
// permutation's shuffle is its own, whichever thread or shard draws it.
std::uint64_t permutation_seed(std::uint64_t seed, int k) {
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (static_cast<std::uint64_t>(k) + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A uniform draw from 0..n-1 (rejection keeps it unbiased); std::mt19937_64's outputs are fixed
// by the standard, unlike the distributions'.
std::uint64_t draw_below(std::mt19937_64& draw, std::uint64_t n) {
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
  for (;;)
    if (const std::uint64_t x = draw(); x < limit) return x % n;
}

// What the permutations share: the subjects, which of them carry a phenotype to shuffle, the
// observed rows in candidate order and the null fit's likelihood. The null fit needs no
// permuting: its likelihood is the genotypes' frequency-only likelihood times p^A (1 - p)^U,
// and a shuffle keeps the genotypes and the numbers A and U.
struct permutation_plan {
  const genotype_data& subjects;
  std::vector<std::size_t> labelled;  // subjects affected or unaffected
  const std::vector<scan_row>& observed;
  double null_likelihood;
  const scan_settings& settings;
};

// A permuted row's strength: its -log10 p, or 0 (p = 1) when it is not tested or failed.
double permuted_strength(const scan_row& row) {
  return !row.failure && row.tested ? row.minus_log10_p : 0.0;
}

// Permutation k: the labels shuffled, every row fitted again (no intervals). Adds 1 to `reached`
// for each tested row whose observed -log10 p is met; returns the largest over the rows.
double run_permutation(const permutation_plan& plan, int k, std::vector<int>& reached, int& failures) {
  genotype_data shuffled = subjects_from(plan.subjects, 0);
  std::mt19937_64 draw(permutation_seed(plan.settings.seed, k));
  for (std::size_t i = plan.labelled.size(); i > 1; --i)
    std::swap(shuffled.Subjects[plan.labelled[i - 1]].phenotype,
              shuffled.Subjects[plan.labelled[draw_below(draw, i)]].phenotype);
  estimate_set packs;
  packs.memory_limit = plan.settings.memory_limit;
  packs.progress = plan.settings.progress;
  packs.stop = plan.settings.stop;
  packs.threads = 1;  // one permutation a thread: each fit alone, the same on any number of threads
  // A stop ends the permutations at once (a stopped fit would only count as failed).
  check_stop(packs.stop);
  calc_pre(shuffled, packs);
  double maximum = 0.0;
  for (std::size_t r = 0; r < plan.observed.size(); ++r) {
    const scan_row& seen = plan.observed[r];
    scan_row row;
    row.haplotype = seen.haplotype;
    row.mask = seen.mask;
    row.mode = seen.mode;
    estimate_row(packs, plan.null_likelihood, plan.settings.estimator, false, row);
    check_stop(packs.stop);
    failures += bool(row.failure);
    const double strength = permuted_strength(row);
    maximum = std::max(maximum, strength);
    if (!seen.failure && seen.tested && strength >= seen.minus_log10_p) ++reached[r];
  }
  return maximum;
}

// Runs permutations first..last on `threads` threads, each permutation on one and its maximum put
// in its own slot; the counts are sums of whole numbers, so no order of the threads shows.
void run_permutations(const permutation_plan& plan, int first, int last, std::size_t threads,
                      scan_result& result, std::vector<scan_row>& rows) {
  const auto count = static_cast<std::size_t>(last - first + 1);
  result.permutation_maxima.assign(count, 0.0);
  std::mutex merge;
  std::exception_ptr stopped;  // what ended the permutations (a stop request, memory)
  std::atomic<bool> stopping{false};
  for_each_index(count, threads, [&](std::size_t i) {
    if (stopping) return;
    std::vector<int> reached(rows.size(), 0);
    int failures = 0;
    try {
      result.permutation_maxima[i] = run_permutation(plan, first + static_cast<int>(i), reached, failures);
    } catch (...) {
      stopping = true;
      const std::lock_guard lock(merge);
      if (!stopped) stopped = std::current_exception();
      return;
    }
    const std::lock_guard lock(merge);
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r].permutations_reached += reached[r];
    result.permutation_failures += failures;
  });
  if (stopped) std::rethrow_exception(stopped);
}

void check_settings(const scan_settings& settings) {
  if (!(settings.min_frequency > 0.0 && settings.min_frequency <= max_min_frequency))
    throw std::invalid_argument(
        c_format("the lowest candidate frequency must lie in (0, 0.5], not %g", settings.min_frequency));
  if (settings.modes.empty()) throw std::invalid_argument("a scan needs an inheritance model");
  const int last = settings.last_permutation > 0 ? settings.last_permutation : settings.permutations;
  if (settings.permutations < 0 ||
      (settings.permutations > 0 && !(settings.first_permutation >= 1 && settings.first_permutation <= last &&
                                      last <= settings.permutations)))
    throw std::invalid_argument(c_format("permutations %d to %d lie outside 1 to %d",
                                         settings.first_permutation, last, settings.permutations));
  for (const std::int32_t mode : settings.modes)
    if (!is_model_mode(mode))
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
  return subjects_from(population, 1);
}

genotype_data read_scan_population(const text_file_image& data_file, estimate_set& record) {
  return without_keyin_slot(read_file_population(data_file, record));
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
  // The null fit runs alone; the rows then side by side.
  packs.threads = threads_per_calculation(settings.jobs, 1);
  calc_pre(subjects, packs);
  // Counted once: a pass over every diplotype.
  const std::int64_t bytes_of_row = row_bytes(packs);
  const std::size_t threads = side_by_side(bytes_of_row, 1, settings.jobs, settings.memory_limit);

  scan_result result;
  result.null = fit_null(packs, affected, unaffected, settings.estimator);
  std::vector<scan_row> rows;
  const std::vector<candidate> targets = candidates_of(result.null, settings, subjects.Number_of_Loci);
  result.candidates = static_cast<int>(targets.size());
  for (const candidate& target : targets)
    for (const std::int32_t mode : settings.modes) {
      scan_row row;
      row.haplotype = target.haplotype;
      row.mask = target.mask;
      row.frequency = target.frequency;
      row.mode = mode;
      rows.push_back(std::move(row));
    }
  packs.threads = threads_per_calculation(settings.jobs, std::min(threads, rows.size()));
  estimate_rows(packs, result.null.log10_likelihood, settings.estimator, threads, rows);
  // A stop ends each row's fit as a failure, or leaves it unbegun: the scan is cancelled, not made
  // of failed rows.
  check_stop(settings.stop);

  result.permutations = settings.permutations;
  if (settings.permutations > 0) {
    permutation_plan plan{subjects, {}, rows, result.null.log10_likelihood, settings};
    for (std::size_t s = 0; s < subjects.Subjects.size(); ++s)
      if (subjects.Subjects[s].phenotype == 0 || subjects.Subjects[s].phenotype == 1) plan.labelled.push_back(s);
    const int last = settings.last_permutation > 0 ? settings.last_permutation : settings.permutations;
    run_permutations(plan, settings.first_permutation, last,
                     side_by_side(bytes_of_row, 2, settings.jobs, settings.memory_limit), result, rows);
    check_stop(settings.stop);
  }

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
  if (result.permutations > 0 && result.permutation_maxima.size() == static_cast<std::size_t>(result.permutations))
    set_permutation_p(result);
  return result;
}

double scan_adjusted_p(const scan_result& scan, const scan_row& row) {
  return scan.permutations > 0 ? row.familywise_p : row.adjusted_p;
}

const scan_row* associated_row(const scan_result& scan) {
  if (scan.rows.empty()) return nullptr;
  const scan_row& top = scan.rows.front();
  return !top.failure && top.tested && scan_adjusted_p(scan, top) < association_level ? &top : nullptr;
}

void set_permutation_p(scan_result& scan) {
  const double permutations = scan.permutations;
  for (scan_row& row : scan.rows) {
    if (row.failure || !row.tested) continue;
    const auto reached = std::count_if(scan.permutation_maxima.begin(), scan.permutation_maxima.end(),
                                       [&row](double maximum) { return maximum >= row.minus_log10_p; });
    row.permutation_p = (1.0 + row.permutations_reached) / (permutations + 1.0);
    row.familywise_p = (1.0 + static_cast<double>(reached)) / (permutations + 1.0);
  }
}

}  // namespace velmora
