// Many risk calculations around one data file: one estimation per distinct genotype, each exactly
// the calculation the window runs for it, run on several threads. Reading the genotypes and
// presenting the results belong to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "risk/chart_data.h"
#include "risk/onset_basis.h"
#include "risk/risk_calculation.h"

namespace velmora {

// One distinct genotype's result.
struct batch_estimate {
  std::exception_ptr failure;  // set when the calculation threw; nothing else is valid then
  double risk = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  std::int32_t diplotypes = 0;  // number_of_combi of the keyed-in pack
  bool has_top = false;         // false when no diplotype reaches the reporting cut
  std::string top_first, top_second;  // haplotype texts of the first breakdown row, cp932
  double top_probability = 0.0;
  // The top diplotype named by the request's allele table ("NAT2*4/*6A") and its phenotype class,
  // cp932; empty without a table.
  std::string top_name, top_class;
  std::string risk_text;  // cp932, CR LF, as the window shows it
  onset_basis basis;      // what the onset probability rests on
  chart_data figures;     // only when asked for (patients' reports)
  bool converged = true;  // false: the standard estimator stopped a fit before its stop rule
};

// Runs one calculation per genotype: `base` with its genotype replaced and no estimates file and
// no trace written. Results are stored by genotype index, so they do not depend on `jobs` (0 is
// taken as 1). `progress(done, total)` is called after each genotype, one call at a time.
// `with_figures` keeps each result's chart_data as well. Once `base.stop` is requested no genotype
// is begun, and those left have neither a result nor a failure: the caller checks the stop.
std::vector<batch_estimate> estimate_genotypes(
    const risk_request& base, const std::vector<std::vector<std::uint8_t>>& genotypes,
    unsigned jobs, const std::function<void(std::size_t, std::size_t)>& progress = {},
    bool with_figures = false);

}  // namespace velmora
