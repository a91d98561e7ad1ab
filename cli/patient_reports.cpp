/*
 * Builds each patient's report from what a phenotype's reports share (report_basis) and one row's
 * estimate, then has a separate drawing program write the report files. draw_reports cuts the
 * reports into contiguous parts and writes each part's request as JSON into a temporary file. It
 * starts one child process per part, with its standard output and error sent to two more temporary
 * files. Only after every part has been started does it wait for the children in part order and
 * turn each exit status and output into one reason per report. Every temporary file lives in its
 * report_part until draw_reports returns, so the children's files stay on disk while they run.
 */
#include "patient_reports.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/c_format.h"
#include "base/failures.h"
#include "command_files.h"
#include "messages.h"
#include "text/cp932.h"
#include "text/text_file.h"

using namespace velmora;

// The process environment, handed unchanged to each child by posix_spawn.
extern char** environ;

namespace {

// The genotype that `code` stands for at a locus, UTF-8; the code itself where the locus has none.
std::string genotype_text(const locus_alleles& alleles, std::uint8_t code) {
  // A code at or past the number of texts, for example 5 where the locus has three texts, is shown
  // as its digits "5".
  const std::vector<std::string> texts = genotype_texts(alleles);
  return code < texts.size() ? cp932_to_utf8(texts[code]) : std::to_string(code);
}

// A file of the temporary folder, removed when it goes.
class temporary_file {
 public:
  // mkstemps replaces the six X's in place and keeps the last strlen(suffix) bytes, for example 5
  // for ".json". The file is created exclusively, so two parts never share a path.
  explicit temporary_file(const char* suffix) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-reports-XXXXXX").string() + suffix;
    const int fd = mkstemps(pattern.data(), static_cast<int>(std::strlen(suffix)));
    if (fd < 0) throw std::runtime_error("cannot make a temporary file: " + std::string(std::strerror(errno)));
    // The descriptor is closed at once: only the path is used afterwards, by write_file_atomically
    // or by the child's redirection.
    close(fd);
    path_ = pattern;
  }
  // Any failure of std::remove is ignored.
  ~temporary_file() { std::remove(path_.c_str()); }
  // Without copies, each file is removed once. With no copy or move, a temporary_file can only be
  // built in place, which is why report_part holds it in std::optional and calls emplace.
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Starts `argv` with standard output and error into files.
pid_t start_program(std::vector<std::string> argv, const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so the drawing program can never wait on the terminal.
  // Output and errors open the files that mkstemps already created, which is why there is no
  // O_CREAT, and O_TRUNC empties them.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<char*> args;
  // The pointers refer into argv's own strings; argv is taken by value and lives until posix_spawn
  // has returned.
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn, unlike posix_spawnp, takes args[0] as a path and does no PATH search, so
  // `program` must be a path. It returns the error number instead of setting errno, which is why
  // strerror takes `started`.
  const int started = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0)
    throw std::runtime_error("cannot run " + terminal_text(argv[0]) + ": " + std::strerror(started));
  return child;
}

// Its exit status; -1 when it was killed.
int exit_status(pid_t child) {
  int status = 0;
  // A signal, such as one caught by the stop handlers, can interrupt waitpid with EINTR; the wait
  // is then retried, and any other error gives -1.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal also gives -1, which part_reasons treats as a failure like any
  // non-zero status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One program drawing a part of the reports.
struct report_part {
  // first and count index the `reports` of draw_reports. The files are optional so that a part
  // whose file cannot be made keeps a failure text instead of throwing, and child stays -1 when
  // nothing was started.
  std::size_t first = 0, count = 0;
  std::optional<temporary_file> input, output, errors;
  pid_t child = -1;
  std::string failure;  // why the part could not be started
};

// Why the part's reports were written or not, one text each.
std::vector<std::string> part_reasons(const report_part& part) {
  // A part that never started is not waited for; each of its count reports gets the same failure
  // text.
  if (!part.failure.empty()) return std::vector<std::string>(part.count, part.failure);
  // This blocks until the part's child has ended.
  const int status = exit_status(part.child);
  if (status != 0) {
    // The whole error file becomes the reason, with trailing line ends dropped to keep it on one
    // line, e.g. "the report program failed (exit status 2): …".
    std::string said = read_input_bytes(part.errors->path());
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    return std::vector<std::string>(
        part.count, c_format("the report program failed (exit status %d)", status) +
                        (said.empty() ? std::string() : ": " + terminal_text(said)));
  }
  std::vector<std::string> reasons;
  try {
    // An outcome with an empty reason means its file was written. A read or parse failure gives
    // e.what() to every report of the part.
    for (const report_outcome& o : parse_report_outcomes(read_input_bytes(part.output->path())))
      reasons.push_back(o.reason.empty() ? std::string() : describe(output_error(o.file, o.reason)));
  } catch (const std::exception& e) {
    reasons.clear();
    reasons.resize(part.count, e.what());
  }
  // However the answer went wrong, the result keeps exactly part.count entries, so the
  // concatenated reasons of draw_reports stay aligned with `reports`.
  if (reasons.size() != part.count)
    reasons.assign(part.count, "the report program answered for another number of reports");
  return reasons;
}

}  // namespace

std::optional<std::int64_t> reports_time_from_environment() {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  // An empty value counts as unset.
  if (text == nullptr || *text == '\0') return std::nullopt;
  std::int64_t seconds = 0;
  const char* end = text + std::strlen(text);
  // from_chars must consume every character, so "12x", " 12" and "+12" are refused. The upper
  // bound keeps the year of report_date at four digits.
  const auto [stop, error] = std::from_chars(text, end, seconds);
  if (error != std::errc() || stop != end || seconds < 0 || seconds > 253402300799)  // 9999-12-31
    throw std::runtime_error(c_format("SOURCE_DATE_EPOCH=%s is not a count of seconds since 1970",
                                      terminal_text(text).c_str()));
  return seconds;
}

std::string report_date(std::optional<std::int64_t> time) {
  std::tm day{};
  if (time) {
    const std::time_t t = static_cast<std::time_t>(*time);
    // UTC makes one epoch give the same date on any machine. With time 0 the result is
    // "1970/01/01", since tm_year counts from 1900 and tm_mon from 0.
    gmtime_r(&t, &day);
  } else {
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &day);
  }
  return c_format("%4d/%02d/%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
}

std::string data_file_description(const text_file_image& data_file) {
  text_line_reader reader(data_file);
  text_line line;
  while (reader.read(line))
    if (line.text.empty() || line.text[0] != '#') return line.text;
  return {};
}

patient_report make_patient_report(const report_basis& basis, const batch_row& row,
                                   const batch_estimate& estimate, const std::string& file) {
  patient_report report;
  report.file = file;
  report.sample_id = row.sample_id;
  report.phenotype = basis.phenotype;
  report.description = cp932_to_utf8(basis.description);
  report.date = basis.date;
  report.version = VELMORA_VERSION;
  // row.codes is indexed by the basis's loci, so the row needs at least as many codes as
  // basis.loci has entries.
  for (std::size_t k = 0; k < basis.loci.size(); ++k)
    report.loci.push_back({cp932_to_utf8(basis.loci[k].name), genotype_text(basis.loci[k].alleles, row.codes[k])});
  const onset_basis& b = estimate.basis;
  const bool withheld = b.support() == class_support::not_estimable;
  const std::int32_t phenotyped = b.affected + b.unaffected;
  // For example, 30 affected and 70 unaffected give 0.3; with nobody phenotyped the share is 0
  // rather than a division by zero.
  const double share = phenotyped == 0 ? 0.0 : static_cast<double>(b.affected) / phenotyped;
  report.cohort_rate = share;
  report.diplotypes = estimate.diplotypes;
  // With population values, the onset figures are the population's, and the cohort's own figures
  // are added to the basis text only when the estimate is not withheld.
  if (b.population) {
    report.prevalence = b.population->prevalence;
    report.onset = b.population->risk;
    report.onset_lower = b.population->risk_interval[0];
    report.onset_upper = b.population->risk_interval[1];
    // Not estimable: the cohort's number is no more to be read than the population's.
    const std::string cohort =
        withheld ? std::string("。")
                 : "。対象者での値は " +
                       c_format("%.4f（95%%信頼区間 %.4f - %.4f）。", estimate.risk, estimate.lower, estimate.upper);
    report.basis = c_format("有病率 %g の集団での値です（対象者の発症の割合 %.4f を補正）", b.population->prevalence,
                            share) + cohort;
  } else {
    report.onset = estimate.risk;
    report.onset_lower = estimate.lower;
    report.onset_upper = estimate.upper;
    report.basis = c_format("データファイルの対象者（発症の割合 %.4f）での値です。集団の有病率による補正はしていません。", share);
  }
  // The text fields hold the same numbers rounded to four decimals, e.g. 0.012345 becomes
  // "0.0123".
  report.risk = c_format("%.4f", report.onset);
  report.lower = c_format("%.4f", report.onset_lower);
  report.upper = c_format("%.4f", report.onset_upper);
  // weakest indexes classes; when figures has fewer labels than that index, the label is left
  // empty. At most one of withheld and caution is set.
  if (b.weakest) {
    const class_basis& weakest = b.classes[*b.weakest];
    const std::string label = *b.weakest < estimate.figures.penetrance_labels.size()
                                  ? estimate.figures.penetrance_labels[*b.weakest]
                                  : std::string();
    if (withheld)
      report.withheld = c_format("この検体の内訳が含む「%s」の群には、データファイルの対象者が期待値で %.2f 人"
                                 "（1 人未満）しかいないため、その浸透率は推定できません。",
                                 label.c_str(), weakest.subjects);
    else if (b.support() == class_support::thin)
      report.caution = c_format("注意：「%s」の群の浸透率は、期待値で %.2f 人（5 人未満）の対象者にもとづく推定です。",
                                label.c_str(), weakest.subjects);
  }
  report.diplotype_name = cp932_to_utf8(estimate.top_name);
  report.phenotype_class = cp932_to_utf8(estimate.top_class);
  report.figures = estimate.figures;
  // The page leaves the haplotype frequencies to the population text: not handed over.
  report.figures.haplotype_labels.clear();
  report.figures.haplotype_frequencies.clear();
  report.data_file = cp932_to_utf8(basis.data_file);
  report.data_sha256 = basis.data_sha256;
  report.settings = basis.settings;
  return report;
}

std::string report_program() {
  std::error_code ec;
  // /proc/self/exe yields this program's own path. When it cannot be read, ec is set and the error
  // below is thrown.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path program = self.parent_path() / "velmora-report";
  if (ec || access(program.c_str(), X_OK) != 0)
    throw std::runtime_error("--reports needs the program velmora-report beside velmora-cli (" +
                             terminal_text(program.string()) +
                             "); it is built with the window (VELMORA_GUI)");
  return program.string();
}

std::vector<std::string> draw_reports(const std::string& program, const std::string& folder,
                                      const std::vector<patient_report>& reports,
                                      std::optional<std::int64_t> time, unsigned programs,
                                      const std::string& book) {
  const std::size_t parts =
      book.empty() ? std::clamp<std::size_t>(programs, 1, std::max<std::size_t>(reports.size(), 1)) : 1;
  // report_part cannot move, because temporary_file cannot, so parts are held through unique_ptr.
  std::vector<std::unique_ptr<report_part>> started;
  for (std::size_t p = 0; p < parts; ++p) {
    auto& part = *started.emplace_back(std::make_unique<report_part>());
    // Part boundaries are n·p/parts: for 10 reports in 4 parts, firsts are 0, 2, 5 and 7 with
    // counts 2, 3, 2 and 3.
    part.first = reports.size() * p / parts;
    part.count = reports.size() * (p + 1) / parts - part.first;
    report_request request;
    // -1 stands for "no time" in the request.
    request.created = time.value_or(-1);
    request.book = book;
    request.reports.assign(reports.begin() + static_cast<std::ptrdiff_t>(part.first),
                           reports.begin() + static_cast<std::ptrdiff_t>(part.first + part.count));
    // Any failure while making the files, writing the request or starting the child becomes this
    // part's failure only; the later parts are still started.
    try {
      part.input.emplace(".json");
      part.output.emplace(".out");
      part.errors.emplace(".err");
      write_file_atomically(part.input->path(), report_request_json(request));
      part.child = start_program({program, part.input->path(), folder}, part.output->path(), part.errors->path());
    } catch (const std::exception& e) {
      part.failure = e.what();
    }
  }
  // Waiting happens only here, after every part is started, so the children run side by side.
  // Appending in part order keeps the reasons in the order of `reports`.
  std::vector<std::string> reasons;
  for (const auto& part : started)
    for (std::string& reason : part_reasons(*part)) reasons.push_back(std::move(reason));
  return reasons;
}
