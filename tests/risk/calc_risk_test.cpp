// One whole risk calculation, from the data file to the two texts and the estimates file. The
// expected files under tests/data/risk_*/ were worked out by hand: every population is chosen so
// that the EM has a closed-form answer (homozygous subjects or one heterozygous locus give one
// diplotype per subject, so frequencies are counts and penetrances are affected shares of each
// class), and the bounds are the roots of a log10 p + b log10 (1 - p) = max - chi2 / (2 ln 10)
// located by the halving-then-bisection search to 1e-05.
#include "risk/calc_risk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/c_format.h"
#include "records/faults.h"
#include "input/genotype_choices.h"
#include "input/genotype_file.h"
#include "risk/risk_calculation.h"
#include "sjis_text.h"

using namespace velmora;

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and writes in binary, so the bytes land unchanged; used for data files and for
// planting an old estimates file.
void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// VELMORA_TEST_DATA is the fixture root. Each case folder holds data.txt and the expected
// population.txt, risk.txt and estimates.txt.
fs::path fixture(const std::string& name) { return fs::path(VELMORA_TEST_DATA) / name; }

// Each test gets a folder named by process id and test name, so runs in parallel processes do not
// share files. Some tests count its entries, so it must hold only what the test writes.
class RiskRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velmora_calc_risk_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier, interrupted run left under the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Compares the whole byte strings and, on a mismatch, prints the label and first_difference's
// position. Each argument is evaluated twice, once for the comparison and once for the message.
#define EXPECT_SAME_BYTES(expected, actual, what) \
  EXPECT_TRUE((expected) == (actual)) << (what) << " differs at " << first_difference(expected, actual)

// name is a fixture folder; keyin holds the keyed-in codes, one per locus of that file.
struct fixture_case {
  const char* name;
  std::vector<std::uint8_t> keyin;
};

// Each fixture's texts and estimates file must equal the hand-worked files byte for byte. The
// estimates file is written into the scratch folder and read back.
TEST_F(RiskRun, HandCheckedPopulationsByteForByte) {
  const std::vector<fixture_case> cases = {
      {"risk_homozygous", {0, 0}},
      {"risk_half_interval", {2, 2}},
      {"risk_equal_diplotypes", {1, 1}},
      {"risk_genotype_model", {1, 0}},
  };
  for (const fixture_case& c : cases) {
    SCOPED_TRACE(c.name);
    risk_request request;
    request.data_file = fixture(c.name) / "data.txt";
    request.genotype = c.keyin;
    request.estimates_file = dir_ / (std::string(c.name) + ".txt");
    const risk_outcome outcome = run_risk_calculation(request);
    // Writing the estimates file must succeed here; a failure would be reported in
    // estimates_error, not thrown.
    EXPECT_FALSE(outcome.estimates_error.has_value());
    EXPECT_SAME_BYTES(read_bytes(fixture(c.name) / "population.txt"), outcome.population_text,
                      "population text");
    EXPECT_SAME_BYTES(read_bytes(fixture(c.name) / "risk.txt"), outcome.risk_text, "risk text");
    EXPECT_SAME_BYTES(read_bytes(fixture(c.name) / "estimates.txt"),
                      read_bytes(request.estimates_file), "estimates file");
  }
}

// The run reads its data file once: given the file's image, it never goes back to the file.
TEST_F(RiskRun, AFileReadOnceIsNotOpenedAgain) {
  // The data is copied, loaded into an image, and then deleted. A run that tried to open data_file
  // again could not, so a correct result proves the image alone was used.
  const fs::path data = dir_ / "data.txt";
  fs::copy_file(fixture("risk_genotype_model") / "data.txt", data);
  risk_request request;
  request.data_image = std::make_shared<const text_file_image>(data.string());
  fs::remove(data);
  request.data_file = data.string();
  request.genotype = {1, 0};
  request.trace_dir = dir_.string();
  const risk_outcome outcome = run_risk_calculation(request);
  EXPECT_SAME_BYTES(read_bytes(fixture("risk_genotype_model") / "population.txt"),
                    outcome.population_text, "population text");
  EXPECT_SAME_BYTES(read_bytes(fixture("risk_genotype_model") / "risk.txt"), outcome.risk_text,
                    "risk text");
  // The set_dat trace must still start with the file's path, given by data_file, although that
  // file no longer exists.
  EXPECT_EQ(read_bytes(dir_ / set_dat_trace_name).rfind("file=" + data.string() + "\r\n", 0), 0u);
}

// Three loci, 200 subjects with many heterozygous genotypes: an EM run of several steps.
std::string three_locus_file() {
  // The codes come from s mod 3, (s / 3) mod 3 and (s / 7) mod 3, so codes 0 to 2 mix across the
  // three loci and the EM needs several steps.
  std::string data = "three loci\n3\t200\nL1\tA\tG\nL2\tC\tT\nL3\tA\tT\n";
  for (int s = 1; s <= 200; ++s)
    data += c_format("S%d\t%d\t%d\t%d\t%d\n", s, s % 2, s % 3, (s / 3) % 3, (s / 7) % 3);
  return data + "DOMINANT\t1*0\n";
}

// The file lists 200 subjects; the keyed-in genotype counts as one more, so 201 is expected.
TEST_F(RiskRun, HeaderLinesCountTheKeyedInSubject) {
  write_bytes(dir_ / "data.txt", three_locus_file());
  risk_request request;
  request.data_file = dir_ / "data.txt";
  request.genotype = {0, 1, 2};
  const risk_outcome outcome = run_risk_calculation(request);
  // Searching for the line feed from byte 30 passes the first line's and stops at the second's, so
  // exactly the two count lines are compared.
  EXPECT_EQ(outcome.population_text.substr(0, outcome.population_text.find('\n', 30) + 1),
            sjis("座位数　　　　　　 = 3\r\n個体数　　　　　　 = 201\r\n"));
}

// The progress function hears every EM step, then every trial of the interval search, in order,
// and changes nothing of the results; a stop requested at a step ends the run there, before the
// next step, with run_cancelled, and the estimates file keeps its bytes.
TEST_F(RiskRun, ProgressIsReportedAndAStopEndsTheRunAtOnce) {
  write_bytes(dir_ / "data.txt", three_locus_file());
  risk_request request;
  request.data_file = dir_ / "data.txt";
  request.genotype = {0, 1, 2};
  request.estimates_file = dir_ / "estimates.txt";
  // An unwatched run gives the reference texts and estimates file.
  const risk_outcome plain = run_risk_calculation(request);
  const std::string estimates = read_bytes(request.estimates_file);

  std::vector<std::pair<run_stage, int>> heard;
  request.progress = [&heard](run_stage stage, int step) { heard.emplace_back(stage, step); };
  const risk_outcome watched = run_risk_calculation(request);
  EXPECT_EQ(watched.population_text, plain.population_text);
  EXPECT_EQ(watched.risk_text, plain.risk_text);
  EXPECT_EQ(read_bytes(request.estimates_file), estimates);
  // The finished record keeps no progress function.
  EXPECT_FALSE(watched.record.progress);
  std::size_t em_steps = 0;
  while (em_steps < heard.size() && heard[em_steps].first == run_stage::em_steps) ++em_steps;
  ASSERT_GE(em_steps, 2u);
  ASSERT_GT(heard.size(), em_steps);
  // Steps are numbered from 1 within each stage. For example, with 5 EM steps, report 6 is
  // interval trial 1.
  for (std::size_t i = 0; i < heard.size(); ++i) {
    const bool em = i < em_steps;
    EXPECT_EQ(heard[i].first, em ? run_stage::em_steps : run_stage::intervals) << i;
    EXPECT_EQ(heard[i].second, static_cast<int>(em ? i + 1 : i - em_steps + 1)) << i;
  }

  // One stop inside the EM and one inside the interval search.
  for (const auto& [stop_stage, stop_step] :
       {std::pair{run_stage::em_steps, 2}, std::pair{run_stage::intervals, 5}}) {
    // A planted old file shows that a cancelled run never replaces it.
    write_bytes(request.estimates_file, "previous run\r\n");
    stop_request stop;
    request.stop = &stop;
    heard.clear();
    request.progress = [&, stop_stage, stop_step](run_stage stage, int step) {
      heard.emplace_back(stage, step);
      if (stage == stop_stage && step == stop_step) stop.request();
    };
    EXPECT_THROW(run_risk_calculation(request), run_cancelled);
    // The stop must take effect before any further step is reported.
    EXPECT_EQ(heard.back(), std::pair(stop_stage, stop_step)) << "steps taken after the stop";
    EXPECT_EQ(read_bytes(request.estimates_file), "previous run\r\n");
    // Only data.txt and the old estimates file remain; no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  }
}

// A homozygous population of `total` subjects (keyed-in included) with one subject homozygous for
// the rare haplotype GT: its frequency is exactly 1 / total.
std::string rare_haplotype_file(int total) {
  // The file lists total - 1 subjects because the keyed-in subject makes up the total.
  std::string data = c_format("rare haplotype\n2\t%d\nL1\tA\tG\nL2\tC\tT\n", total - 1);
  // R1 is the one subject coded 2 at both loci; its two haplotypes give frequency 2 / (2 × total)
  // = 1 / total.
  data += "R1\t1\t2\t2\n";
  // Odd s gives code 0 at the second locus and even s gives 2, so with R1 there are exactly three
  // haplotypes.
  for (int s = 2; s < total; ++s) data += c_format("S%d\t%d\t0\t%d\n", s, s % 5 == 0, s % 2 ? 0 : 2);
  return data + "DOMINANT\t11\n";
}

TEST_F(RiskRun, FrequencyExactlyAtTheCutIsReported) {
  struct row {
    int total;
    int reported;
    const char* rare_line;  // its line in the estimates file, listed in both cases
  };
  // 1/20000 = 0.00005 lies exactly at the cut: it is reported and prints as 0.0001. 1/20001 ≈
  // 0.0000499975 lies below it: it is left out of the report and prints as 0.0000, while still
  // listed in the estimates file.
  for (const row& r : {row{20000, 3, "11\t0.0001\r\n"}, row{20001, 2, "11\t0.0000\r\n"}}) {
    SCOPED_TRACE(r.total);
    write_bytes(dir_ / "data.txt", rare_haplotype_file(r.total));
    risk_request request;
    request.data_file = dir_ / "data.txt";
    request.genotype = {0, 0};
    request.estimates_file = dir_ / "estimates.txt";
    const risk_outcome outcome = run_risk_calculation(request);
    const estimate_set& t = outcome.record;
    ASSERT_EQ(t.number_of_haplotypes, 3);
    // order[2] is the third haplotype in the record's order, the rare one; its frequency must
    // equal 1 / total exactly.
    EXPECT_EQ(t.frequency[t.order[2]], 1.0 / r.total);
    EXPECT_EQ(outcome.report.reported, static_cast<std::size_t>(r.reported));
    const std::string file = read_bytes(request.estimates_file);
    EXPECT_NE(file.find(c_format("\r\n2 %d\r\n", r.reported)), std::string::npos);
    EXPECT_NE(file.find(r.rare_line), std::string::npos);
    // The population text lists GT only when the rare haplotype is reported.
    EXPECT_EQ(outcome.population_text.find("  GT\r\n") != std::string::npos, r.reported == 3);
  }
}

// The population read the way the window does it: counts from read_dat, then set_dat.
void load(const fs::path& data_file, std::span<const std::uint8_t> keyin, genotype_data& g,
          estimate_set& t) {
  std::int32_t loci = 0, subjects = 0;
  read_dat(data_file, loci, subjects);
  // One slot more than the file's subjects, for the keyed-in genotype; it must be set before
  // set_dat reads the file.
  g.allocate(loci, subjects + 1);
  g.set_keyin_genotype(keyin);
  set_dat(data_file, g, t);
}

TEST_F(RiskRun, SecondRunOnTheSameTextsKeepsNothingOfTheFirst) {
  // Both strings are reused across the two runs and start with text of their own. If they end
  // equal to the homozygous fixtures, nothing from the first run or the starting text survived.
  std::string result = "left over", result2 = "left over";
  const std::vector<fixture_case> runs = {{"risk_equal_diplotypes", {1, 1}},
                                          {"risk_homozygous", {0, 0}}};
  for (const fixture_case& c : runs) {
    genotype_data g;
    estimate_set t;
    load(fixture(c.name) / "data.txt", c.keyin, g, t);
    EXPECT_EQ(calc_risk(g, t, "", result, result2), 0);
    // The record points at the text calc_risk wrote last.
    EXPECT_EQ(t.result, &result2);
    // The subject's part alone, from the finished record, gives the same text and sums.
    std::string subject = "left over";
    const double risk = t.subject_risk;
    // Recomputing only the subject's part writes a new string equal to result2. It leaves
    // subject_risk as it was and repoints the record at this string.
    EXPECT_EQ(calc_risk_for_subject(t, g, subject), 0);
    EXPECT_EQ(subject, result2);
    EXPECT_EQ(t.subject_risk, risk);
    EXPECT_EQ(t.result, &subject);
  }
  EXPECT_SAME_BYTES(read_bytes(fixture("risk_homozygous") / "population.txt"), result, "population");
  EXPECT_SAME_BYTES(read_bytes(fixture("risk_homozygous") / "risk.txt"), result2, "risk");
}

TEST_F(RiskRun, UnknownModeStopsBeforeEstimating) {
  std::string data = read_bytes(fixture("risk_half_interval") / "data.txt");
  // Only the case changes, yet the mode is not recognised and the file loads as
  // mode_no_association.
  data.replace(data.find("RECESSIVE"), 9, "recessive");
  write_bytes(dir_ / "data.txt", data);

  genotype_data g;
  estimate_set t;
  load(dir_ / "data.txt", std::vector<std::uint8_t>{2, 2}, g, t);
  ASSERT_EQ(t.mode, mode_no_association);
  std::string result = "kept", result2 = "kept too";
  try {
    calc_risk(g, t, dir_ / "estimates.txt", result, result2);
    FAIL() << "mode 0 was estimated";
  } catch (const estimation_error& e) {
    EXPECT_EQ(e.fault(), estimation_fault::unknown_mode);
  }
  // A refused mode leaves both texts, the record's haplotypes and the estimates file untouched.
  EXPECT_EQ(result, "kept");
  EXPECT_EQ(result2, "kept too");
  EXPECT_EQ(t.number_of_haplotypes, 0);
  EXPECT_FALSE(fs::exists(dir_ / "estimates.txt"));
}

TEST_F(RiskRun, UnwritableEstimatesFileKeepsTextsAndOldFile) {
  risk_request request;
  request.data_file = fixture("risk_homozygous") / "data.txt";
  request.genotype = {0, 0};
  const std::string population = read_bytes(fixture("risk_homozygous") / "population.txt");
  const std::string risk = read_bytes(fixture("risk_homozygous") / "risk.txt");

  // A folder that does not exist.
  request.estimates_file = dir_ / "no such folder" / "estimates.txt";
  // A missing folder is reported for the estimates file alone; both texts are still produced.
  risk_outcome outcome = run_risk_calculation(request);
  ASSERT_TRUE(outcome.estimates_error.has_value());
  EXPECT_EQ(outcome.estimates_error->file(), request.estimates_file);
  EXPECT_SAME_BYTES(population, outcome.population_text, "population text");
  EXPECT_SAME_BYTES(risk, outcome.risk_text, "risk text");

  // A write that fails half-way (the file size limit, which binds even the superuser): the
  // existing file keeps its bytes and no temporary is left beside it.
  request.estimates_file = dir_ / "estimates.txt";
  write_bytes(request.estimates_file, "previous run\r\n");
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // A 64-byte file size limit makes the estimates write fail part way. SIGXFSZ is ignored so the
  // write returns an error instead of ending the process.
  const rlimit small{64, old_limit.rlim_max};
  auto* old_handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  outcome = run_risk_calculation(request);
  // The limit and handler are restored before any assertion, so the test's own output and later
  // files are not cut short.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(outcome.estimates_error.has_value());
  EXPECT_EQ(read_bytes(request.estimates_file), "previous run\r\n");
  // Only the old estimates file remains in the folder: nothing was written beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_SAME_BYTES(population, outcome.population_text, "population text");
  EXPECT_SAME_BYTES(risk, outcome.risk_text, "risk text");
}

TEST_F(RiskRun, KeyedInCodesAreCheckedAgainstTheLoci) {
  struct bad_genotype {
    std::vector<std::uint8_t> codes;
    estimation_fault fault;
  };
  // The fixture has two loci, so one or three codes is a count fault, and 4 and 9 are codes out of
  // range.
  const std::vector<bad_genotype> bad = {{{0}, estimation_fault::code_count},
                                         {{0, 0, 0}, estimation_fault::code_count},
                                         {{0, 4}, estimation_fault::code_out_of_range},
                                         {{9, 1}, estimation_fault::code_out_of_range}};
  for (const auto& [codes, fault] : bad) {
    risk_request request;
    request.data_file = fixture("risk_homozygous") / "data.txt";
    request.genotype = codes;
    request.estimates_file = dir_ / "estimates.txt";
    try {
      run_risk_calculation(request);
      ADD_FAILURE() << "accepted " << codes.size() << " codes";
    } catch (const estimation_error& e) {
      EXPECT_EQ(e.fault(), fault) << codes.size() << " codes";
      // Subject 0 names the keyed-in genotype.
      EXPECT_EQ(e.subject(), 0);
    }
  }
  // A refused genotype never reaches the estimates file.
  EXPECT_FALSE(fs::exists(dir_ / "estimates.txt"));
}

TEST_F(RiskRun, SubjectCountBeyondTheFileIsRefusedBeforeSizing) {
  const std::vector<std::string> headers = {"2\t2000000000", "2\t16", "2\t-1"};
  for (const std::string& header : headers) {
    SCOPED_TRACE(header);
    std::string data = read_bytes(fixture("risk_half_interval") / "data.txt");
    // Replaces the fixture's header "2\t6" with a count past the subjects the file holds, or a
    // negative one.
    data.replace(data.find("2\t6"), 3, header);
    write_bytes(dir_ / "data.txt", data);
    risk_request request;
    request.data_file = dir_ / "data.txt";
    request.genotype = {0, 0};
    EXPECT_THROW(run_risk_calculation(request), input_error);
    // The same with the counts given by the caller.
    request.expected_loci = 2;
    // The count after "2\t"; caller-supplied counts must pass the same check as counts read from
    // the file.
    request.expected_subjects = std::stoi(header.substr(2));
    EXPECT_THROW(run_risk_calculation(request), input_error);
  }
  // A file gone since its counts were read is reported as such.
  risk_request request;
  request.data_file = dir_ / "gone.txt";
  request.genotype = {0, 0};
  request.expected_loci = 2;
  request.expected_subjects = 6;
  try {
    run_risk_calculation(request);
    ADD_FAILURE() << "a missing file was read";
  } catch (const input_error& e) {
    // With the counts given, the file is opened only at the read, so its absence shows there as
    // cannot_open.
    EXPECT_EQ(e.fault(), input_fault::cannot_open);
  }
}

TEST_F(RiskRun, TraceFilesOnlyWhenAsked) {
  risk_request request;
  request.data_file = fixture("risk_half_interval") / "data.txt";
  request.genotype = {2, 2};
  request.trace_dir = dir_.string();
  run_risk_calculation(request);
  for (const char* name : {read_dat_trace_name, set_dat_trace_name}) {
    const std::string trace = read_bytes(dir_ / name);
    // Each trace starts with "file=", ends its lines with "\r\n", and never has a doubled carriage
    // return.
    EXPECT_EQ(trace.rfind("file=", 0), 0u) << name;
    EXPECT_NE(trace.find("\r\n"), std::string::npos) << name;
    EXPECT_EQ(trace.find("\r\r"), std::string::npos) << name;
  }
  // A failing read still leaves its trace.
  fs::remove(dir_ / set_dat_trace_name);
  request.data_file = dir_ / "missing.txt";
  EXPECT_THROW(run_risk_calculation(request), input_error);
  EXPECT_TRUE(fs::exists(dir_ / read_dat_trace_name));
  EXPECT_FALSE(fs::exists(dir_ / set_dat_trace_name));
}

TEST_F(RiskRun, AnUnwritableTraceFolderDoesNotStopTheCalculation) {
  // A plain file where the trace folder should be, so no trace file can be created inside it.
  std::ofstream(dir_ / "plain-file") << "not a folder";
  risk_request request;
  request.data_file = fixture("risk_half_interval") / "data.txt";
  request.genotype = {2, 2};
  request.trace_dir = (dir_ / "plain-file").string();
  const risk_outcome outcome = run_risk_calculation(request);
  // The failure is reported in trace_error and names the read_dat trace, the first one attempted;
  // the texts are still produced.
  ASSERT_TRUE(outcome.trace_error.has_value());
  EXPECT_NE(outcome.trace_error->file().find(read_dat_trace_name), std::string::npos);
  EXPECT_FALSE(outcome.population_text.empty());
  EXPECT_FALSE(outcome.risk_text.empty());
}

}  // namespace
