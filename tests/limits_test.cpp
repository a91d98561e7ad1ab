// The largest inputs: 16 loci where the keyed-in genotype and every subject have many unknown
// codes. Listing their diplotypes would need more memory than the limit allows, so the run refuses
// before anything large is allocated, naming the genotypes with the most diplotypes. (Time and
// memory of the refusal are measured by scripts/limits_bound.sh, not here.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/faults.h"
#include "engine/genotype_packs.h"
#include "risk/risk_calculation.h"

using namespace velmora;

namespace fs = std::filesystem;

namespace {

constexpr int loci = 16;

// `subjects` subjects whose first `unknown` loci are unknown (code 3); the other loci differ from
// subject to subject so that every subject is its own pack.
std::string data_file(int subjects, int unknown) {
  std::string out = "many unknown codes\n16\t" + std::to_string(subjects) + "\n";
  for (int j = 1; j <= loci; ++j) out += "rs" + std::to_string(j) + "\tA\tG\n";
  for (int s = 1; s <= subjects; ++s) {
    out += "S" + std::to_string(s) + "\t" + std::to_string(s % 2);
    for (int j = 0; j < loci; ++j)
      out += "\t" + std::to_string(j < unknown ? 3 : ((s >> (j - unknown)) & 1) * 2);
    out += "\n";
  }
  return out + "DOMINANT\t1\n";
}

struct limit_case {
  const char* name;
  int subjects;
  int subject_unknown;
  int keyin_unknown;
  int refused_subject;  // 0: the keyed-in genotype
  int refused_unknown;
};

TEST(Limits, ManyUnknownCodesOnSixteenLociAreRefusedNamingTheMostAmbiguous) {
  // A limit of 1 GiB, whatever the machine: some 20 million diplotypes. A genotype with u unknown
  // and no heterozygous loci has (4^u + 2^u) / 2 of them: 8,390,656 for u = 12, and 16 unknown
  // loci pass what 32-bit positions reach under any limit. Of genotypes alike the keyed-in one
  // (or the earliest subject) is named.
  constexpr std::int64_t memory_limit = std::int64_t{1} << 30;
  const std::vector<limit_case> cases{
      {"all unknown", 200, 16, 16, 0, 16},
      {"keyed-in 13 unknown", 200, 12, 13, 0, 13},
      {"12 unknown everywhere", 200, 12, 12, 0, 12},
      {"subjects 14 unknown, keyed-in known", 50, 14, 0, 1, 14},
  };
  const fs::path file = fs::temp_directory_path() / ("velmora-limits-" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << data_file(c.subjects, c.subject_unknown);
    risk_request request;
    request.data_file = file.string();
    request.genotype.assign(loci, 0);
    request.memory_limit = memory_limit;
    for (int j = 0; j < c.keyin_unknown; ++j) request.genotype[j] = 3;
    try {
      run_risk_calculation(request);
      ADD_FAILURE() << "no refusal";
    } catch (const estimation_error& e) {
      EXPECT_EQ(e.fault(), estimation_fault::too_many_diplotypes) << e.what();
      EXPECT_EQ(e.subject(), c.refused_subject) << e.what();
      EXPECT_EQ(e.unknown_loci(), c.refused_unknown);
      EXPECT_EQ(e.heterozygous_loci(), 0);
      ASSERT_NE(e.excess(), nullptr);
      EXPECT_EQ(e.excess()->limit, diplotype_limit(memory_limit, e.excess()->bytes_per_diplotype));
      EXPECT_GT(e.excess()->diplotypes, e.excess()->limit);
      // Every case has the keyed-in pack and at least one pack of each phenotype.
      EXPECT_GE(e.excess()->most_ambiguous.size(), 3u);
      EXPECT_LE(e.excess()->most_ambiguous.size(), refusal_subjects);
    }
  }
  fs::remove(file);
}

}  // namespace
