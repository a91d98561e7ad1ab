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
#include "file_digest.h"
#include "input/haplotype_texts.h"
#include "messages.h"
#include "scan/haplotype_scan.h"
#include "risk/result_texts.h"
#include "risk/risk_calculation.h"
#include "scan/scan_text.h"
#include "scan_permutations.h"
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

// Holds what the command line gave the scan subcommand; add_scan_command binds each option to a
// field, and the callback hands the whole struct to scan once CLI11 has parsed and checked it.
struct scan_options {
  std::string data_file;
  std::string control_file;
  std::string phenotype;
  std::string model;  // empty: the data file's mode word
  // The --min-frequency check admits only values above 0 and at most 0.5.
  double min_frequency = 0.01;
  // --jobs only accepts 1 to 1024, so 0 here means the option was not given and scan takes
  // available_cores() instead.
  unsigned jobs = 0;
  std::string out;
  std::string texts;
  std::int64_t memory_limit = 0;
  double prevalence = 0.0;  // 0: none
  estimator_settings estimator;
  std::string candidates = "full";
  // With --permutation-files, scan passes 0 to scan_haplotypes and uses this count only to check
  // and merge the parts.
  int permutations = 0;
  std::string permutation_range;  // FIRST:LAST: a shard's part, written to permutation_out
  std::string permutation_out;
  std::vector<std::string> permutation_files;  // the parts to merge instead of permuting
};

// The words --candidates takes, in the order of scan_candidates.
const std::vector<std::string> candidate_words{"full", "alleles", "pairs", "all"};

// The position of the word in candidate_words, cast to scan_candidates, so the two orders must
// match: "pairs" gives 2. The --candidates option only admits listed words, so the search always
// finds one.
scan_candidates candidates_of_word(const std::string& word) {
  const auto at = std::find(candidate_words.begin(), candidate_words.end(), word);
  return static_cast<scan_candidates>(at - candidate_words.begin());
}

// The words --model takes: the data file's model words, then every_model.
std::vector<std::string> model_choices() {
  // Builds the list the --model option checks against, so it accepts exactly what modes_of can
  // turn into modes.
  std::vector<std::string> words;
  for (const std::int32_t mode : model_modes) words.emplace_back(mode_word(mode));
  words.emplace_back(every_model);
  return words;
}

// "all" gives every mode of model_modes in their order, and a word mode_of_word maps to a mode
// gives that mode alone. Anything it maps to mode_no_association, such as the empty default, falls
// back to the data file's mode word; if the file names no mode either, the scan cannot choose one
// and throws unknown_mode.
std::vector<std::int32_t> modes_of(const std::string& model, std::int32_t file_mode) {
  if (model == every_model) return {model_modes.begin(), model_modes.end()};
  if (const std::int32_t mode = mode_of_word(model); mode != mode_no_association) return {mode};
  if (file_mode == mode_no_association)
    throw estimation_error(estimation_fault::unknown_mode, "--model names the model to scan with");
  return {file_mode};
}

// A row's status: why it failed; "not estimable: ..., not tested" when fewer than two of its
// classes are estimable; else "ok" with what it lost ("df N: ..." per class that left the test)
// and its thinly informed classes.
std::string scan_status(const scan_row& row, const genotype_data& subjects) {
  // A failed row reports only its failure; class support is not examined.
  if (row.failure) return failed_status(describe_failure(row.failure));
  // Fills an onset_basis with the row's mode, target text and classes so class_support_text can
  // describe each class the same way it does for a single target.
  onset_basis basis;
  basis.mode = row.mode;
  basis.target = haplotype_text(row.haplotype, subjects.Locus_List, row.mask);
  basis.classes = row.classes;
  std::string lost, thin;
  // Sorts each class's nonempty description into lost (not estimable) or thin (any other support
  // worth a note), each preceded by "; ", so the pieces join in class order.
  for (std::size_t c = 0; c < model_class_count(row.mode); ++c) {
    const std::string words = class_support_text(basis, c);
    if (words.empty()) continue;
    (support_of(row.classes[c]) == class_support::not_estimable ? lost : thin) += "; " + words;
  }
  // An untested row has lost at least its status's opening words; substr(2) drops the first "; "
  // so the status starts with the class description itself.
  if (!row.tested) return one_cell(lost.substr(2) + "; not tested");
  // The df is shown only when some class left the test, because only then does it differ from
  // classes minus one.
  if (!lost.empty()) lost = c_format("; df %d", row.df) + lost;
  return one_cell("ok" + lost + thin);
}

// Runs one scan end to end and returns its exit status: reads the data, builds scan_settings, fits
// every row, and then either writes a permutation part and stops, or builds each row's status and
// writes the table, the optional texts and the stderr summary.
int scan(const scan_options& o) {
  std::string data_file = o.data_file;
  try {
    // With a control table, the phenotype's data file replaces --data; an unusable request ends
    // the run with exit_usage.
    if (!o.control_file.empty()) {
      const std::optional<risk_request> request = request_from_control(o.control_file, o.phenotype);
      if (!request) return exit_usage;
      data_file = request->data_file;
    }
    estimate_set file_record;
    // file_record receives the data file's own settings; its mode is the default model when
    // --model is not given.
    genotype_data subjects = read_scan_population(text_file_image(data_file), file_record);
    scan_settings settings;
    settings.modes = modes_of(o.model, file_record.mode);
    settings.min_frequency = o.min_frequency;
    settings.jobs = o.jobs > 0 ? o.jobs : available_cores();
    settings.memory_limit = o.memory_limit;
    settings.estimator = o.estimator;
    settings.candidates = candidates_of_word(o.candidates);
    // Merging parts: this run fits the observed rows only, the parts bring the permutations.
    settings.permutations = o.permutation_files.empty() ? o.permutations : 0;
    settings.seed = o.estimator.seed;
    // The callback has already parsed and range-checked this text, so the result is not checked
    // again here.
    if (!o.permutation_range.empty())  // checked by the option
      parse_permutation_range(o.permutation_range, settings.first_permutation, settings.last_permutation);
    // The digest ties a written part or a merged part to these exact bytes; it is computed only
    // when parts are written or merged, and stays empty otherwise.
    const std::string data_digest =
        o.permutation_out.empty() && o.permutation_files.empty() ? std::string() : sha256_hex(read_input_bytes(data_file));
    std::vector<permutation_part> parts;
    // Parts are read and syntax-checked before the scan, so a malformed file stops the run before
    // the fit starts.
    for (const std::string& path : o.permutation_files)
      parts.push_back(read_permutation_file(read_input_bytes(path), path));
    // scan_haplotypes receives the command's stop state, and check_command_stop runs after it
    // returns and before any merging or output.
    settings.stop = &command_stop();
    scan_result result = scan_haplotypes(subjects, settings);
    check_command_stop();
    // Adds the parts' permutations to the observed rows this run fitted. Any mismatch or gap
    // throws permutation_file_error, caught below as a data error.
    if (!parts.empty())
      merge_permutation_parts(parts, data_digest, o.permutations, settings.seed, subjects, result);
    // A shard run writes only its part and returns at once; the options already forbid --out and
    // --texts with --permutation-range.
    if (!o.permutation_out.empty()) {
      write_file_atomically(o.permutation_out, permutation_file(result, subjects, data_digest, settings.seed,
                                                                settings.first_permutation, settings.last_permutation));
      std::cerr << c_format("scan: permutations %d to %d of %d written to ", settings.first_permutation,
                            settings.last_permutation, o.permutations)
                << terminal_text(o.permutation_out) << "\n";
      return exit_ok;
    }

    // status holds one cell per row in result.rows order, as scan_table expects.
    std::vector<std::string> status;
    std::size_t failed = 0;
    // A row rests on its own fit and the null fit: either stopped short, its status says so.
    standard_summary standard{1 + o.estimator.random_starts, o.estimator.seed};
    for (const scan_row& row : result.rows) {
      // A failed row is never counted as short, since its status already gives the failure. A
      // converged row is short when the null fit did not converge, because its statistic rests on
      // both fits.
      const bool short_fit = !row.failure && !(row.converged && result.null.converged);
      // standard.converged ends up false as soon as any row is short.
      standard.converged = standard.converged && !short_fit;
      status.push_back(scan_status(row, subjects) + (short_fit ? not_converged_note : ""));
      // A failed row makes the exit status a data error, but the table is still written.
      failed += bool(row.failure);
    }
    const std::optional<standard_summary> estimator =
        o.estimator.kind == estimator_kind::standard ? std::optional(standard) : std::nullopt;
    int exit_status = failed > 0 ? exit_data_error : exit_ok;
    // Runs one write; an output_error is reported and turns the exit status into a data error, but
    // the remaining writes and the summary still happen.
    const auto deliver = [&](auto write) {
      try {
        write();
      } catch (const output_error& e) {
        std::cerr << error_line(describe(e));
        exit_status = exit_data_error;
      }
    };
    deliver([&] {
      // o.out empty means the table goes to stdout, as the --out option describes.
      write_table(o.out, with_estimator_column(scan_table(result, subjects, status, o.prevalence), o.estimator, true));
    });
    if (!o.texts.empty())
      deliver([&] {
        std::string text = scan_text(result, subjects, settings.min_frequency);
        append_estimator(text, estimator, false);
        write_file_atomically(o.texts, text);
      });
    // Rows are sorted, so the first one is the top candidate. With no rows, a default scan_row
    // stands in and the summary gets an empty mode word.
    const scan_row top = result.rows.empty() ? scan_row{} : result.rows.front();
    std::cerr << scan_summary(
        result, settings.min_frequency, int2binary(subjects.Number_of_Loci, top.haplotype, top.mask),
        cp932_to_utf8(haplotype_text(top.haplotype, subjects.Locus_List, top.mask)),
        result.rows.empty() ? std::string() : std::string(mode_word(top.mode)), failed);
    if (estimator) std::cerr << estimator_summary(*estimator);
    return exit_status;
  } catch (const run_cancelled&) {
    // A stop requested during the scan ends the run through report_stopped rather than as a data
    // error.
    return report_stopped();
  } catch (const no_phenotype_contrast& e) {
    // no_phenotype_contrast and every other failure fall through to exit_data_error after one
    // error line.
    std::cerr << error_line(describe_no_contrast(data_file, e));
  } catch (...) {
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

// Appended to the scan help footer after estimator_footer.
const char scan_permutation_footer[] =
    "\nPermutations: --permutations N shuffles the affected and unaffected labels N times (each\n"
    "permutation drawn from --seed and its number alone, so --jobs changes nothing) and fits every\n"
    "row again. p_perm = (1 + permutations whose row reaches the observed -log10 p) / (N + 1);\n"
    "p_fwer = (1 + permutations whose largest -log10 p over all rows reaches it) / (N + 1), the\n"
    "family-wise adjusted p (largest -log10 p rather than statistic, so that rows of 1 and 2 df\n"
    "compete fairly). The null fit is not permuted: its likelihood does not depend on the labels.\n"
    "Bonferroni stays in adjusted_p. The text and the summary call the first row associated only\n"
    "when its adjusted p (p_fwer with permutations, else Bonferroni) is below 0.05.\n"
    "Shards: --permutation-range FIRST:LAST --permutation-out FILE runs a part and writes it;\n"
    "the same scan with --permutation-files FILE... merges all parts into the table one run\n"
    "writes (refused, naming the file: a part of other data, settings, --permutations or --seed,\n"
    "a permutation twice or missing).\n"
    "--candidates alleles|pairs|all adds targets that fix one allele, or the alleles of two loci,\n"
    "and leave * at the other loci, as a control table's target may; a pair that fixes every\n"
    "locus is left to the full haplotypes. log10_p is -log10 p_value from the statistic.\n";

// Registers the scan subcommand, binds its options to a shared scan_options, and declares which
// options need or exclude others. The callback then checks the rules CLI11 cannot express,
// installs the stop handlers and stores scan's result in exit_status.
void add_scan_command(CLI::App& app, int& exit_status) {
  // Shared ownership keeps the options alive inside the callback after this function returns.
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
  CLI::Option* out = cmd->add_option("--out", options->out, "Results table to write (UTF-8 TSV) instead of stdout");
  CLI::Option* texts = cmd->add_option("--texts", options->texts,
                  "Also write the results as a Japanese text (code page 932, CR LF)");
  add_memory_limit_option(cmd, options->memory_limit);
  add_prevalence_option(cmd, options->prevalence, "the table gives each row's penetrances");
  const estimator_options estimator_flags = add_estimator_options(cmd, options->estimator);
  CLI::Option* estimator = estimator_flags.estimator;
  CLI::Option* seed = estimator_flags.seed;
  // The seed also draws the permutations: it needs --estimator standard or --permutations.
  seed->remove_needs(estimator);
  seed->description("Seed of the standard estimator's random starts and of the permutations");
  cmd->add_option("--candidates", options->candidates,
                  "Targets: full haplotypes, single alleles (one locus, * elsewhere), pairs (two "
                  "loci, * elsewhere) or all three")
      ->capture_default_str()
      ->check(CLI::IsMember(candidate_words));
  CLI::Option* permutations =
      cmd->add_option("--permutations", options->permutations,
                      "Phenotype permutations for each row's empirical p and the family-wise p (0: none)")
          ->capture_default_str()
          ->check(CLI::Range(0, 10000000));
  CLI::Option* range = cmd->add_option("--permutation-range", options->permutation_range,
                                       "FIRST:LAST: run only these permutations (a shard's part) and "
                                       "write them to --permutation-out, no table");
  CLI::Option* range_out = cmd->add_option("--permutation-out", options->permutation_out,
                                           "Permutation file of --permutation-range's part (UTF-8 TSV)");
  CLI::Option* parts = cmd->add_option("--permutation-files", options->permutation_files,
                                       "Permutation files of the parts, all of one --permutations run: "
                                       "the table takes its permutation p-values from them");
  // A range run needs the total count and a file to write, and produces no table or texts. Merging
  // parts needs the total and cannot also be a range run. --data and --control with --phenotype
  // are the two exclusive ways to name the data.
  range->needs(permutations)->needs(range_out)->excludes(out)->excludes(texts);
  range_out->needs(range);
  parts->needs(permutations)->excludes(range);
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
      "Each candidate is a fully specified target (no *) unless --candidates asks for more. For\n"
      "each candidate and model: the penetrances with their 95% profile-likelihood intervals as\n"
      "`run` computes them, the log10 likelihood, the statistic 2 ln(L / L0) against one\n"
      "penetrance for everybody (L0: the frequency-only fit of the genotypes and the share of\n"
      "affected subjects), df = classes - 1, the chi-square p-value and the Bonferroni-adjusted\n"
      "p-value (times the number of rows, at most 1). Rows are sorted by p-value; equal p-values\n"
      "by statistic, largest first, then by candidate (most frequent first) and model (DOMINANT,\n"
      "RECESSIVE, GENOTYPE). A row whose estimation fails says why in its status and comes last.\n"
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
  // Both footers are appended after the command's own footer text.
  cmd->footer(cmd->get_footer() + "\n" + estimator_footer + scan_permutation_footer);
  cmd->callback([options, &exit_status, seed, estimator] {
    // Neither form was given; the needs and excludes rules above cannot require one of two
    // options.
    if (options->data_file.empty() && options->control_file.empty())
      throw CLI::RequiredError("--data or --control with --phenotype");
    int first = 0, last = 0;
    // Checked here because the upper bound depends on another option: "3:7" with --permutations 5
    // is refused, "3:5" is accepted.
    if (!options->permutation_range.empty() &&
        !(parse_permutation_range(options->permutation_range, first, last) && last <= options->permutations))
      throw CLI::ValidationError("--permutation-range",
                                 "must be FIRST:LAST with 1 <= FIRST <= LAST <= --permutations");
    // A seed is only used by the standard estimator's random starts or by the permutations, so
    // without either it is refused.
    if (seed->count() > 0 && estimator->count() == 0 && options->permutations == 0)
      throw CLI::ValidationError("--seed", "needs --estimator standard or --permutations");
    install_stop_handlers();
    exit_status = scan(*options);
  });
}
