// velmora-cli scan: every haplotype of the loci frequent enough, taken as the target, tested by
// its likelihood ratio against one penetrance for everybody.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/faults.h"
#include "base/c_format.h"
#include "base/machine.h"
#include "basis_texts.h"
#include "command_files.h"
#include "commands.h"
#include "control_request.h"
#include "estimator_options.h"
#include "input/haplotype_texts.h"
#include "messages.h"
#include "risk/haplotype_scan.h"
#include "risk/result_texts.h"
#include "risk/risk_calculation.h"
#include "risk/scan_text.h"
#include "scan_summary.h"
#include "scan_table.h"
#include "status_cells.h"
#include "stop_signals.h"
#include "text/cp932.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

// --model all: every model, in this order.
constexpr char every_model[] = "all";

struct scan_options {
  std::string data_file;
  std::string control_file;
  std::string phenotype;
  std::string model;  // empty: the data file's mode word
  double min_frequency = 0.01;
  unsigned jobs = 0;
  std::string out;
  std::string texts;
  std::int64_t memory_limit = 0;
  double prevalence = 0.0;  // 0: none
  estimator_settings estimator;
};

// The words --model takes: the data file's model words, then every_model.
std::vector<std::string> model_choices() {
  std::vector<std::string> words(mode_words.begin() + mode_dominant, mode_words.end());
  words.emplace_back(every_model);
  return words;
}

std::vector<std::int32_t> modes_of(const std::string& model, std::int32_t file_mode) {
  if (model == every_model) return {mode_dominant, mode_recessive, mode_genotype};
  if (const std::int32_t mode = mode_of_word(model); mode != mode_no_association) return {mode};
  if (file_mode == mode_no_association)
    throw estimation_error(estimation_fault::unknown_mode, "--model names the model to scan with");
  return {file_mode};
}

// A row's status: why it failed; "not estimable: ..., not tested" when fewer than two of its
// classes are estimable; else "ok" with what it lost ("df N: ..." per class that left the test)
// and its thinly informed classes.
std::string scan_status(const scan_row& row, const genotype_data& subjects) {
  if (row.failure) return failed_status(describe_failure(row.failure));
  onset_basis basis;
  basis.mode = row.mode;
  basis.target = haplotype_text(row.haplotype, subjects.Locus_List);
  basis.classes = row.classes;
  std::string lost, thin;
  for (std::size_t c = 0; c < model_class_count(row.mode); ++c) {
    const std::string words = class_support_text(basis, c);
    if (words.empty()) continue;
    (support_of(row.classes[c]) == class_support::not_estimable ? lost : thin) += "; " + words;
  }
  if (!row.tested) return one_cell(lost.substr(2) + "; not tested");
  if (!lost.empty()) lost = c_format("; df %d", row.df) + lost;
  return one_cell("ok" + lost + thin);
}

int scan(const scan_options& o) {
  std::string data_file = o.data_file;
  try {
    if (!o.control_file.empty()) {
      const std::optional<risk_request> request = request_from_control(o.control_file, o.phenotype);
      if (!request) return exit_usage;
      data_file = request->data_file;
    }
    estimate_set file_record;
    genotype_data subjects = without_keyin_slot(read_file_population(data_file, file_record));
    scan_settings settings;
    settings.modes = modes_of(o.model, file_record.mode);
    settings.min_frequency = o.min_frequency;
    settings.jobs = o.jobs > 0 ? o.jobs : available_cores();
    settings.memory_limit = o.memory_limit;
    settings.estimator = o.estimator;
    settings.stop = &command_stop();
    const scan_result result = scan_haplotypes(subjects, settings);
    check_command_stop();

    std::vector<std::string> status;
    std::size_t failed = 0;
    // A row rests on its own fit and the null fit: either stopped short, its status says so.
    standard_summary standard{1 + o.estimator.random_starts, o.estimator.seed};
    for (const scan_row& row : result.rows) {
      const bool short_fit = !row.failure && !(row.converged && result.null.converged);
      standard.converged = standard.converged && !short_fit;
      status.push_back(scan_status(row, subjects) + (short_fit ? not_converged_note : ""));
      failed += bool(row.failure);
    }
    const std::optional<standard_summary> estimator =
        o.estimator.kind == estimator_kind::standard ? std::optional(standard) : std::nullopt;
    int exit_status = failed > 0 ? exit_data_error : exit_ok;
    const auto deliver = [&](auto write) {
      try {
        write();
      } catch (const output_error& e) {
        std::cerr << error_line(describe(e));
        exit_status = exit_data_error;
      }
    };
    deliver([&] {
      write_table(o.out, with_estimator_column(scan_table(result, subjects, status, o.prevalence), o.estimator, true));
    });
    if (!o.texts.empty())
      deliver([&] {
        std::string text = scan_text(result, subjects, settings.min_frequency);
        append_estimator(text, estimator, false);
        write_file_atomically(o.texts, text);
      });
    const std::uint32_t top = result.rows.empty() ? 0 : result.rows.front().haplotype;
    std::cerr << scan_summary(
        result, settings.min_frequency, ck_binary(subjects.Number_of_Loci, top),
        cp932_to_utf8(sprint_haplotype(top, file_record, subjects)),
        result.rows.empty() ? std::string() : std::string(mode_word(result.rows.front().mode)), failed);
    if (estimator) std::cerr << estimator_summary(*estimator);
    return exit_status;
  } catch (const run_cancelled&) {
    return report_stopped();
  } catch (const no_phenotype_contrast& e) {
    std::cerr << error_line(describe_no_contrast(data_file, e));
  } catch (...) {
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_scan_command(CLI::App& app, int& exit_status) {
  auto options = std::make_shared<scan_options>();
  CLI::App* cmd = app.add_subcommand(
      "scan", "Which haplotype carries the risk: every frequent haplotype as the target, tested by "
              "its likelihood ratio against one penetrance for everybody");
  CLI::Option* data =
      cmd->add_option("--data", options->data_file, "Genotype data file of the population");
  CLI::Option* control = cmd->add_option(
      "--control", options->control_file,
      "Control table; the phenotype's data file is taken from it, relative to the table's folder");
  CLI::Option* phenotype = cmd->add_option(
      "--phenotype", options->phenotype, "Phenotype name of the control table (UTF-8)");
  cmd->add_option("--model", options->model,
                  "Inheritance model of the tests: DOMINANT, RECESSIVE, GENOTYPE or all (default: "
                  "the data file's model word)")
      ->check(CLI::IsMember(model_choices()));
  cmd->add_option("--min-frequency", options->min_frequency,
                  "Candidates: haplotypes whose frequency, estimated from the genotypes alone, is "
                  "at least this; more than 0, at most 0.5")
      ->capture_default_str()
      ->check(CLI::Validator(
          [](const std::string& text) {
            char* end = nullptr;
            const double f = std::strtod(text.c_str(), &end);
            const bool number = !text.empty() && *end == '\0';
            return number && f > 0.0 && f <= 0.5 ? std::string()
                                                 : "must be more than 0 and at most 0.5";
          },
          "(0, 0.5]"));
  cmd->add_option("--jobs", options->jobs, "Threads in all (default: every core the process may run on)")
      ->check(CLI::Range(1u, 1024u));
  cmd->add_option("--out", options->out, "Results table to write (UTF-8 TSV) instead of stdout");
  cmd->add_option("--texts", options->texts,
                  "Also write the results as a Japanese text (code page 932, CR LF)");
  add_memory_limit_option(cmd, options->memory_limit);
  add_prevalence_option(cmd, options->prevalence, "the table gives each row's penetrances");
  add_estimator_options(cmd, options->estimator);
  data->excludes(control)->excludes(phenotype);
  control->needs(phenotype);
  phenotype->needs(control);
  cmd->footer(
      "Forms:\n"
      "  velmora-cli scan --data DATAFILE [options]\n"
      "  velmora-cli scan --control control.txt --phenotype NAME [options]\n"
      "A scan estimates from the data file's subjects alone: there is no keyed-in genotype, so a\n"
      "row's penetrances differ from those of `run` for the same target by that one subject's\n"
      "weight. The data file's own target is one candidate among the others; the file needs\n"
      "affected (1) and unaffected (0) subjects.\n"
      "Each candidate is a fully specified target (no *). For each candidate and model: the\n"
      "penetrances with their 95% profile-likelihood intervals as `run` computes them, the log10\n"
      "likelihood, the statistic 2 ln(L / L0) against one penetrance for everybody (L0: the\n"
      "frequency-only fit of the genotypes and the share of affected subjects), df = classes - 1,\n"
      "the chi-square p-value and the Bonferroni-adjusted p-value (times the number of rows, at\n"
      "most 1). Rows are sorted by p-value; equal p-values by statistic, largest first, then by\n"
      "candidate (most frequent first) and model (DOMINANT, RECESSIVE, GENOTYPE). A row whose\n"
      "estimation fails says why in its status and comes last.\n"
      "A class that fewer than 1 expected subject of the data file falls in is not estimable: it\n"
      "leaves the test (df drops by one for each; the status says \"ok; df N: not estimable: ...\"),\n"
      "and a row left with fewer than two classes is not tested (no p-value, status \"not\n"
      "estimable: ...; not tested\"), comes after the tested rows and is not counted in the\n"
      "Bonferroni factor. Fewer than 5 expected subjects: \"ok; thinly informed: ...\". After the\n"
      "status: each class's expected subjects and affected, the null fit's log10 likelihood and the\n"
      "case share (the penetrances are the cohort's); --prevalence adds them as population values.\n"
      "--memory-limit holds the whole scan: the packs and one copy per row estimated at a time,\n"
      "so fewer rows run side by side than --jobs where it holds no more.\n"
      "No estimates file is written.\n"
      "Exit status: 0 success, 1 no code page 932 converter, 2 usage error, 3 data, estimation or\n"
      "output error, or a failed row (the table is written all the same).");
  cmd->footer(cmd->get_footer() + "\n" + estimator_footer);
  cmd->callback([options, &exit_status] {
    if (options->data_file.empty() && options->control_file.empty())
      throw CLI::RequiredError("--data or --control with --phenotype");
    install_stop_handlers();
    exit_status = scan(*options);
  });
}
