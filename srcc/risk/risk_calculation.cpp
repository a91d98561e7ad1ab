#include "risk/risk_calculation.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "base/c_format.h"
#include "input/data_file_lines.h"
#include "input/genotype_choices.h"
#include "input/genotype_file.h"
#include "input/haplotype_texts.h"
#include "risk/calc_risk.h"
#include "risk/estimates_file.h"
#include "risk/result_texts.h"
#include "text/text_file.h"

namespace velmora {

namespace {

// Refuses counts that the file cannot hold before anything is sized from them: a description,
// a header, L locus lines, N subject lines and a target line.
void check_counts(const text_file_image& file, std::int32_t loci, std::int32_t subjects) {
  const std::string& path = file.path();
  if (loci > max_loci) throw input_error(input_fault::too_many_loci, path, 0, c_format("%d", loci));
  if (loci < 2) throw input_error(input_fault::too_few_loci, path, 0, c_format("%d", loci));
  if (subjects < 0)
    throw input_error(input_fault::bad_subject_count, path, 0, c_format("%d", subjects));
  const std::size_t available = readable_lines(file);
  const std::size_t needed =
      static_cast<std::size_t>(subjects) + static_cast<std::size_t>(loci) + 3;
  if (needed > available)
    throw input_error(input_fault::bad_subject_count, path, 0,
                      c_format("%d (the file has only %zu lines)", subjects, available));
}

// Counts from the selection that the file can no longer hold: when its header has changed since,
// that is what the user is told (or what now makes the head unreadable), not a bad count.
void refuse_changed_file(const text_file_image& file, std::int32_t loci, std::int32_t subjects) {
  std::int32_t now_loci = 0, now_subjects = 0;
  read_dat(file, now_loci, now_subjects);
  if (now_loci != loci || now_subjects != subjects)
    throw input_error(input_fault::counts_changed, file.path(), 0,
                      c_format("%d loci and %d subjects, %d and %d when it was chosen", now_loci,
                               now_subjects, loci, subjects));
}

void check_keyin_genotype(const std::vector<std::uint8_t>& codes, std::int32_t loci) {
  if (codes.size() != static_cast<std::size_t>(loci))
    throw estimation_error(estimation_fault::code_count,
                           c_format("%zu codes were entered for %d loci", codes.size(),
                                    static_cast<int>(loci)),
                           0);
  for (std::size_t k = 0; k < codes.size(); ++k)
    if (codes[k] > 3)
      throw estimation_error(estimation_fault::code_out_of_range,
                             c_format("locus %zu: code %d",
                                      k + 1, static_cast<int>(codes[k])),
                             0);
}

std::string trace_path(const std::string& dir, const char* name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Writes a trace file. It is diagnostic only, so a failure is handed back, never thrown.
std::optional<output_error> write_trace(const std::string& dir, const char* name,
                                        const std::string& trace) {
  try {
    write_file_atomically(trace_path(dir, name), to_crlf(trace));
  } catch (const output_error& e) {
    return e;
  }
  return std::nullopt;
}

// Runs `read` with a trace text when tracing and writes that trace to `name` in the trace folder,
// also when the reader throws. A trace file that cannot be written goes to `trace_failure`
// (the first one is kept).
template <class Reader>
void traced_read(const std::optional<std::string>& trace_dir, const char* name,
                 std::optional<output_error>& trace_failure, Reader read) {
  if (!trace_dir) {
    read(nullptr);
    return;
  }
  std::string trace;
  try {
    read(&trace);
  } catch (...) {
    write_trace(*trace_dir, name, trace);
    throw;
  }
  std::optional<output_error> failure = write_trace(*trace_dir, name, trace);
  if (failure && !trace_failure) trace_failure = std::move(failure);
}

// The data file, read whole once for every reader of the run. When it cannot be read, the trace of
// the reader that would have come first says so, as that reader's own would.
std::shared_ptr<const text_file_image> read_data_file(const risk_request& request,
                                                      const char* first_reader,
                                                      std::optional<output_error>& trace_failure) {
  if (request.data_image) return request.data_image;
  try {
    return std::make_shared<const text_file_image>(request.data_file);
  } catch (const input_error&) {
    traced_read(request.trace_dir, first_reader, trace_failure, [&](std::string* trace) {
      if (trace != nullptr) *trace += unopened_file_trace(request.data_file);
      throw;
    });
    throw;
  }
}

// Read: the data file once, its counts (given or read from its head) checked against what its
// lines can hold, then the population around the keyed-in genotype and the record's mode and
// target.
void read_population(const risk_request& request, risk_outcome& outcome) {
  const bool counts_given = request.expected_loci >= 0 && request.expected_subjects >= 0;
  std::int32_t loci = request.expected_loci;
  std::int32_t subjects = request.expected_subjects;
  std::optional<output_error> trace_failure;
  const std::shared_ptr<const text_file_image> file = read_data_file(
      request, counts_given ? set_dat_trace_name : read_dat_trace_name, trace_failure);
  if (!counts_given)
    traced_read(request.trace_dir, read_dat_trace_name, trace_failure, [&](std::string* trace) {
      read_dat(*file, loci, subjects, trace);
    });
  try {
    check_counts(*file, loci, subjects);
  } catch (const input_error& e) {
    if (e.fault() == input_fault::bad_subject_count && counts_given)
      refuse_changed_file(*file, loci, subjects);
    throw;
  }
  check_keyin_genotype(request.genotype, loci);

  outcome.population.allocate(loci, subjects + 1);
  outcome.population.set_keyin_genotype(request.genotype);
  outcome.trace_error = std::move(trace_failure);
  traced_read(request.trace_dir, set_dat_trace_name, outcome.trace_error, [&](std::string* trace) {
    set_dat(*file, outcome.population, outcome.record, trace);
  });
}

}  // namespace

risk_outcome run_risk_calculation(const risk_request& request) {
  risk_outcome outcome;
  read_population(request, outcome);

  outcome.record.progress = request.progress;
  outcome.record.stop = request.stop;
  outcome.record.memory_limit = request.memory_limit;
  outcome.record.threads = request.threads;
  outcome.report = calculate_risk(outcome.population, outcome.record, request.estimator);
  // The record must not call back the caller, nor look at its stop, once the run has returned.
  outcome.record.progress = nullptr;
  outcome.record.stop = nullptr;
  if (request.prevalence != 0.0) outcome.population_estimates = at_prevalence(outcome.report, request.prevalence);

  outcome.population_text = population_text(outcome.report);
  outcome.risk_text = risk_text(outcome.report);
  if (request.alleles)
    for (const reported_diplotype& row : outcome.report.keyin.rows)
      outcome.named_rows.push_back(name_diplotype(*request.alleles, row.first, row.second));
  check_stop(request.stop);
  try {
    write_estimates_file(request.estimates_file, outcome.report);
  } catch (const output_error& e) {
    outcome.estimates_error = e;
  }
  return outcome;
}

std::vector<std::string> named_breakdown_lines(const risk_outcome& outcome) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < outcome.named_rows.size(); ++i) {
    const reported_diplotype& row = outcome.report.keyin.rows[i];
    const named_diplotype& named = outcome.named_rows[i];
    lines.push_back(haplotype_text(row.first, outcome.report.loci) + " " +
                    haplotype_text(row.second, outcome.report.loci) + "  " + diplotype_name_text(named) + "  " +
                    named.phenotype_class + c_format("  %.4f", row.probability));
  }
  return lines;
}

genotype_data read_file_population(const std::string& data_file, estimate_set& record) {
  return read_file_population(text_file_image(data_file), record);
}

genotype_data read_file_population(const text_file_image& file, estimate_set& record) {
  std::int32_t loci = 0, subjects = 0;
  read_dat(file, loci, subjects);
  check_counts(file, loci, subjects);
  genotype_data population;
  population.allocate(loci, subjects + 1);
  set_dat(file, population, record);
  return population;
}

}  // namespace velmora
