// Every input kept under tests/data/regressions/<target>/ (inputs that once crashed, hung or broke
// a property in a fuzz target) replayed through the same entry point as the fuzzer's (fuzz/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "entry_points.h"

namespace fs = std::filesystem;

namespace {

using entry_point = int (*)(const std::uint8_t*, std::size_t);

// Pairs a regression folder name, which is also the test's name suffix, with the fuzz entry point
// that gets each kept file's bytes.
struct target {
  const char* name;
  entry_point run;
};

// Lets gtest print a parameter by its name instead of dumping the struct's bytes in failure
// messages.
void PrintTo(const target& t, std::ostream* os) { *os << t.name; }

// One test instance per entry; each name must match its folder under regressions, or that instance
// finds no inputs and is skipped.
const target targets[] = {{"read_control", fuzz_read_control},
                          {"read_dat", fuzz_read_dat},
                          {"set_dat", fuzz_set_dat},
                          {"calculation", fuzz_calculation},
                          {"phenotype_table", fuzz_phenotype_table},
                          {"plink_fileset", fuzz_plink_fileset},
                          {"vcf_import", fuzz_vcf_import}};

// A missing folder gives an empty list. Directory iteration order is unspecified, so the sort
// keeps the replay order the same on every file system.
std::vector<fs::path> kept_inputs(const char* target_name) {
  const fs::path folder = fs::path(VELMORA_TEST_DATA) / "regressions" / target_name;
  std::vector<fs::path> files;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzRegression : public testing::TestWithParam<target> {};

TEST_P(FuzzRegression, EveryKeptInputGivesAResultOrATypedError) {
  const std::vector<fs::path> files = kept_inputs(GetParam().name);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only an escaping exception fails the test; the entry point's return value is not checked.
    EXPECT_NO_THROW(GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // Skipping after the loop reports a target without kept inputs as skipped instead of as an empty
  // pass.
  if (files.empty()) GTEST_SKIP() << "no kept inputs for " << GetParam().name;
}

// The generator makes names such as FuzzRegression/Targets/read_control from the target names,
// which must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, testing::ValuesIn(targets),
                         [](const testing::TestParamInfo<target>& info) { return std::string(info.param.name); });

}  // namespace
