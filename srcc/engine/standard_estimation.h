// The standard estimator: the textbook likelihood of haplotype frequencies and penetrances, in
// which a subject's diplotype {i, j} has the Hardy-Weinberg probability f_i f_j (i == j) or
// 2 f_i f_j (i != j), maximised by an accelerated EM from several starts, with profile-likelihood
// intervals of the penetrances. It works on the packs and classes of a run (after the inheritance
// model) and leaves the default estimator's code alone.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "records/estimation_records.h"

namespace velmora {

enum class estimator_kind { default_estimator, standard };

// Random starts besides the uniform one unless told otherwise: enough for the spread of the maxima
// to show a likelihood with more than one peak, few enough to keep a run short.
inline constexpr int default_random_starts = 4;

struct estimator_settings {
  estimator_kind kind = estimator_kind::default_estimator;
  int random_starts = default_random_starts;  // seeded random starts besides the uniform one
  std::uint64_t seed = 1;   // of the random starts
};

// The words that name the estimators on the command line and in the outputs.
inline constexpr const char* default_estimator_word = "default";
inline constexpr const char* standard_estimator_word = "standard";

// What a standard fit rests on, for the outputs.
struct standard_summary {
  int starts = 1;                   // the uniform one and the random ones
  std::uint64_t seed = 1;
  double log10_likelihood = 0.0;    // the best start's maximum
  double spread = 0.0;              // best minus worst maximum over the starts (log10)
  int em_steps = 0;                 // EM steps of the best start
  int all_em_steps = 0;             // of every start
  int interval_em_steps = 0;        // of the profile fits
  bool converged = true;            // every fit kept met the stop rule
};

// Stop rule of a fit: both the change of ln L and the largest change of a parameter over one
// accelerated cycle (three EM steps) at or below these.
struct stop_rule {
  double log_likelihood;
  double parameter;
};
// The kept start and every profile fit. 1e-9 in ln L is some 1e-9 of the 1.92 drop that bounds an
// interval: nothing printed moves. Estimates print with four decimals and are checked to 1e-4
// against a generic maximiser; a change of 1e-8 per cycle leaves an accelerated fit well within
// that. Where the extrapolations are refused the fit crawls like plain EM and may stop further
// off: flat profiles show it first (a 1e-7 rule moved one bound of a small case by 1.2e-4).
inline constexpr stop_rule final_stop{1e-9, 1e-8};
// The starts, before the best of them is taken on to final_stop: the maxima they compare and whose
// spread is printed (four decimals of log10 L) are reached to well within 1e-6 of ln L.
inline constexpr stop_rule start_stop{1e-8, 1e-7};
// A fit that has not met the stop rule after this many cycles stops and says so.
inline constexpr int max_cycles = 20000;
// A profile bound stops when its bracket is this narrow, or the signed root of the likelihood
// ratio this close to its cut-off (some 1e-6 standard errors).
inline constexpr double profile_resolution = 1e-6;

// The textbook log10 likelihood of the record's packs with the record's penetrances and the
// frequencies `f`.
double standard_log10_likelihood(const estimate_set& table, std::span<const double> f);

// Fits frequencies and penetrances from the uniform start and `settings.random_starts` random
// ones, keeps the best in table.frequency, penetrance and non_penetrance and, with `intervals`,
// puts the 95 % profile-likelihood intervals of the model's penetrances into penetrance_ci: at
// each trial value of a penetrance the frequencies and the other penetrances are fitted again; a
// bound is where 2 (ln L_max - ln L_profile) reaches the 1-df chi-square cut-off. The starts, and
// the bounds, run on table.threads threads (0: every core); the result does not depend on how
// many. Returns what the fit rests on. The record's classes must be set
// (trait_inheritance_model).
standard_summary estimate_standard(estimate_set& table, const estimator_settings& settings,
                                   bool intervals);

// Posterior of each diplotype of one pack under the textbook likelihood (heterozygous pairs
// doubled); returns their sum before normalising.
double standard_diplotype_probabilities(std::span<const diplotype> combi,
                                        std::span<const diploclass> dclass, int phenotype,
                                        const estimate_set& table, std::span<const double> f,
                                        std::span<double> p_subj);

}  // namespace velmora
