// One risk calculation: packs and diplotypes, inheritance model, EM, penetrance intervals,
// haplotype ranking, the two result texts and the estimates output file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "risk/report_cut.h"

namespace velmora {

// `g_Data` holds the population with the keyed-in genotype in slot 0; `estimate_set` is fresh with
// mode and target set by set_dat. Fills `result` (population text) and `result2` (risk text),
// both cp932 with CR LF line ends, then writes the estimates file unless `out_filename` is empty.
// Returns 0. Throws estimation_error / numeric_error before any text is written when the run
// cannot go ahead (unknown mode, too many diplotypes ...), and output_error after both texts are
// complete when the estimates file cannot be written (an existing file is left as it was).
int calc_risk(genotype_data& g_Data, estimate_set& estimate_set, const std::string& out_filename,
              std::string& result, std::string& result2);

// The diplotypes of the keyed-in individual's pack with their probabilities given its genotype
// and the estimated frequencies (summing to 1), and their indices ranked largest first with the
// tie order of the descending index sort: the order of the breakdown rows.
struct keyin_diplotypes {
  std::size_t pack = 0;
  std::vector<double> p_combi;
  std::vector<std::uint32_t> order;
};
keyin_diplotypes rank_keyin_diplotypes(const estimate_set& table, const genotype_data& genotype);

// The keyed-in individual's onset probability, its interval and breakdown text into `result2`.
int calc_risk_for_subject(estimate_set& table, const genotype_data& genotype, std::string& result2);

}  // namespace velmora
