#include "risk/risk_calculation.h"

#include <cstddef>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <optional>
#include <utility>

#include "base/c_format.h"
#include "risk/calc_risk.h"
#include "input/genotype_choices.h"
#include "input/genotype_file.h"
#include "text/text_file.h"

namespace velmora {

namespace {

// A read takes at most 79 bytes of a line (80-byte buffer), so a longer line counts as several.
constexpr std::size_t line_piece = 79;

// The number of lines the readers could take from `path`, at most: each line of n bytes before
// its line feed gives n / 79 + 1 reads. Nothing when the file cannot be read (missing, a folder,
// a read error): set_dat then reports why, with its trace.
std::optional<std::size_t> readable_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::size_t lines = 0, length = 0;
  try {
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
      if (*it == '\n') {
        lines += length / line_piece + 1;
        length = 0;
      } else {
        ++length;
      }
    }
  } catch (const std::ios_base::failure&) {  // the stream buffer throws on a failed read
    return std::nullopt;
  }
  if (length > 0) lines += length / line_piece + 1;
  return lines;
}

// Refuses counts that the file cannot hold before anything is sized from them: a description,
// a header, L locus lines, N subject lines and a target line.
void check_counts(const std::string& path, std::int32_t loci, std::int32_t subjects) {
  if (loci > max_loci) throw input_error(input_fault::too_many_loci, path, 0, c_format("%d", loci));
  if (loci < 2) throw input_error(input_fault::too_few_loci, path, 0, c_format("%d", loci));
  if (subjects < 0)
    throw input_error(input_fault::bad_subject_count, path, 0, c_format("%d", subjects));
  const std::optional<std::size_t> available = readable_lines(path);
  const std::size_t needed =
      static_cast<std::size_t>(subjects) + static_cast<std::size_t>(loci) + 3;
  if (available && needed > *available)
    throw input_error(input_fault::bad_subject_count, path, 0,
                      c_format("%d (the file has only %zu lines)", subjects, *available));
}

// Counts from the selection that the file can no longer hold: when its header has changed since,
// that is what the user is told (or what now makes the head unreadable), not a bad count.
void refuse_changed_file(const std::string& path, std::int32_t loci, std::int32_t subjects) {
  std::int32_t now_loci = 0, now_subjects = 0;
  read_dat(path, now_loci, now_subjects);
  if (now_loci != loci || now_subjects != subjects)
    throw input_error(input_fault::counts_changed, path, 0,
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

}  // namespace

risk_outcome run_risk_calculation(const risk_request& request) {
  std::int32_t loci = request.expected_loci;
  std::int32_t subjects = request.expected_subjects;
  std::optional<output_error> trace_failure;
  if (loci < 0 || subjects < 0)
    traced_read(request.trace_dir, read_dat_trace_name, trace_failure, [&](std::string* trace) {
      read_dat(request.data_file, loci, subjects, trace);
    });
  try {
    check_counts(request.data_file, loci, subjects);
  } catch (const input_error& e) {
    if (e.fault() == input_fault::bad_subject_count && request.expected_loci >= 0 &&
        request.expected_subjects >= 0)
      refuse_changed_file(request.data_file, loci, subjects);
    throw;
  }
  check_keyin_genotype(request.genotype, loci);

  risk_outcome outcome;
  outcome.population.allocate(loci, subjects + 1);
  outcome.population.set_keyin_genotype(request.genotype);
  outcome.trace_error = std::move(trace_failure);
  traced_read(request.trace_dir, set_dat_trace_name, outcome.trace_error, [&](std::string* trace) {
    set_dat(request.data_file, outcome.population, outcome.record, trace);
  });

  outcome.record.progress = request.progress;
  outcome.record.memory_limit = request.memory_limit;
  try {
    calc_risk(outcome.population, outcome.record, request.estimates_file,
              outcome.population_text, outcome.risk_text);
  } catch (const output_error& e) {
    outcome.estimates_error = e;
  }
  // The record must not point into an outcome that is about to move, nor call back the caller.
  outcome.record.result = nullptr;
  outcome.record.progress = nullptr;
  return outcome;
}

}  // namespace velmora
