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
#include "risk/risk_batch.h"
#include "text/text_file.h"

namespace {

struct batch_options {
  std::string control_file;
  std::string phenotype;
  std::string samples;
  std::string out;
  std::string texts_dir;
  unsigned jobs = 0;
  std::int64_t memory_limit = 0;  // per calculation
};

std::string describe_sheet(const sheet_error& e) {
  switch (e.fault()) {
    case sheet_fault::empty:
      return "the sample sheet is empty: it needs a header line (sample_id, then one column per locus)";
    case sheet_fault::first_column:
      return "the first column of the sample sheet's header must be sample_id, not \"" + e.detail() + "\"";
    case sheet_fault::unknown_column:
      return "the sample sheet has a column \"" + e.detail() + "\" that is no locus of the data file";
    case sheet_fault::duplicate_column:
      return "the sample sheet has the column \"" + e.detail() + "\" twice";
    case sheet_fault::missing_column:
      return "the sample sheet has no column for the locus \"" + e.detail() + "\"";
    case sheet_fault::duplicate_locus:
      return "the data file has two loci named \"" + e.detail() +
             "\", so a sheet cannot tell them apart";
  }
  return "unusable sample sheet";
}

std::string describe_row(const batch_row& row) {
  std::string reason;
  switch (row.fault) {
    case row_fault::none:
      return "ok";
    case row_fault::column_count:
      reason = "wrong number of columns (" + row.fault_detail + ")";
      break;
    case row_fault::empty_sample_id:
      reason = "empty sample_id";
      break;
    case row_fault::bad_code:
      reason = "genotype code not 0, 1, 2 or 3 at " + row.fault_detail;
      break;
    case row_fault::unknown_choice:
      reason = "no such genotype choice at " + row.fault_detail;
      break;
  }
  return c_format("bad row (line %d): ", row.line) + reason;
}

std::string describe_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const input_error& e) {
    return describe(e);
  } catch (const estimation_error& e) {
    return describe(e);
  } catch (const numeric_error& e) {
    return describe(e);
  } catch (const output_error& e) {
    return describe(e);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// A status is one TSV cell: no TAB or line end in it.
std::string one_cell(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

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

// "[#######.............] 35/100 genotypes" on standard error, redrawn in place.
void draw_progress(std::size_t done, std::size_t total) {
  constexpr std::size_t width = 30;
  const std::size_t filled = total == 0 ? width : done * width / total;
  std::string bar = "\r[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
  bar += c_format("%zu/%zu genotypes", done, total);
  if (done == total) bar += "\n";
  std::fputs(bar.c_str(), stderr);
  std::fflush(stderr);
}

int run_batch(const batch_options& o) {
  try {
    std::optional<risk_request> request = request_from_control(o.control_file, o.phenotype);
    if (!request) return exit_usage;
    // The batch leaves the phenotype's estimates file alone.
    request->estimates_file.clear();
    request->memory_limit = o.memory_limit;
    const std::vector<std::string> choices =
        read_dat(request->data_file, request->expected_loci, request->expected_subjects);
    const std::vector<std::string> locus_names = read_locus_names(request->data_file);
    const batch_sheet sheet = parse_batch_sheet(read_bytes(o.samples), locus_names, choices);

    const unsigned jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    const bool show_progress = isatty(STDERR_FILENO) == 1 && !sheet.genotypes.empty();
    const std::vector<batch_estimate> estimates = estimate_genotypes(
        *request, sheet.genotypes, jobs,
        show_progress ? std::function<void(std::size_t, std::size_t)>(draw_progress) : nullptr);

    std::vector<std::string> status(sheet.rows.size());
    std::size_t bad = 0, failed = 0;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      const batch_row& row = sheet.rows[r];
      if (row.fault != row_fault::none) {
        status[r] = one_cell(describe_row(row));
        ++bad;
      } else if (estimates[row.genotype].failure) {
        status[r] = one_cell("failed: " + describe_failure(estimates[row.genotype].failure));
        ++failed;
      } else {
        status[r] = "ok";
      }
    }

    if (!o.texts_dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(o.texts_dir, ec);
      const std::vector<std::string> names = risk_text_file_names(sheet);
      for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        if (status[r] != "ok") continue;
        try {
          write_file_atomically((std::filesystem::path(o.texts_dir) / names[r]).string(),
                                estimates[sheet.rows[r].genotype].risk_text);
        } catch (const output_error& e) {
          status[r] = one_cell("failed: " + describe(e));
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
    std::cerr << c_format("%zu samples, %zu distinct genotypes estimated, %zu bad rows, %zu failed\n",
                          sheet.rows.size(), sheet.genotypes.size(), bad, failed);
    return bad + failed > 0 ? exit_data_error : exit_ok;
  } catch (const sheet_error& e) {
    std::cerr << "velmora-cli: " << o.samples << ": " << describe_sheet(e) << "\n";
  } catch (const input_error& e) {
    std::cerr << "velmora-cli: " << describe(e) << "\n";
  } catch (const output_error& e) {
    std::cerr << "velmora-cli: " << describe(e) << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "velmora-cli: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "velmora-cli: " << e.what() << "\n";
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
                  "0..3 or a choice text such as 1:C/T")
      ->required();
  cmd->add_option("--out", options->out, "Results table to write (UTF-8 TSV) instead of stdout");
  cmd->add_option("--jobs", options->jobs, "Threads (default: all cores)")
      ->check(CLI::Range(1u, 1024u));
  add_memory_limit_option(cmd, options->memory_limit);
  cmd->add_option("--texts-dir", options->texts_dir,
                  "Write each sample's risk text (code page 932, CR LF, as run --risk-out) as "
                  "DIR/<sample_id>.txt");
  cmd->footer(
      "Results: one row per sample in sheet order: sample_id, the codes (data-file locus order),\n"
      "risk, lower and upper bound (each %.4f and %.17g), the number of diplotypes, the most\n"
      "probable diplotype (two haplotypes) and its probability (%.4f and %.17g), status.\n"
      "A bad row is reported in its status column and the batch goes on.\n"
      "File names of --texts-dir: the sample ID with / \\ : * ? \" < > | and control characters\n"
      "replaced by _, a leading dot by _, cut to 200 bytes; a name already given to an earlier\n"
      "sample (ignoring ASCII case) gets ~2, ~3, ... before .txt. Bad or failed rows get no file.\n"
      "The phenotype's estimates file is not written.\n"
      "Exit status: 0 all rows ok, 2 usage error, 3 any bad or failed row, or an unusable input.");
  cmd->callback([options, &exit_status] { exit_status = run_batch(*options); });
}
