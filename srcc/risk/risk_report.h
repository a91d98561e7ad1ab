// What one calculation reports, decided once from its records: the haplotypes ranked by frequency
// with those that are reported, the model's penetrances with their intervals, and the keyed-in
// genotype's breakdown with its onset probability, and the subjects each penetrance rests on. The
// result texts, the estimates file, the batch and the charts all show this record; none decides
// again what is reported.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/standard_estimation.h"
#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "risk/class_support.h"

namespace velmora {

inline constexpr double reporting_cut = 5e-05;  // frequencies and probabilities below it are not reported

// A frequency or a probability that is reported: not below the cut (exactly at it is).
inline bool is_reported(double value) { return !(value < reporting_cut); }

struct ranked_haplotype {
  std::uint32_t pattern = 0;
  double frequency = 0.0;
};

struct penetrance_estimates {
  std::int32_t mode = 0;
  std::uint32_t target = 0;
  std::uint32_t target_mask = 0;
  std::array<double, 3> penetrance{};
  std::array<std::array<double, 2>, 3> interval{};  // [class][0 lower, 1 upper]
};

struct reported_diplotype {
  std::uint32_t first = 0, second = 0;  // haplotype patterns, as the pack's list pairs them
  double probability = 0.0;             // given the keyed-in genotype
  std::uint8_t penetrance_class = 0;
  double penetrance = 0.0;              // of that class
};

struct keyin_breakdown {
  std::int32_t diplotypes = 0;      // of the keyed-in pack, reported or not
  std::vector<reported_diplotype> rows;  // the reported diplotypes, most probable first
  // Sums over the reported diplotypes in list order, not rescaled for the others.
  double risk = 0.0;
  std::array<double, 2> interval{};  // [0 lower, 1 upper]
};

struct risk_report {
  std::vector<locus_data> loci;  // allele names, for the haplotype texts
  std::int32_t subjects = 0;     // the data file's and the keyed-in one
  std::vector<ranked_haplotype> haplotypes;  // every haplotype, most frequent first
  std::size_t reported = 0;                  // the leading ones that are reported
  penetrance_estimates model;
  keyin_breakdown keyin;
  // What the penetrances rest on: the data file's affected and unaffected subjects, and their
  // expected numbers in each class (informing_subjects). None of it changes the texts.
  std::int32_t affected = 0, unaffected = 0;
  std::array<class_basis, 3> classes{};
  // Set when the standard estimator made the estimates: what they rest on. None: the default.
  std::optional<standard_summary> standard;

  std::span<const ranked_haplotype> reported_haplotypes() const {
    return std::span(haplotypes).first(reported);
  }
};

// The data file's share of affected among its affected and unaffected subjects; 0 when it has none.
double case_share(const risk_report& report);

// The class of the model with the fewest expected subjects; with `keyin_only`, among the classes of
// the keyed-in breakdown's rows (none when it has no row).
std::optional<std::size_t> weakest_class(const risk_report& report, bool keyin_only);

// The estimated frequency of the target: the sum over the haplotypes it matches (loci of its mask
// open). Below the reporting cut the cohort does not carry it.
double target_frequency(const risk_report& report);

// The haplotypes of `table` in its `order` with their frequencies.
std::vector<ranked_haplotype> ranked_haplotypes(const estimate_set& table);
// The number of leading haplotypes of `ranked` that are reported.
std::size_t leading_reported(std::span<const ranked_haplotype> ranked);

penetrance_estimates penetrances_of(const estimate_set& table);

// The breakdown of one pack: its diplotype list with classes, the probability of each diplotype
// (summing to 1) and their indices ranked largest first.
keyin_breakdown break_down(const estimate_set& table, std::span<const diplotype> combi,
                           std::span<const diploclass> dclass, std::span<const double> p_subj,
                           std::span<const std::uint32_t> order);

// The keyed-in pack's breakdown: each diplotype's probability given the keyed-in genotype and the
// estimated frequencies, ranked with the tie order of the descending index sort. `textbook`: the
// standard estimator's probabilities (heterozygous pairs doubled).
keyin_breakdown keyin_breakdown_of(const estimate_set& table, const genotype_data& genotype,
                                   bool textbook = false);

// The report of a finished estimation (frequencies, order, penetrances and intervals set).
// `standard`: set when the standard estimator made the estimates.
risk_report make_report(const estimate_set& table, const genotype_data& genotype,
                        const std::optional<standard_summary>& standard = std::nullopt);

}  // namespace velmora
