/*
 * Registers --estimator, --starts and --seed, which fill an estimator_settings during parsing. It
 * also writes the standard estimator's closing summary on standard error and adds the estimator
 * column to the results tables.
 */
#include "estimator_options.h"

using namespace velmora;

const char estimator_footer[] =
    "Estimators: default is the system's own EM (its texts and tables as they always were);\n"
    "standard maximises the textbook likelihood (a heterozygous diplotype has probability\n"
    "2 f_i f_j) by accelerated EM from the uniform start and --starts seeded random ones, keeps\n"
    "the best and gives 95% profile-likelihood intervals (1 degree of freedom each). Its outputs\n"
    "say so: a line in the texts, a last comment line in the estimates file, a last column\n"
    "\"estimator\" in the tables.\n";

estimator_options add_estimator_options(CLI::App* cmd, estimator_settings& settings) {
  CLI::Option* estimator =
      cmd->add_option_function<std::string>(
             "--estimator",
             [&settings](const std::string& word) {
               // IsMember admits only the two words, so any word other than standard selects the
               // default estimator.
               settings.kind = word == standard_estimator_word ? estimator_kind::standard
                                                               : estimator_kind::default_estimator;
             },
             "Estimator: default, or standard (the textbook likelihood at its maximum, several "
             "starts, profile-likelihood intervals)")
          ->check(CLI::IsMember({default_estimator_word, standard_estimator_word}));
  // Both options show their current setting as the default in the help, and --starts is limited to
  // 0 to 1000 extra starts.
  cmd->add_option("--starts", settings.random_starts,
                  "With --estimator standard: seeded random starts besides the uniform one")
      ->capture_default_str()
      ->check(CLI::Range(0, 1000))
      ->needs(estimator);
  CLI::Option* seed =
      cmd->add_option("--seed", settings.seed, "With --estimator standard: seed of the random starts")
          ->capture_default_str()
          ->needs(estimator);
  return {estimator, seed};
}

std::string estimator_summary(const standard_summary& standard) {
  std::string line = "estimator: standard (textbook likelihood at its maximum; " +
                     std::to_string(standard.starts) + " starts, seed " +
                     std::to_string(standard.seed) + "; 95% profile-likelihood intervals, 1 df)\n";
  // The warning is added to the summary line only when a fit did not converge.
  if (!standard.converged)
    line += "warning: a fit stopped before its stop rule; its rows say so and are not to be trusted\n";
  return line;
}

std::string with_estimator_column(const std::string& lines, const estimator_settings& settings,
                                  bool header) {
  if (settings.kind != estimator_kind::standard) return lines;
  std::string out;
  // The extra eighth reserves room for the added cells of typical short lines.
  out.reserve(lines.size() + lines.size() / 8);
  for (const char c : lines) {
    // The cell goes before each line feed, so a last line without a line feed gets none. For
    // example, "h\nr\n" with header becomes "h\testimator\nr\tstandard\n".
    if (c == '\n') {
      out += header ? "\testimator" : "\tstandard";
      header = false;
    }
    out += c;
  }
  return out;
}
