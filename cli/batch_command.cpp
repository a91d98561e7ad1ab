// velmora-cli batch: the risk of every sample of a sheet, each exactly the calculation the window
// runs for its genotype, one estimation per distinct genotype, on several threads.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/c_format.h"
#include "commands.h"
#include "control_request.h"
#include "text/cp932.h"
#include "base/errors.h"
#include "input/genotype_choices.h"
#include "messages.h"
#include "batch_table.h"
#include "risk/risk_batch.h"
#include "cohort_sheet.h"
#include "input/plink_cohort.h"
#include "input/vcf_cohort.h"
#include "sample_sheet.h"
#include "text_file_names.h"
#include "text/text_file.h"

namespace {

struct batch_options {
  std::string control_file;
  std::string phenotype;
  std::string samples;
  std::string vcf, bfile;          // a cohort file in place of the sheet
  bool absent_as_unknown = false;  // --absent-loci unknown
  std::string out;
  std::string texts_dir;
  unsigned jobs = 0;
};

std::string read_bytes(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw input_error(input_fault::cannot_open, path, 0, "a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw input_error(input_fault::cannot_open, path, 0, "missing or unreadable");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw input_error(input_fault::cannot_open, path, 0, "read error");
  return bytes.str();
}

void draw_progress(std::size_t done, std::size_t total) {
  std::fputs(progress_bar(done, total).c_str(), stderr);
  std::fflush(stderr);
}

// Every sample of a VCF/BCF or PLINK 1 fileset as a row, read at the data file's loci.
batch_sheet cohort_rows(const batch_options& o, const std::string& data_file) {
  const std::vector<data_file_locus> loci = read_loci(data_file);
  const site_selection selection = site_selection::by_names(cohort_site_names(loci), data_file, false);
  const cohort_genotypes cohort =
      o.vcf.empty() ? read_plink_cohort(o.bfile, selection) : read_vcf_cohort(o.vcf, selection);
  return cohort_batch_sheet(cohort, loci, o.absent_as_unknown);
}

int run_batch(const batch_options& o) {
  try {
    std::optional<risk_request> request = request_from_control(o.control_file, o.phenotype);
    if (!request) return exit_usage;
    // The batch leaves the phenotype's estimates file alone.
    request->estimates_file.clear();
    const std::vector<std::string> choices =
        read_dat(request->data_file, request->expected_loci, request->expected_subjects);
    const std::vector<std::string> locus_names = read_locus_names(request->data_file);
    const batch_sheet sheet = o.samples.empty()
                                  ? cohort_rows(o, request->data_file)
                                  : parse_batch_sheet(read_bytes(o.samples), locus_names, choices, o.samples);

    const unsigned jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    const bool show_progress = isatty(STDERR_FILENO) == 1 && !sheet.genotypes.empty();
    const std::vector<batch_estimate> estimates = estimate_genotypes(
        *request, sheet.genotypes, jobs,
        show_progress ? std::function<void(std::size_t, std::size_t)>(draw_progress) : nullptr);

    std::vector<std::string> status(sheet.rows.size());
    std::vector<bool> good(sheet.rows.size(), false);
    std::size_t bad = 0, failed = 0;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      const batch_row& row = sheet.rows[r];
      if (row.fault != row_fault::none) {
        status[r] = row_status(row);
        ++bad;
      } else if (estimates[row.genotype].failure) {
        status[r] = failed_status(describe_failure(estimates[row.genotype].failure));
        ++failed;
      } else {
        status[r] = row_status(row);
        good[r] = true;
      }
    }

    if (!o.texts_dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(o.texts_dir, ec);
      const std::vector<std::string> names = risk_text_file_names(sheet);
      for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        if (!good[r]) continue;
        try {
          write_file_atomically((std::filesystem::path(o.texts_dir) / names[r]).string(),
                                estimates[sheet.rows[r].genotype].risk_text);
        } catch (const output_error& e) {
          status[r] = failed_status(describe(e));
          ++failed;
        }
      }
    }

    const std::string table = batch_table(locus_names, sheet, estimates, status);
    if (o.out.empty()) {
      std::cout << table << std::flush;
      if (!std::cout) throw output_error("standard output", "write error");
    } else {
      write_file_atomically(o.out, table);
    }
    std::cerr << batch_summary(sheet.rows.size(), sheet.genotypes.size(), bad, failed);
    return bad + failed > 0 ? exit_data_error : exit_ok;
  } catch (...) {
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_batch_command(CLI::App& app, int& exit_status) {
  auto options = std::make_shared<batch_options>();
  CLI::App* cmd = app.add_subcommand(
      "batch", "Estimate the risk of every sample of a sheet (one calculation per distinct genotype)");
  cmd->add_option("--control", options->control_file, "Control table")->required();
  cmd->add_option("--phenotype", options->phenotype, "Phenotype name of the control table (UTF-8)")
      ->required();
  cmd->add_option("--samples", options->samples,
                  "Sample sheet: TAB-separated, UTF-8 or code page 932; header sample_id and one "
                  "column per locus (locus names of the data file, any order); each cell a code "
                  "0..3 or a choice text such as 1:C/T");
  CLI::Option* vcf = cmd->add_option(
      "--vcf", options->vcf, "Every sample of a VCF, bgzipped VCF or BCF as a row, in place of --samples");
  CLI::Option* bfile =
      cmd->add_option("--bfile", options->bfile, "Every sample of a PLINK 1 fileset PREFIX.bed/.bim/.fam as a row");
  cmd->add_option_function<std::string>(
         "--absent-loci", [options](const std::string& value) { options->absent_as_unknown = value == "unknown"; },
         "With --vcf/--bfile: a locus the file lacks makes the row bad (status, the default) or is "
         "taken as unknown (unknown)")
      ->check(CLI::IsMember({"status", "unknown"}));
  cmd->add_option("--out", options->out, "Results table to write (UTF-8 TSV) instead of stdout");
  cmd->add_option("--jobs", options->jobs, "Threads (default: all cores)")
      ->check(CLI::Range(1u, 1024u));
  cmd->add_option("--texts-dir", options->texts_dir,
                  "Write each sample's risk text (code page 932, CR LF, as run --risk-out) as "
                  "DIR/<sample_id>.txt");
  cmd->footer(
      "With --vcf or --bfile every sample of the file is a row, in file order: loci are found by\n"
      "the data file's locus names (IDs, or CHROM:POS for sites without ID) and their alleles by\n"
      "name in either order (REF/ALT swapped against the data file turns 0 into 2 and back); a\n"
      "locus with other alleles, or missing (see --absent-loci), is named in the row's status.\n"
      "Results: one row per sample in sheet order: sample_id, the codes (data-file locus order),\n"
      "risk, lower and upper bound (each %.4f and %.17g), the number of diplotypes, the most\n"
      "probable diplotype (two haplotypes) and its probability (%.4f and %.17g), status.\n"
      "A bad row is reported in its status column and the batch goes on.\n"
      "File names of --texts-dir: the sample ID with / \\ : * ? \" < > | and control characters\n"
      "replaced by _, a leading dot by _, cut to 200 bytes; a name already given to an earlier\n"
      "sample (ignoring ASCII case) gets ~2, ~3, ... before .txt. Bad or failed rows get no file.\n"
      "The phenotype's estimates file is not written.\n"
      "Exit status: 0 all rows ok, 2 usage error, 3 any bad or failed row, or an unusable input.");
  vcf->excludes(bfile)->excludes("--samples");
  bfile->excludes("--samples");
  cmd->callback([options, &exit_status] {
    if (options->samples.empty() && options->vcf.empty() && options->bfile.empty())
      throw CLI::RequiredError("--samples, --vcf or --bfile");
    exit_status = run_batch(*options);
  });
}
