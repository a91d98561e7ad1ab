// Faults from the outside world: an estimates file that cannot be written (missing or read-only
// folder, a disk that fills up), a data file that changes between the choice of the phenotype and
// the calculation, a control table that is a folder. Each gives a typed error, and an existing
// estimates file keeps its bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "input/control_table.h"
#include "records/faults.h"
#include "input/genotype_choices.h"
#include "risk/risk_calculation.h"
#include "text/text_file.h"

using namespace velmora;

namespace fs = std::filesystem;

namespace {

const std::string fixture = std::string(VELMORA_TEST_DATA) + "/risk_homozygous";
const std::string old_estimates = "estimates of an earlier run\r\nline two\r\n";

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool running_as_root() { return ::geteuid() == 0; }

// A fresh folder, removed with everything in it (read-only sub-folders included) afterwards.
class scratch_folder {
 public:
  scratch_folder() {
    std::string name = (fs::temp_directory_path() / "velmora-fault-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~scratch_folder() {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Temporary files of write_file_atomically left in `folder`.
std::vector<std::string> leftover_temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (entry.path().filename().string().rfind(".velmora-", 0) == 0)
      found.push_back(entry.path().filename().string());
  return found;
}

risk_request request_for(const std::string& data_file, const std::string& estimates_file) {
  risk_request request;
  request.data_file = data_file;
  request.genotype = {0, 0};
  request.estimates_file = estimates_file;
  return request;
}

// Runs `child` in a forked process once `prepare` has set that process up (false: it could not).
// Returns the child's exit status: 100 when `prepare` failed, 101 when `child` threw, -1 when the
// process did not exit normally.
int in_forked_process(const std::function<bool()>& prepare, const std::function<int()>& child) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!prepare()) ::_exit(100);
    int status = 101;
    try {
      status = child();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `child` in a process whose files may not grow past `limit` bytes, with SIGXFSZ ignored so
// that a write past the limit fails with EFBIG instead of ending the process.
int with_file_size_limit(rlim_t limit, const std::function<int()>& child) {
  return in_forked_process(
      [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        return ::setrlimit(RLIMIT_FSIZE, &cap) == 0;
      },
      child);
}

// Runs `child` in a process for which permission bits count: as the user nobody when the tests
// run as root (root writes through them), which is then given `folder` and everything in it.
int with_permission_bits(const fs::path& folder, const std::function<int()>& child) {
  const passwd* nobody = ::getpwnam("nobody");
  if (running_as_root()) {
    if (nobody == nullptr) return 102;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return 103;
    if (::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return 103;
  }
  return in_forked_process(
      [nobody] {
        if (!running_as_root()) return true;
        return ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
               ::setuid(nobody->pw_uid) == 0;
      },
      child);
}

// ---- The estimates file cannot be written -------------------------------------------------------

struct unwritable_case {
  const char* name;
  // Makes the place in `folder` and returns the estimates path to use; empty: skip the case.
  std::function<std::string(const fs::path& folder)> make;
};

TEST(EstimatesFileFault, EveryUnwritablePlaceGivesOutputErrorAndBothTexts) {
  const std::vector<unwritable_case> cases{
      {"missing folder", [](const fs::path& f) { return (f / "no" / "such" / "est.txt").string(); }},
      {"folder under a regular file",
       [](const fs::path& f) {
         write_bytes(f / "plain.txt", "x");
         return (f / "plain.txt" / "est.txt").string();
       }},
      {"read-only folder",
       [](const fs::path& f) -> std::string {
         // Root writes through permission bits; ReadOnlyFolderKeepsTheExistingFile then runs
         // this case as another user.
         if (running_as_root()) return {};
         fs::create_directory(f / "ro");
         fs::permissions(f / "ro", fs::perms::owner_read | fs::perms::owner_exec);
         return (f / "ro" / "est.txt").string();
       }},
      {"folder of the kernel's process files", [](const fs::path&) { return std::string("/proc/velmora-est.txt"); }},
      {"a folder of that name",
       [](const fs::path& f) {
         fs::create_directory(f / "est.txt");
         return (f / "est.txt").string();
       }},
  };
  const std::string population = read_bytes(fixture + "/population.txt");
  const std::string risk = read_bytes(fixture + "/risk.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_folder folder;
    const std::string path = c.make(folder.path());
    if (path.empty()) {
      std::printf("[ SKIPPED  ] %s: running as root\n", c.name);
      continue;
    }
    risk_outcome outcome;
    ASSERT_NO_THROW(outcome = run_risk_calculation(request_for(fixture + "/data.txt", path)));
    ASSERT_TRUE(outcome.estimates_error.has_value());
    EXPECT_EQ(outcome.estimates_error->file(), path);
    EXPECT_FALSE(outcome.estimates_error->reason().empty());
    EXPECT_EQ(outcome.population_text, population);
    EXPECT_EQ(outcome.risk_text, risk);
    EXPECT_EQ(leftover_temporaries(folder.path()), std::vector<std::string>{});
  }
}

TEST(EstimatesFileFault, ReadOnlyFolderKeepsTheExistingFile) {
  scratch_folder folder;
  const fs::path est = folder / "est.txt";
  const fs::path data = folder / "data.txt";  // a copy the other user can read
  write_bytes(est, old_estimates);
  fs::copy_file(fixture + "/data.txt", data);
  const std::string population = read_bytes(fixture + "/population.txt");
  const std::string risk = read_bytes(fixture + "/risk.txt");

  const int status = with_permission_bits(folder.path(), [&] {
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const risk_outcome outcome = run_risk_calculation(request_for(data.string(), est.string()));
    if (!outcome.estimates_error) return 1;
    if (outcome.estimates_error->file() != est.string()) return 2;
    if (outcome.estimates_error->reason() != std::strerror(EACCES)) return 3;
    if (outcome.population_text != population || outcome.risk_text != risk) return 4;
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: no error, 2: another file, 3: another reason, 4: other texts, "
                          "10x: could not become another user";
  EXPECT_EQ(read_bytes(est), old_estimates);
  EXPECT_EQ(leftover_temporaries(folder.path()), std::vector<std::string>{});
}

// The disk fills up while the file is written: the file size limit stands in for a full disk.
TEST(EstimatesFileFault, DiskFillingUpKeepsTheExistingFile) {
  scratch_folder folder;
  const fs::path est = folder / "est.txt";
  write_bytes(est, old_estimates);
  const std::string expected = read_bytes(fixture + "/estimates.txt");
  ASSERT_GT(expected.size(), 64u);

  const int status = with_file_size_limit(64, [&] {
    const risk_outcome outcome =
        run_risk_calculation(request_for(fixture + "/data.txt", est.string()));
    if (!outcome.estimates_error) return 1;
    if (outcome.estimates_error->reason() != std::strerror(EFBIG)) return 2;
    if (outcome.population_text.empty() || outcome.risk_text.empty()) return 3;
    try {
      write_file_atomically(est.string(), expected);
      return 4;
    } catch (const output_error&) {
    }
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: no error, 2: another reason, 3: no texts, 4: direct write passed";
  EXPECT_EQ(read_bytes(est), old_estimates);
  EXPECT_EQ(leftover_temporaries(folder.path()), std::vector<std::string>{});

  // With room again the same call replaces the file whole.
  const risk_outcome outcome = run_risk_calculation(request_for(fixture + "/data.txt", est.string()));
  EXPECT_FALSE(outcome.estimates_error.has_value());
  EXPECT_EQ(read_bytes(est), expected);
}

// ---- The data file changes between the choice of the phenotype and the calculation --------------

struct changed_data_case {
  const char* name;
  std::function<void(const fs::path& data)> change;
  input_fault expected;
};

// The fixture (2 loci, subjects S01 ... S15) with `kept` of its subjects and `extra_lines` added
// after them, the header saying so.
std::string with_subjects(const std::string& data, int kept, const std::string& extra_lines) {
  std::string out = data;
  const int total = kept + static_cast<int>(std::count(extra_lines.begin(), extra_lines.end(), '\n'));
  out.replace(out.find("2\t15"), 4, "2\t" + std::to_string(total));
  const std::size_t target = out.find("DOMINANT");
  const std::size_t cut = kept < 15 ? out.find(kept < 9 ? "S0" + std::to_string(kept + 1) + "\t"
                                                        : "S" + std::to_string(kept + 1) + "\t")
                                    : target;
  out.replace(cut, target - cut, extra_lines);
  return out;
}

TEST(DataFileFault, ChangedAfterSelectionIsRefusedBeforeAnythingIsWritten) {
  const std::string original = read_bytes(fixture + "/data.txt");
  const std::vector<changed_data_case> cases{
      {"deleted", [](const fs::path& p) { fs::remove(p); }, input_fault::cannot_open},
      {"replaced by a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       input_fault::cannot_open},
      {"one subject more",
       [&](const fs::path& p) { write_bytes(p, with_subjects(original, 15, "S16\t0\t0\t0\n")); },
       input_fault::counts_changed},
      {"one subject fewer", [&](const fs::path& p) { write_bytes(p, with_subjects(original, 14, "")); },
       input_fault::counts_changed},
      {"ten subjects fewer", [&](const fs::path& p) { write_bytes(p, with_subjects(original, 5, "")); },
       input_fault::counts_changed},
      {"emptied", [](const fs::path& p) { write_bytes(p, ""); }, input_fault::empty_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_folder folder;
    const fs::path data = folder / "data.txt";
    const fs::path est = folder / "est.txt";
    write_bytes(data, original);
    write_bytes(est, old_estimates);
    std::int32_t loci = 0, subjects = 0;
    read_dat(data.string(), loci, subjects);
    ASSERT_EQ(loci, 2);
    ASSERT_EQ(subjects, 15);

    c.change(data);
    risk_request request = request_for(data.string(), est.string());
    request.expected_loci = loci;
    request.expected_subjects = subjects;
    request.trace_dir = folder.path().string();
    try {
      run_risk_calculation(request);
      ADD_FAILURE() << "no error";
    } catch (const input_error& e) {
      EXPECT_EQ(static_cast<int>(e.fault()), static_cast<int>(c.expected)) << e.what();
      EXPECT_EQ(e.file(), data.string());
    }
    EXPECT_EQ(read_bytes(est), old_estimates);
    EXPECT_EQ(leftover_temporaries(folder.path()), std::vector<std::string>{});
  }
}

// ---- The control table is a folder --------------------------------------------------------------

TEST(ControlTableFault, AFolderIsRefusedAndTheTableKept) {
  scratch_folder folder;
  fs::create_directory(folder / "control.txt");
  in_file table;
  table.count = 1;
  table.phenotype_name = {"kept"};
  table.data_file = {"kept.txt"};
  table.output_file = {"kept_out.txt"};
  try {
    read_control(table, (folder / "control.txt").string());
    ADD_FAILURE() << "no error";
  } catch (const input_error& e) {
    EXPECT_EQ(e.fault(), input_fault::cannot_open);
    EXPECT_EQ(e.detail(), std::strerror(EISDIR));
  }
  EXPECT_EQ(table.count, 1);
  EXPECT_EQ(table.phenotype_name, std::vector<std::string>{"kept"});
}

// ---- The same faults through the command line ---------------------------------------------------

#ifdef VELMORA_CLI
struct cli_result {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs velmora-cli in `folder`; its output comes through a pipe, which no file size limit cuts.
cli_result run_cli(const fs::path& folder, const std::vector<std::string>& args,
                   std::optional<rlim_t> file_size_limit = std::nullopt) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (::dup2(pipe_fds[1], 1) < 0 || ::dup2(pipe_fds[1], 2) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(120);
    if (file_size_limit) {
      // The signal's default action ends the process; velmora-cli must make it a write error.
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit cap{*file_size_limit, *file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(121);
    }
    std::vector<char*> argv{const_cast<char*>(VELMORA_CLI)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VELMORA_CLI, argv.data());
    ::_exit(122);
  }
  ::close(pipe_fds[1]);
  cli_result result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  return result;
}

struct cli_case {
  const char* name;
  std::function<std::vector<std::string>(const fs::path& folder)> args;
  std::optional<rlim_t> file_size_limit;
  std::vector<std::string> output_has;
};

TEST(CommandLineFault, EachFaultExitsWithStatus3AndSaysWhat) {
  const std::string data = fixture + "/data.txt";
  // Less than the estimates file needs (199 bytes).
  const rlim_t small_disk = 100;
  const std::vector<cli_case> cases{
      {"estimates folder missing",
       [&](const fs::path&) {
         return std::vector<std::string>{"run", "--data", data, "--genotype", "0,0", "--estimates",
                                         "no/such/est.txt", "--population-out", "pop.txt",
                                         "--risk-out", "risk.txt"};
       },
       std::nullopt,
       {"cannot write no/such/est.txt", std::strerror(ENOENT)}},
      {"estimates folder is a regular file",
       [&](const fs::path& f) {
         write_bytes(f / "plain.txt", "x");
         return std::vector<std::string>{"run", "--data", data, "--genotype", "0,0", "--estimates",
                                         "plain.txt/est.txt", "--risk-out", "risk.txt"};
       },
       std::nullopt,
       {"cannot write plain.txt/est.txt", std::strerror(ENOTDIR)}},
      {"disk fills up",
       [&](const fs::path&) {
         return std::vector<std::string>{"run", "--data", data, "--genotype", "0,0", "--estimates",
                                         "est.txt"};
       },
       small_disk,
       {"cannot write est.txt", std::strerror(EFBIG)}},
      {"control table is a folder",
       [&](const fs::path& f) {
         fs::create_directory(f / "control.txt");
         return std::vector<std::string>{"run", "--control", "control.txt", "--phenotype", "x",
                                         "--genotype", "0,0"};
       },
       std::nullopt,
       {"control.txt", "cannot open"}},
      {"data file is a folder",
       [&](const fs::path& f) {
         fs::create_directory(f / "data.txt");
         return std::vector<std::string>{"run", "--data", "data.txt", "--genotype", "0,0"};
       },
       std::nullopt,
       {"data.txt", "cannot open"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_folder folder;
    write_bytes(folder / "est.txt", old_estimates);
    const cli_result result = run_cli(folder.path(), c.args(folder.path()), c.file_size_limit);
    EXPECT_EQ(result.status, 3) << result.output;
    for (const auto& piece : c.output_has)
      EXPECT_NE(result.output.find(piece), std::string::npos) << piece << "\n" << result.output;
    EXPECT_EQ(read_bytes(folder / "est.txt"), old_estimates);
    EXPECT_EQ(leftover_temporaries(folder.path()), std::vector<std::string>{});
  }
}
#endif

}  // namespace
