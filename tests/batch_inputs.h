#pragma once
// Inputs shared by the tests of the batch's pieces: the data files of the examples and the test
// data, loaded as `batch` loads them, and sample sheets written out of codes.
#include <cstdint>
#include <string>
#include <vector>

#include "base/c_format.h"
#include "input/genotype_choices.h"
#include "risk/risk_calculation.h"

namespace batch_inputs {

inline const std::string nat2 = std::string(VELMORA_EXAMPLES) + "/nat2_adr.txt";
inline const std::string saa = std::string(VELMORA_EXAMPLES) + "/saa_amyloid.txt";
inline const std::string homozygous = std::string(VELMORA_TEST_DATA) + "/risk_homozygous";

struct data_file {
  std::vector<std::string> names;
  std::vector<velmora::data_file_locus> loci;
  velmora::risk_request base;
};

inline data_file load(const std::string& path) {
  data_file d;
  d.base.data_file = path;
  velmora::read_dat(path, d.base.expected_loci, d.base.expected_subjects);
  d.names = velmora::read_locus_names(path);
  d.loci = velmora::read_loci(path);
  return d;
}

inline const std::string nat2_header =
    "sample_id\trs1801279\trs1041983\trs1801280\trs1799929\trs1799930\trs1208\trs1799931\n";

inline std::string nat2_row(const std::string& id, const std::vector<int>& codes) {
  std::string line = id;
  for (const int c : codes) line += velmora::c_format("\t%d", c);
  return line + "\n";
}

inline std::vector<std::uint8_t> bytes_of(const std::vector<int>& codes) {
  return std::vector<std::uint8_t>(codes.begin(), codes.end());
}

}  // namespace batch_inputs
