// Permutation files: the part of a scan's phenotype permutations that one shard ran, and the
// merge of all parts into the permutation p-values of one whole run.
//
// A permutation file is UTF-8 with LF line ends: lines "#key<TAB>value" (scan_permutations 1,
// data_sha256, permutations, seed, range FIRST:LAST, failures), then a line per row of the scan
// in its order ("row", rank, pattern, model word, -log10 p with 17 digits, permutations that
// reached it), then a line per permutation run ("max", its number, the largest -log10 p).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_error.h"
#include "records/genotype_records.h"
#include "scan/haplotype_scan.h"

class permutation_file_error : public command_error {
 public:
  // `line` 0: the whole file; `file` empty: the set of files.
  permutation_file_error(const std::string& file, int line, const std::string& detail);
  std::string describe() const override { return what(); }
};

struct permutation_part {
  std::string file;
  std::string data_digest;
  int permutations = 0;
  std::uint64_t seed = 0;
  int first = 0, last = 0;
  int failures = 0;
  std::vector<std::string> rows;  // each row's rank, pattern, model and -log10 p, TAB-separated
  std::vector<int> reached;       // per row
  std::vector<double> maxima;     // of permutations first..last
};

// "FIRST:LAST" with 1 <= FIRST <= LAST.
bool parse_permutation_range(std::string_view text, int& first, int& last);

// The file of a scan that ran permutations first..last of `scan.permutations`.
std::string permutation_file(const velmora::scan_result& scan, const velmora::genotype_data& subjects,
                             const std::string& data_digest, std::uint64_t seed, int first, int last);

// Reads a permutation file; `file` names it in errors. Throws permutation_file_error.
permutation_part read_permutation_file(std::string_view bytes, const std::string& file);

// Puts the parts' counts and maxima into `scan`, just computed from the same data and settings
// without permutations, and sets its permutation p-values. Refuses (permutation_file_error) a part
// of other data, permutations, seed or rows, a permutation given twice and one missing.
void merge_permutation_parts(const std::vector<permutation_part>& parts, const std::string& data_digest,
                             int permutations, std::uint64_t seed, const velmora::genotype_data& subjects,
                             velmora::scan_result& scan);
