// velmora-cli batch: the risk of every sample of a sheet, each exactly the calculation the window
// runs for its genotype, one estimation per distinct genotype, on several threads; for one or
// several phenotypes, and for all genotypes or one shard of them.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/faults.h"
#include "base/c_format.h"
#include "base/machine.h"
#include "basis_texts.h"
#include "batch_summary.h"
#include "batch_table.h"
#include "batch/cohort_sheet.h"
#include "commands.h"
#include "control_request.h"
#include "estimator_options.h"
#include "command_files.h"
#include "file_digest.h"
#include "input/allele_table.h"
#include "input/genotype_choices.h"
#include "cohort/plink_cohort.h"
#include "cohort/vcf_cohort.h"
#include "messages.h"
#include "patient_reports.h"
#include "progress_bar.h"
#include "report_settings.h"
#include "batch/row_shards.h"
#include "batch/risk_batch.h"
#include "batch/sample_sheet.h"
#include "shard_table.h"
#include "status_cells.h"
#include "stop_signals.h"
#include "text/text_file.h"
#include "text_file_names.h"

using namespace velmora;

namespace {

// The placeholder in --out, --texts-dir and --reports that `with_phenotype` replaces. With several
// phenotypes, `run_batch` refuses these options when they lack it.
constexpr std::string_view phenotype_field = "{phenotype}";

// The parsed command line. The CLI callbacks fill it, and `run_batch` and `run_phenotype` only
// read it.
struct batch_options {
  std::string control_file;
  std::vector<std::string> phenotypes;
  std::string samples;
  // At most one of these is set, and neither is set with --samples. `rows_of_cohort_file` reads
  // the VCF when `vcf` is non-empty, else the PLINK fileset.
  std::string vcf, bfile;          // a cohort file in place of the sheet
  bool absent_as_unknown = false;  // --absent-loci unknown
  bool fid_iid = false;            // --sample-names fid_iid
  call_reading reading;
  bool haploid_unknown = false;    // --haploid unknown
  std::string out;
  std::string texts_dir;
  std::string reports_dir;
  std::string reports_as = "files";
  std::string report_settings_file;
  std::string shard_text;
  bool allow_bad_rows = false;
  // Zero means not given: `run_batch` then uses `available_cores()`.
  unsigned jobs = 0;
  std::int64_t memory_limit = 0;  // per calculation
  // A non-zero value adds the prevalence columns and the `prevalence_applies` check.
  double prevalence = 0.0;        // 0: none
  estimator_settings estimator;
};

// What one phenotype's part of the run needs besides its request.
struct batch_part {
  // Read once in `run_batch` and parsed again for each phenotype, against that phenotype's
  // data-file loci.
  std::string sheet_bytes;  // empty with a cohort file
  std::string samples_digest;
  // K and N of --shard. `run_batch` fills the same values for every phenotype.
  std::size_t shard = 1, shards = 0;  // shards 0: not sharded
  // Reset for each phenotype in `run_batch`'s loop. The other fields stay the same for every
  // phenotype.
  std::string out, texts_dir, reports_dir;  // {phenotype} filled in
  std::string scope;                  // of the summary line
  unsigned jobs = 1;
  std::string report_program;  // with reports
  std::optional<std::int64_t> report_time;
  bool reports_in_book = false;  // --reports-as book
  velmora::report_settings report_settings;
};

// Passed to `estimate_genotypes` only when stderr is a terminal. The flush makes each redrawn bar
// appear at once.
void draw_progress(std::size_t done, std::size_t total) {
  std::fputs(progress_bar(done, total).c_str(), stderr);
  std::fflush(stderr);
}

std::string with_phenotype(std::string pattern, const std::string& stem) {
  // The search resumes after the inserted stem, so a stem that itself contains the placeholder is
  // not expanded again. For example, "res/{phenotype}/{phenotype}.tsv" with "NAT2" gives
  // "res/NAT2/NAT2.tsv". A pattern without the field comes back unchanged.
  for (std::size_t at = pattern.find(phenotype_field); at != std::string::npos;
       at = pattern.find(phenotype_field, at + stem.size()))
    pattern.replace(at, phenotype_field.size(), stem);
  return pattern;
}

// Every sample of a VCF/BCF or PLINK 1 fileset as a row, read at the data file's loci; the loci
// found by position or taken as unknown are named on stderr.
batch_sheet rows_of_cohort_file(const batch_options& o, const text_file_image& data_file, const std::string& scope) {
  const std::vector<data_file_locus> loci = read_loci(data_file);
  std::vector<site_locator> places;
  // Only loci whose locus line records a positive position can be sought by position. The others
  // are looked up by name alone.
  for (const site_locator& place : cohort_site_places(loci))
    if (place.position > 0) places.push_back(place);
  const site_selection selection = site_selection::for_loci(cohort_site_names(loci), places, data_file.path());
  // `vcf` empty means --bfile was given, since the callback requires one of the three inputs and
  // --samples is empty here.
  const cohort_genotypes cohort = o.vcf.empty()
                                      ? read_plink_cohort(o.bfile, selection, o.fid_iid, o.reading, &command_stop())
                                      : read_vcf_cohort(o.vcf, selection, o.reading, &command_stop());
  // For a PLINK fileset, the sites come from the .bim, so that file is named as the source.
  cohort_rows rows = cohort_batch_sheet(cohort, loci, o.absent_as_unknown, o.vcf.empty() ? o.bfile + ".bim" : o.vcf,
                                        o.haploid_unknown);
  // Printed before any estimation, with the phenotype's scope.
  std::cerr << loci_found_otherwise(scope, rows, o.absent_as_unknown);
  return std::move(rows.sheet);
}

// The digest a shard table records of the patients' input: the sheet, the VCF/BCF, or the three
// files of a PLINK fileset.
std::string patients_digest(const batch_options& o, const std::string& sheet_bytes) {
  // The sheet's bytes are the ones `run_batch` already read, so the digest matches what was
  // parsed.
  if (!o.samples.empty()) return sha256_hex(sheet_bytes);
  if (!o.vcf.empty()) return sha256_hex(read_input_bytes(o.vcf));
  std::string digests;
  // Hashes the three hex digests joined in .bed, .bim, .fam order, so a change to any one of the
  // files changes the result.
  for (const char* ext : {".bed", ".bim", ".fam"}) digests += sha256_hex(read_input_bytes(o.bfile + ext));
  return sha256_hex(digests);
}

// The rows of the sheet that the run computes: all, or those of its shard.
row_range rows_of_part(const batch_sheet& sheet, const batch_part& part) {
  // Unsharded: every row, [0, size).
  if (part.shards == 0) return {0, sheet.rows.size()};
  return rows_of_shard(sheet.rows.size(), part.shard, part.shards);
}

// The distinct genotypes of the good rows in `rows`: those the run estimates.
std::vector<bool> genotypes_of_rows(const batch_sheet& sheet, row_range rows) {
  // Indexed by genotype, not by row, so a genotype shared by many rows is marked once. A genotype
  // used only by bad rows stays unmarked and is not estimated. For example, good rows 0 and 2 with
  // genotype 5 and bad row 1 with genotype 3 mark only 5.
  std::vector<bool> mine(sheet.genotypes.size(), false);
  for (std::size_t r = rows.begin; r < rows.end; ++r)
    if (sheet.rows[r].fault == row_fault::none) mine[sheet.rows[r].genotype] = true;
  return mine;
}

// The estimates of the chosen genotypes at their places among all (the others left empty), with
// a progress bar on a terminal; `estimated` is set to their number.
std::vector<batch_estimate> estimate_chosen(const risk_request& request,
                                            const std::vector<std::vector<std::uint8_t>>& genotypes,
                                            const std::vector<bool>& chosen, unsigned jobs,
                                            bool with_figures, std::size_t& estimated) {
  std::vector<std::vector<std::uint8_t>> todo;
  std::vector<std::size_t> place;
  for (std::size_t g = 0; g < genotypes.size(); ++g)
    if (chosen[g]) {
      todo.push_back(genotypes[g]);
      place.push_back(g);
    }
  // No bar when nothing is to be estimated or stderr is not a terminal.
  const bool show_progress = isatty(STDERR_FILENO) == 1 && !todo.empty();
  std::vector<batch_estimate> done = estimate_genotypes(
      request, todo, jobs,
      show_progress ? std::function<void(std::size_t, std::size_t)>(draw_progress) : nullptr,
      with_figures);
  // The unchosen genotypes keep default-constructed estimates. Only good rows of this run read an
  // entry, and their genotypes are all chosen.
  std::vector<batch_estimate> estimates(genotypes.size());
  for (std::size_t i = 0; i < todo.size(); ++i) estimates[place[i]] = std::move(done[i]);
  // The count of distinct genotypes estimated, reported in the summary line.
  estimated = todo.size();
  return estimates;
}

// The book's name: one for the whole run, or the shard's.
std::string book_name(const batch_part& part) {
  // The shard's name carries K and N, so the books of different shards in one folder do not
  // overwrite each other.
  return part.shards == 0 ? std::string("reports.pdf")
                          : c_format("shard-%zu-of-%zu.pdf", part.shard, part.shards);
}

// The reports of the good rows in the part's reports folder, drawn by report programs a chunk at a
// time (or all at once into one book); a row whose report is not written is failed (the table is
// still written), and no longer good. Returns the number of such rows.
std::size_t write_reports(const report_basis& basis, const batch_part& part, const batch_sheet& sheet,
                          const std::vector<batch_estimate>& estimates, std::vector<bool>& good,
                          std::vector<std::string>& status) {
  // Reports handed over at once, to bound the memory, to as many programs as the batch's threads.
  const std::size_t chunk =
      part.reports_in_book ? std::numeric_limits<std::size_t>::max() : 500 * std::size_t{part.jobs};
  // File names for every sheet row, indexed by row.
  const std::vector<std::string> names = report_file_names(sheet);
  std::vector<std::size_t> rows;
  std::error_code ec;
  std::filesystem::create_directories(part.reports_dir, ec);  // a failure shows in every report
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    if (!good[r]) continue;
    rows.push_back(r);
    // In files mode a name may include a subfolder, so its parent is created. In book mode one
    // file goes straight into the reports folder.
    if (!part.reports_in_book)
      std::filesystem::create_directories(
          (std::filesystem::path(part.reports_dir) / names[r]).parent_path(), ec);
  }
  std::size_t failed = 0;
  // `min` with the remaining count keeps `first + chunk` from overflowing when `chunk` is the
  // maximum value in book mode. For example, 1200 good rows with 2 jobs (chunk 1000) give calls
  // for rows [0,1000) and [1000,1200).
  for (std::size_t first = 0, last = 0; first < rows.size(); first = last) {
    last = first + std::min(chunk, rows.size() - first);
    std::vector<patient_report> reports;
    for (std::size_t i = first; i < last; ++i) {
      const batch_row& row = sheet.rows[rows[i]];
      // Only good rows are here, and their genotypes were all estimated.
      reports.push_back(make_patient_report(basis, row, estimates[row.genotype], names[rows[i]]));
    }
    // One reason per report, in the same order; an empty reason means the report was written.
    const std::vector<std::string> reasons =
        draw_reports(part.report_program, part.reports_dir, reports, part.report_time, part.jobs,
                     part.reports_in_book ? book_name(part) : std::string());
    for (std::size_t i = first; i < last; ++i) {
      if (reasons[i - first].empty()) continue;
      // Clearing `good` also keeps the later not-estimable pass from counting this row a second
      // time, as a bad row.
      status[rows[i]] = failed_status(reasons[i - first]);
      good[rows[i]] = false;
      ++failed;
    }
  }
  return failed;
}

// Whether the prevalence could be applied to the data file; says why not on standard error.
bool prevalence_applies(const std::string& scope, const std::vector<batch_estimate>& estimates,
                        double prevalence) {
  // Stops at the first successful estimate with diplotypes but no population values, and prints
  // one line for it.
  for (const batch_estimate& e : estimates)
    if (!e.failure && e.diplotypes > 0 && !e.basis.population) {
      std::cerr << error_line(scope + prevalence_not_applicable(prevalence, e.basis.affected, e.basis.unaffected));
      return false;
    }
  return true;
}

// One phenotype: every sample of the sheet, or those of one shard. Returns the exit status.
int run_phenotype(const batch_options& o, const phenotype_request& phenotype, const batch_part& part) {
  try {
    // A copy, so the changes below stay within this phenotype's run.
    risk_request request = phenotype.request;
    // The batch leaves the phenotype's estimates file alone.
    request.estimates_file.clear();
    request.memory_limit = o.memory_limit;
    request.prevalence = o.prevalence;
    request.estimator = o.estimator;
    // Lets a stop signal cancel the calculations in progress.
    request.stop = &command_stop();
    // The data file is read once, for its loci and for every calculation.
    request.data_image = std::make_shared<const text_file_image>(request.data_file);
    const text_file_image& data_file = *request.data_image;
    read_dat(data_file, request.expected_loci, request.expected_subjects);
    const std::vector<data_file_locus> loci = read_loci(data_file);
    const std::vector<std::string> locus_names = read_locus_names(data_file);
    request.alleles = find_allele_table(data_file);
    // An allele table adds the diplotype_name and phenotype_class columns.
    const bool named = request.alleles != nullptr;
    const batch_sheet sheet = o.samples.empty()
                                  ? rows_of_cohort_file(o, data_file, part.scope)
                                  : parse_batch_sheet(part.sheet_bytes, loci, o.samples);

    // This run's rows (all, or its shard's) and the distinct genotypes among them.
    const row_range my_rows = rows_of_part(sheet, part);
    const std::vector<bool> mine = genotypes_of_rows(sheet, my_rows);
    std::size_t estimated = 0;
    const std::vector<batch_estimate> estimates =
        estimate_chosen(request, sheet.genotypes, mine, part.jobs, !part.reports_dir.empty(), estimated);
    check_command_stop();  // else the genotypes left unestimated would read as failed rows

    // `status` and `good` span all rows of the sheet. Rows outside the shard keep an empty status
    // and `good` false, so the texts, reports and later passes skip them.
    std::vector<std::string> status(sheet.rows.size());
    std::vector<bool> good(sheet.rows.size(), false);
    // `rows` counts this run's rows and `bad` the faulty ones. `failed` counts estimation failures
    // here and later also text and report failures.
    std::size_t rows = 0, bad = 0, failed = 0;
    for (std::size_t r = my_rows.begin; r < my_rows.end; ++r) {
      const batch_row& row = sheet.rows[r];
      ++rows;
      // The fault is checked first because a faulty row's genotype was not estimated.
      if (row.fault != row_fault::none) {
        status[r] = row_status(row);
        ++bad;
      } else if (estimates[row.genotype].failure) {
        status[r] = failed_status(describe_failure(estimates[row.genotype].failure));
        ++failed;
      } else {
        status[r] = onset_status(row_status(row), estimates[row.genotype].basis);
        // An estimate that did not converge is still good; only a note is added to the status.
        if (!estimates[row.genotype].converged) status[r] += not_converged_note;
        good[r] = true;
      }
    }

    if (!part.texts_dir.empty()) {
      std::error_code ec;
      // A failed create is not checked here: each write then throws `output_error` and marks its
      // row failed.
      std::filesystem::create_directories(part.texts_dir, ec);
      // Computed from the whole sheet, so a row's file name does not depend on which rows this run
      // computes.
      const std::vector<std::string> names = sample_file_names(sheet, ".txt");
      for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        if (!good[r]) continue;
        // Checked before each file so a stop signal ends a long write loop promptly.
        check_command_stop();
        try {
          write_file_atomically((std::filesystem::path(part.texts_dir) / names[r]).string(),
                                estimates[sheet.rows[r].genotype].risk_text);
        } catch (const output_error& e) {
          status[r] = failed_status(describe(e));
          good[r] = false;
          ++failed;
        }
      }
    }

    check_command_stop();
    if (!part.reports_dir.empty()) {
      // The report's data-file digest comes from a fresh read of the file named in the request.
      const report_basis basis{phenotype.name, data_file_description(data_file), request.data_file,
                               sha256_hex(read_input_bytes(request.data_file)), loci,
                               report_date(part.report_time), part.report_settings};
      failed += write_reports(basis, part, sheet, estimates, good, status);
    }

    // A row whose onset probability is not estimable keeps its text and report (which say so)
    // but is a bad row.
    for (std::size_t r = 0; r < sheet.rows.size(); ++r)
      if (good[r] && estimates[sheet.rows[r].genotype].basis.support() == class_support::not_estimable) {
        good[r] = false;
        ++bad;
      }
    check_command_stop();  // a report program may have been stopped by the same signal
    // Unsharded: the whole table. Sharded: only this run's rows, under the shard header.
    if (part.shards == 0) {
      write_table(part.out, with_estimator_column(batch_table(locus_names, sheet, estimates, status, o.prevalence, named),
                                                  o.estimator, true));
    } else {
      shard_origin origin;
      origin.phenotype = phenotype.name;
      origin.shard = part.shard;
      origin.shards = part.shards;
      // The digest of the bytes actually used, held in memory.
      origin.data_digest = sha256_hex(data_file.bytes());
      origin.samples_digest = part.samples_digest;
      // The row count of the whole sheet, not of this shard.
      origin.rows = sheet.rows.size();
      std::vector<shard_row> lines;
      for (std::size_t r = my_rows.begin; r < my_rows.end; ++r)
        lines.push_back({r + 1, with_estimator_column(batch_table_line(sheet.rows[r], locus_names.size(),
                                                                       estimates, status[r], o.prevalence, named),
                                                      o.estimator, false)});
      write_table(part.out, shard_table(origin,
                                        with_estimator_column(batch_table_header(locus_names, o.prevalence, named),
                                                              o.estimator, true),
                                        lines));
    }
    // Printed before the prevalence check, so the counts show even when that check fails.
    std::cerr << batch_summary(part.scope, rows, estimated, bad, failed);
    // A prevalence that cannot be applied gives a data error even with --allow-bad-rows, after the
    // table is already written.
    if (o.prevalence != 0.0 && !prevalence_applies(part.scope, estimates, o.prevalence)) return exit_data_error;
    if (o.estimator.kind == estimator_kind::standard) {
      // Starts are one plus the random starts: for example, 4 random starts give 5. `converged`
      // holds only if every estimate converged.
      standard_summary standard{1 + o.estimator.random_starts, o.estimator.seed};
      for (const batch_estimate& e : estimates) standard.converged = standard.converged && e.converged;
      std::cerr << estimator_summary(standard);
    }
    // With --allow-bad-rows, bad and failed rows no longer change the exit status.
    return bad + failed > 0 && !o.allow_bad_rows ? exit_data_error : exit_ok;
  } catch (const run_cancelled&) {
    // Any other exception gives one error line and lets `run_batch` go on with the next phenotype.
    throw;  // the whole batch stops
  } catch (...) {
    std::cerr << error_line(part.scope + describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

int run_batch(const batch_options& o) {
  batch_part part;
  // The shard text is checked before any file is read, so a bad value is a usage error.
  if (!o.shard_text.empty() && !parse_shard_number(o.shard_text, part.shard, part.shards)) {
    std::cerr << error_line(bad_shard_number(o.shard_text));
    return exit_usage;
  }
  // Several phenotypes write one table (and one texts folder) each: the names must say where.
  const bool several = o.phenotypes.size() > 1 || o.phenotypes.front() == every_phenotype;
  const auto lacks_field = [](const std::string& pattern) {
    return pattern.find(phenotype_field) == std::string::npos;
  };
  if (several) {
    for (const auto& [name, pattern] : {std::pair<const char*, const std::string&>{"--out", o.out},
                                        {"--texts-dir", o.texts_dir},
                                        {"--reports", o.reports_dir}}) {
      // --out is checked even when empty, so with several phenotypes it must be given with the
      // field. --texts-dir and --reports are checked only when given.
      if ((name == std::string_view("--out") || !pattern.empty()) && lacks_field(pattern)) {
        std::cerr << error_line(needs_phenotype_field(name, pattern));
        return exit_usage;
      }
    }
  }
  try {
    const std::optional<std::vector<phenotype_request>> phenotypes =
        requests_from_control(o.control_file, o.phenotypes);
    // `nullopt` is taken as a usage error; an empty list becomes a data error through the throw
    // below.
    if (!phenotypes) return exit_usage;
    if (phenotypes->empty()) throw std::runtime_error(no_phenotypes(o.control_file));
    // Read once and shared by every phenotype's part.
    if (!o.samples.empty()) part.sheet_bytes = read_input_bytes(o.samples);
    // The patients' digest is needed only by shard tables.
    if (part.shards > 0) part.samples_digest = patients_digest(o, part.sheet_bytes);
    part.jobs = o.jobs > 0 ? o.jobs : available_cores();
    // Report settings are read only with --reports, since the other report options need it.
    if (!o.reports_dir.empty()) {
      part.report_program = report_program();
      part.report_time = reports_time_from_environment();
      part.reports_in_book = o.reports_as == "book";
      if (!o.report_settings_file.empty()) part.report_settings = read_report_settings(o.report_settings_file);
    }

    std::vector<std::string> names;
    for (const phenotype_request& p : *phenotypes) names.push_back(p.name);
    // Stems are made from all the names together, so two names that end up alike get distinct
    // stems.
    const std::vector<std::string> stems = safe_file_stems(names);
    int status = exit_ok;
    for (std::size_t i = 0; i < phenotypes->size(); ++i) {
      part.out = with_phenotype(o.out, stems[i]);
      part.texts_dir = with_phenotype(o.texts_dir, stems[i]);
      part.reports_dir = with_phenotype(o.reports_dir, stems[i]);
      // The scope names the phenotype only when there are several.
      part.scope = batch_scope(several ? names[i] : std::string(), part.shard, part.shards);
      // The worst status wins and the loop goes on: for example, statuses 0 then 3 give 3, and the
      // later phenotypes still run.
      status = std::max(status, run_phenotype(o, (*phenotypes)[i], part));
    }
    return status;
  } catch (const run_cancelled&) {
    // A stop during any phenotype ends the whole batch.
    return report_stopped();
  } catch (...) {
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_batch_command(CLI::App& app, int& exit_status) {
  // Shared with the option lambdas and the callback, which run after this function returns.
  auto options = std::make_shared<batch_options>();
  CLI::App* cmd = app.add_subcommand(
      "batch", "Estimate the risk of every sample of a sheet (one calculation per distinct genotype)");
  cmd->add_option("--control", options->control_file, "Control table")->required();
  cmd->add_option("--phenotype", options->phenotypes,
                  "Phenotype names of the control table (UTF-8), one or several, or all: one "
                  "results table each")
      ->required();
  cmd->add_option("--samples", options->samples,
                  "Sample sheet: TAB-separated, UTF-8 or code page 932; header sample_id and one "
                  "column per locus (locus names of the data file, any order); each cell a code "
                  "0..3 or a choice text such as 1:C/T");
  CLI::Option* vcf = cmd->add_option(
      "--vcf", options->vcf, "Every sample of a VCF, bgzipped VCF or BCF as a row, in place of --samples");
  CLI::Option* bfile =
      cmd->add_option("--bfile", options->bfile, "Every sample of a PLINK 1 fileset PREFIX.bed/.bim/.fam as a row");
  // Keeps only whether the value is "unknown"; `IsMember` limits it to the two names.
  cmd->add_option_function<std::string>(
         "--absent-loci", [options](const std::string& value) { options->absent_as_unknown = value == "unknown"; },
         "With --vcf/--bfile: a locus the file lacks makes the row bad (status, the default) or is "
         "taken as unknown (unknown)")
      ->check(CLI::IsMember({"status", "unknown"}));
  // Keeps only whether the value is "fid_iid".
  CLI::Option* sample_names = cmd->add_option_function<std::string>(
                                       "--sample-names",
                                       [options](const std::string& value) { options->fid_iid = value == "fid_iid"; },
                                       "With --bfile: sample IDs as the .fam's IIDs (original) or as FID_IID "
                                       "(fid_iid), as plink2 joins them")
                                   ->check(CLI::IsMember({"original", "fid_iid"}));
  add_call_reading_options(cmd, options->reading, options->haploid_unknown);
  cmd->add_option("--out", options->out,
                  "Results table to write (UTF-8 TSV) instead of stdout; with several phenotypes a "
                  "pattern holding {phenotype}, e.g. results/{phenotype}.tsv");
  // The range forbids 0, which in `batch_options` stands for "not given".
  cmd->add_option("--jobs", options->jobs, "Threads in all (default: every core the process may run on)")
      ->check(CLI::Range(1u, 1024u));
  add_memory_limit_option(cmd, options->memory_limit);
  add_prevalence_option(cmd, options->prevalence, "each onset probability is given");
  add_estimator_options(cmd, options->estimator);
  cmd->add_option("--texts-dir", options->texts_dir,
                  "Write each sample's risk text (code page 932, CR LF, as run --risk-out) as "
                  "DIR/<sample_id>.txt (with several phenotypes DIR holds {phenotype})");
  cmd->add_option("--reports", options->reports_dir,
                  "Write each sample's report, numbered A4 pages in Japanese, as DIR/<sample_id>.pdf "
                  "(named as --texts-dir names its files; with several phenotypes DIR holds "
                  "{phenotype}); drawn by velmora-report beside velmora-cli, without a display");
  cmd->add_option("--reports-as", options->reports_as,
                  "files: a PDF a patient (in subfolders 00001/, 00002/, ... of 10000 rows each when "
                  "the sheet has more rows); book: all of them as the pages of one PDF, "
                  "DIR/reports.pdf (a shard's DIR/shard-K-of-N.pdf), with DIR/reports.tsv giving "
                  "each sample's page")
      ->check(CLI::IsMember({"files", "book"}))
      ->needs("--reports");
  cmd->add_option("--report-settings", options->report_settings_file,
                  "The laboratory's lines of every report: a UTF-8 file of key=value lines with the "
                  "keys laboratory, address, method, specimen, reviewed_by, approved_by, comment "
                  "('#' starts a comment line); a key left out or empty is printed as a line to fill in")
      ->needs("--reports");
  cmd->add_option("--shard", options->shard_text,
                  "K/N: compute only the K-th of N shards of the sheet's rows and write a "
                  "shard table (see velmora-cli merge)");
  cmd->add_flag("--allow-bad-rows", options->allow_bad_rows,
                "Exit status 0 once the tables are written, even with bad or failed rows (their "
                "status says why), as a workflow's shard jobs want");
  cmd->footer(
      "With --vcf or --bfile every sample of the file is a row, in file order: each locus is found\n"
      "by the data file's locus name (an ID, or CHROM:POS for a site without ID), else by the\n"
      "position its locus line records (chr10 and 10, chrX and X, chrM and MT are one) with the\n"
      "same alleles, named on stderr; alleles match by name in either order (REF/ALT swapped\n"
      "against the data file turns 0 into 2 and back). A locus with other alleles is named in the\n"
      "row's status, as is one the file lacks (--absent-loci unknown takes it as unknown: a warning,\n"
      "and the status \"ok; NAME absent, taken as unknown\"). A file with none of the loci is refused.\n"
      "An A/T or C/G locus is taken in the data file's REF/ALT order only: the other way round it\n"
      "is treated as an absent one (a swap cannot be told from a strand flip). A call of another\n"
      "ALT (of a multi-allelic record or of a sister record at the same CHROM:POS) is taken as\n"
      "unknown and named in the row's status; a haploid call makes the row bad (--haploid unknown\n"
      "takes it as unknown, named in the status).\n"
      "Results: one row per sample in sheet order: sample_id, the codes (data-file locus order),\n"
      "risk, lower and upper bound (each %.4f and %.17g), the number of diplotypes, the most\n"
      "probable diplotype (two haplotypes) and its probability (%.4f and %.17g), status, and the\n"
      "data file's case share (affected among affected and unaffected): the risk columns are the\n"
      "cohort's values. With --prevalence K: K and the population values population_risk, _lower\n"
      "and _upper (each also _full), the cohort's odds scaled by (K/(1-K)) / (s/(1-s)).\n"
      "A bad row is reported in its status column and the batch goes on. A row whose breakdown\n"
      "draws on a penetrance class that fewer than 1 expected subject of the data file informs is\n"
      "bad: status \"not estimable: \" naming the class and its count, no risk cells (its text and\n"
      "report are written and say so); fewer than 5 gives \"ok; thinly informed: ...\".\n"
      "File names of --texts-dir: the sample ID with / \\ : * ? \" < > | and control characters\n"
      "replaced by _, a leading dot by _, cut to 200 bytes; a name already given to an earlier\n"
      "sample (ignoring ASCII case) gets ~2, ~3, ... before .txt. Bad or failed rows get no file.\n"
      "--reports names its PDFs the same way. With SOURCE_DATE_EPOCH set, their date and creation\n"
      "time come from it (UTC), and the same batch gives the same bytes.\n"
      "{phenotype} in --out, --texts-dir and --reports becomes the phenotype's name made a file name the\n"
      "same way (so NAT2副作用 stays NAT2副作用; two names that end up alike get ~2, ...).\n"
      "Shards: the sheet's rows are cut into N runs of consecutive rows, equal to one row, the same\n"
      "cut on every machine (a genotype whose rows fall in several shards is estimated in each). A\n"
      "shard table is the results table's rows of that shard with their row numbers, after lines\n"
      "that record the phenotype, K/N and the SHA-256 of the data file and the sheet (or cohort\n"
      "file); merge joins all N.\n"
      "The phenotype's estimates file is not written.\n"
      "Exit status: 0 all rows ok, 2 usage error, 3 any bad or failed row, or an unusable input\n"
      "(with several phenotypes, the others still run).");
  cmd->footer(cmd->get_footer() + "\n" + estimator_footer);
  // --sample-names needs --bfile. --vcf, --bfile and --samples exclude each other, and the
  // callback below requires one of them.
  sample_names->needs(bfile);
  vcf->excludes(bfile)->excludes("--samples");
  bfile->excludes("--samples");
  // Stop handlers are installed only when the batch actually runs. The result reaches the caller
  // through the `exit_status` reference.
  cmd->callback([options, &exit_status] {
    if (options->samples.empty() && options->vcf.empty() && options->bfile.empty())
      throw CLI::RequiredError("--samples, --vcf or --bfile");
    install_stop_handlers();
    exit_status = run_batch(*options);
  });
}
