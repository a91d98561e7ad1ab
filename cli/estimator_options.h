// --estimator, --starts and --seed: which estimator `run`, `batch` and `scan` fit with.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "engine/standard_estimation.h"

struct estimator_options {
  CLI::Option* estimator;
  CLI::Option* seed;
};

// Adds the three options, filling `settings`. --starts and --seed need --estimator standard.
estimator_options add_estimator_options(CLI::App* cmd, velmora::estimator_settings& settings);

// The last cell of each line of a results table that the standard estimator made: "estimator" on
// the header line, "standard" on the others, before each line feed. The default's tables are
// returned as they are.
std::string with_estimator_column(const std::string& lines, const velmora::estimator_settings& settings,
                                  bool header);

// Added to the status of a row whose standard fit stopped before its stop rule.
inline constexpr char not_converged_note[] = "; not converged: a fit stopped before its stop rule";

// The closing line on standard error of a command that ran the standard estimator.
std::string estimator_summary(const velmora::standard_summary& standard);

// Footer text of the three commands on the estimators.
extern const char estimator_footer[];
