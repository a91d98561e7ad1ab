// velmora-cli run: one risk calculation for a keyed-in genotype, as the window's button runs it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/c_format.h"
#include "basis_texts.h"
#include "commands.h"
#include "control_request.h"
#include "estimator_options.h"
#include "input/allele_table.h"
#include "text/cp932.h"
#include "records/faults.h"
#include "messages.h"
#include "risk/risk_calculation.h"
#include "stop_signals.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

struct run_options {
  std::string data_file;
  std::string control_file;
  std::string phenotype;
  std::string genotype;
  std::string estimates_file;
  std::string population_out;
  std::string risk_out;
  std::string trace_dir;
  // memory_limit is passed on unchanged. A prevalence of 0.0 means none was given, as tell_basis
  // reads it.
  std::int64_t memory_limit = 0;
  double prevalence = 0.0;
  estimator_settings estimator;
};

// "0,1,3": one decimal code per locus. Returns the codes, or an empty list with `problem` set.
std::vector<std::uint8_t> parse_codes(const std::string& text, std::string& problem) {
  // For example, "0,1,3" gives {0,1,3}. "0,,1" and an empty text fail as an empty code, "1000" as
  // too many digits, and "300" as out of range. An empty result therefore always comes with
  // `problem` set.
  std::vector<std::uint8_t> codes;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // With no comma, npos as the length takes the rest of the text.
    const std::string code = text.substr(start, comma == std::string::npos ? comma : comma - start);
    if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != std::string::npos) {
      problem = genotype_code_not_a_number(code);
      return {};
    }
    const int value = std::stoi(code);
    if (value > 255) {
      problem = genotype_code_out_of_range(code);
      return {};
    }
    codes.push_back(static_cast<std::uint8_t>(value));
    if (comma == std::string::npos) return codes;
    start = comma + 1;
  }
}

// The text as the terminal shows it: UTF-8 with plain line feeds.
std::string for_terminal(const std::string& cp932_text) {
  std::string text = cp932_to_utf8(cp932_text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

// "  with two copies of GTT = 0.0123 (95% CI 0.0050 - 0.0290)".
std::string value_line(const std::string& name, double value, const std::array<double, 2>& interval) {
  return c_format("  %s = %.4f (95%% CI %.4f - %.4f)\n", name.c_str(), value, interval[0], interval[1]);
}

// The breakdown's diplotypes named by the phenotype's allele table, on standard error beside the
// texts: haplotypes, allele names, phenotype class and probability, a line each.
void tell_names(const risk_outcome& outcome, const std::string& data_file) {
  if (outcome.named_rows.empty()) return;
  std::cerr << error_line("diplotypes named by " + terminal_text(allele_table_path(data_file)) + ":");
  for (const std::string& line : named_breakdown_lines(outcome)) std::cerr << "  " << terminal_text(line) << "\n";
}

// What the texts rest on, on standard error beside them: the cohort's case share, the population
// values at the prevalence, the absent target and every class of the model that is thinly informed
// or not estimable. Returns exit_not_estimable when a class is not estimable, exit_data_error when
// the prevalence cannot be applied, else exit_ok.
int tell_basis(const risk_outcome& outcome, double prevalence) {
  // Returns exit_data_error when a prevalence was given but no population values came out.
  // exit_not_estimable is set only while the status is still exit_ok, so the data error takes
  // precedence.
  const risk_report& report = outcome.report;
  const onset_basis basis = onset_basis_of(report, outcome.population_estimates);
  int status = exit_ok;
  std::cerr << error_line(cohort_basis_text(report.affected, report.unaffected));
  if (prevalence != 0.0 && !outcome.population_estimates) {
    std::cerr << error_line(prevalence_not_applicable(prevalence, report.affected, report.unaffected));
    status = exit_data_error;
  }
  if (const std::optional<population_values>& p = outcome.population_estimates) {
    std::cerr << error_line(population_basis_text(*p) + ":");
    // A class nobody informs has no population value either.
    const auto line = [](const std::string& name, bool estimable, double value,
                         const std::array<double, 2>& interval) {
      return estimable ? value_line(name, value, interval) : "  " + name + " = not estimable\n";
    };
    // Each class's population penetrance is printed as "not estimable" instead of its number when
    // nobody informs that class.
    for (std::size_t c = 0; c < model_class_count(basis.mode); ++c)
      std::cerr << line("penetrance " + class_name(basis.mode, c, basis.target),
                        support_of(basis.classes[c]) != class_support::not_estimable, p->penetrance[c],
                        p->interval[c]);
    std::cerr << line("onset probability of the keyed-in genotype",
                      basis.support() != class_support::not_estimable, p->risk, p->risk_interval);
  }
  if (!is_reported(basis.target_frequency)) std::cerr << error_line("warning: " + absent_target_text(basis));
  for (std::size_t c = 0; c < model_class_count(basis.mode); ++c) {
    const class_support support = support_of(basis.classes[c]);
    if (support == class_support::informed) continue;
    const bool refused = support == class_support::not_estimable;
    std::cerr << error_line((refused ? "" : "warning: ") + class_support_text(basis, c));
    if (refused && status == exit_ok) status = exit_not_estimable;
  }
  return status;
}

int run(const run_options& o) {
  std::string problem;
  // The genotype is checked before any file is read, so a bad code is a usage error even when the
  // data file is also wrong.
  const std::vector<std::uint8_t> codes = parse_codes(o.genotype, problem);
  if (codes.empty()) {
    std::cerr << error_line("--genotype: " + problem);
    return exit_usage;
  }
  try {
    risk_request request;
    if (!o.control_file.empty()) {
      std::optional<risk_request> from_table = request_from_control(o.control_file, o.phenotype);
      // An empty optional from request_from_control means a usage error.
      if (!from_table) return exit_usage;
      request = std::move(*from_table);
    } else {
      request.data_file = o.data_file;
    }
    // --estimates overrides the estimates file that the control table named.
    if (!o.estimates_file.empty()) request.estimates_file = o.estimates_file;
    request.genotype = codes;
    if (!o.trace_dir.empty()) request.trace_dir = o.trace_dir;
    request.memory_limit = o.memory_limit;
    request.prevalence = o.prevalence;
    request.estimator = o.estimator;
    request.alleles = find_allele_table(request.data_file);
    // The calculation can end at one of its checks when a stop signal arrives, and
    // check_command_stop covers a signal that arrives after it returns. Either way the result is
    // run_cancelled and report_stopped.
    request.stop = &command_stop();

    const risk_outcome outcome = run_risk_calculation(request);
    check_command_stop();

    int status = exit_ok;
    // An empty path prints the text to standard output as UTF-8. A failed file write is reported
    // and sets exit status 3, and the other outputs still follow.
    const auto deliver = [&](const std::string& path, const std::string& text) {
      if (path.empty()) {
        std::cout << for_terminal(text);
        return;
      }
      try {
        write_file_atomically(path, text);
      } catch (const output_error& e) {
        std::cerr << error_line(describe(e));
        status = exit_data_error;
      }
    };
    deliver(o.population_out, outcome.population_text);
    // A blank line separates the two texts only when both go to standard output.
    if (o.population_out.empty() && o.risk_out.empty()) std::cout << "\n";
    deliver(o.risk_out, outcome.risk_text);
    std::cout.flush();
    // Failures to write the estimates or trace files come after the texts, which are produced all
    // the same.
    for (const std::optional<output_error>& failure : {outcome.estimates_error, outcome.trace_error})
      if (failure) {
        std::cerr << error_line(describe(*failure));
        status = exit_data_error;
      }
    tell_names(outcome, request.data_file);
    const int basis_status = tell_basis(outcome, o.prevalence);
    // An output failure outweighs what tell_basis returns, though tell_basis still prints its
    // lines.
    return status == exit_ok ? basis_status : status;
  } catch (const run_cancelled&) {
    return report_stopped();
  } catch (...) {
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_run_command(CLI::App& app, int& exit_status) {
  auto options = std::make_shared<run_options>();
  CLI::App* cmd = app.add_subcommand(
      "run", "Estimate the population's haplotype frequencies and penetrances and the risk of one "
             "keyed-in genotype");
  CLI::Option* data =
      cmd->add_option("--data", options->data_file, "Genotype data file of the population");
  CLI::Option* control = cmd->add_option(
      "--control", options->control_file,
      "Control table; the phenotype's data file and estimates file are taken from it, relative "
      "to the table's folder");
  CLI::Option* phenotype = cmd->add_option(
      "--phenotype", options->phenotype, "Phenotype name of the control table (UTF-8)");
  cmd->add_option("--genotype", options->genotype,
                  "Keyed-in genotype: one code per locus, comma-separated, in locus order "
                  "(0 homozygous first allele, 1 heterozygous, 2 homozygous second allele, "
                  "3 unknown)")
      ->required();
  cmd->add_option("--estimates", options->estimates_file,
                  "Estimates output file to write (overrides the control table's)");
  cmd->add_option("--population-out", options->population_out,
                  "Write the population text here (code page 932, CR LF) instead of stdout");
  cmd->add_option("--risk-out", options->risk_out,
                  "Write the risk text here (code page 932, CR LF) instead of stdout");
  cmd->add_option("--trace-dir", options->trace_dir,
                  "Write the readers' trace files ck_read_dat.txt and ck_set_dat.txt here");
  add_memory_limit_option(cmd, options->memory_limit);
  add_prevalence_option(cmd, options->prevalence,
                        "the penetrances and the onset probability are shown on standard error");
  add_estimator_options(cmd, options->estimator);
  // --data rules out both table options, and --control and --phenotype each require the other. The
  // case of neither --data nor --control is checked in the callback.
  data->excludes(control)->excludes(phenotype);
  control->needs(phenotype);
  phenotype->needs(control);
  cmd->footer(
      "Forms:\n"
      "  velmora-cli run --data DATAFILE --genotype CODES [options]\n"
      "  velmora-cli run --control control.txt --phenotype NAME --genotype CODES [options]\n"
      "CODES: one code per locus of the data file, in locus order, e.g. 0,1,3.\n"
      "Without --population-out / --risk-out the two texts are printed to stdout in UTF-8.\n"
      "With --data no estimates file is written unless --estimates is given.\n"
      "Standard error says what the numbers rest on: the data file's case share (the texts show\n"
      "the cohort's values; with --prevalence the population values follow there), a target no\n"
      "subject carries, and each penetrance class that fewer than 5 expected subjects of the data\n"
      "file inform (thinly informed) or fewer than 1 (not estimable: its number is the estimation's\n"
      "empty-class value, not an estimate).\n"
      "Exit status: 0 success, 1 no code page 932 converter, 2 usage error, 3 data, estimation\n"
      "or output error (also when only the estimates file could not be written; the texts are\n"
      "produced all the same), 4 a penetrance class of the model is not estimable (the texts are\n"
      "produced all the same).");
  cmd->footer(cmd->get_footer() + "\n" + estimator_footer);
  cmd->callback([options, &exit_status] {
    if (options->data_file.empty() && options->control_file.empty())
      throw CLI::RequiredError("--data or --control with --phenotype");
    // The stop handlers are installed only once the options have passed that check.
    install_stop_handlers();
    exit_status = run(*options);
  });
}
