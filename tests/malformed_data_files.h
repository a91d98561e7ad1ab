// Malformed genotype data files, each with the one fault a reader must report and where. Shared by
// the tests of set_dat and read_dat; read_dat reads only the head and the locus lines, so cases
// past those are no fault for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/faults.h"

// One malformed file and what a reader must say of it: the fault, the 1-based line it names (0 for
// the empty file), and the expected detail text. read_dat_reaches is false for faults in the
// subject or target lines, which lie past the head and locus lines that read_dat stops after, so a
// read_dat test expects no fault there.
struct malformed_case {
  const char* name;
  std::string bytes;
  velmora::input_fault fault;
  int line;
  std::string detail;  // "" = not checked
  bool read_dat_reaches = true;
};

// 3 loci (the third with one allele), 3 subjects; line numbers in the comments.
inline const std::vector<std::string> good_lines = {
    "# comment",          // 1
    "description",        // 2
    "3\t3",               // 3
    "L1\tA\tG",           // 4
    "L2\tC\tT",           // 5
    "L3\tG",              // 6
    "S1\t1\t0\t1\t0",     // 7
    "S2\t0\t2\t1\t0",     // 8
    "S3\t0\t3\t3\t0",     // 9
    "DOMINANT\t1*0",      // 10
};

// The good file's first `count` lines, with line `replace_at` (1-based) replaced by `replacement`.
inline std::string data_lines(std::size_t count, std::size_t replace_at = 0,
                              const std::string& replacement = {}) {
  // Lines past the end of good_lines are dropped, so a count above 10 gives the whole file.
  // replace_at 0 never matches i + 1, so it means no replacement. Each line, the replacement too,
  // gets its own "\n": an empty replacement leaves an empty line, and data_lines(all, 3, "17\t3")
  // is the full file with only its header changed.
  std::string bytes;
  for (std::size_t i = 0; i < count && i < good_lines.size(); ++i)
    bytes += (i + 1 == replace_at ? replacement : good_lines[i]) + "\n";
  return bytes;
}

// Bytes of no text file: an executable's head, NUL bytes in the first line.
inline std::string binary_bytes() {
  // The length argument keeps the embedded NUL bytes; built from the literal alone, the string
  // would end at the first NUL.
  std::string bytes("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16);
  // A fixed seed and unsigned 32-bit wraparound make the 4000 following bytes the same on every
  // run; each byte is the top 8 bits of the state.
  std::uint32_t x = 12345;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(x >> 24));
  }
  return bytes;
}

// Built on each call because several cases come from data_lines and binary_bytes.
inline std::vector<malformed_case> malformed_cases() {
  using velmora::input_fault;
  // The full length of the good file (10 lines), so that a replaced line leaves all the others in
  // place.
  const std::size_t all = good_lines.size();
  return {
      {"empty file", "", input_fault::empty_file, 0, ""},
      {"only comment lines", "# a\n# b\n", input_fault::ends_early, 3, "the description line"},
      {"ends after the description", data_lines(2), input_fault::ends_early, 3, "the header line"},
      {"ends after the header", data_lines(3), input_fault::ends_early, 4, "locus line 1 of 3"},
      {"ends after a locus line", data_lines(4), input_fault::ends_early, 5, "locus line 2 of 3"},
      {"ends in a comment after the loci", data_lines(6) + "# more\n", input_fault::ends_early, 8,
       "subject line 1 of 3", false},
      {"ends in the middle of the subjects", data_lines(8), input_fault::ends_early, 9,
       "subject line 3 of 3", false},
      {"last subject without line feed", data_lines(8) + "S3\t0\t3\t3\t0", input_fault::ends_early, 10,
       "the target line", false},
      {"no target line", data_lines(9), input_fault::ends_early, 10, "the target line", false},
      {"17 loci", data_lines(all, 3, "17\t3"), input_fault::too_many_loci, 3, "17"},
      {"one locus", data_lines(all, 3, "1\t3"), input_fault::too_few_loci, 3, "1"},
      {"locus count 0", data_lines(all, 3, "0\t3"), input_fault::too_few_loci, 3, "0"},
      {"locus count not a number", data_lines(all, 3, "three\t3"), input_fault::too_few_loci, 3, "0"},
      {"negative subject count", data_lines(all, 3, "3\t-1"), input_fault::bad_subject_count, 3, "-1"},
      {"no subject count", data_lines(all, 3, "3"), input_fault::bad_subject_count, 3, "missing"},
      {"subject count beyond the file", data_lines(all, 3, "3\t2000000000"),
       input_fault::bad_subject_count, 3, "2000000000 (the file has room for at most 16)"},
      {"subject count beyond 32 bits", data_lines(all, 3, "3\t99999999999"),
       input_fault::bad_subject_count, 3, "2147483647"},
      {"locus line without allele", data_lines(all, 5, "L2"), input_fault::locus_fields, 5, "locus 2"},
      {"locus line with empty first allele", data_lines(all, 5, "L2\t\tT"), input_fault::locus_fields, 5,
       "locus 2"},
      {"empty line for a locus line", data_lines(all, 4, ""), input_fault::locus_fields, 4, "locus 1"},
      {"code 7", data_lines(all, 8, "S2\t0\t7\t1\t0"), input_fault::code_out_of_range, 8,
       "locus 1: code 7", false},
      {"code -1", data_lines(all, 8, "S2\t0\t2\t-1\t0"), input_fault::code_out_of_range, 8,
       "locus 2: code -1", false},
      {"short subject line", data_lines(all, 8, "S2\t0\t2\t1"), input_fault::subject_fields, 8,
       "4 of 5 fields", false},
      {"empty line for a subject line", data_lines(all, 7, ""), input_fault::subject_fields, 7,
       "1 of 5 fields", false},
      {"target without pattern", data_lines(all, 10, "DOMINANT"), input_fault::target_pattern_missing,
       10, "", false},
      {"target with empty pattern", data_lines(all, 10, "DOMINANT\t\tx"),
       input_fault::target_pattern_missing, 10, "", false},
      {"comment line for the target line", data_lines(all, 10, "# note"),
       input_fault::target_pattern_missing, 10, "", false},
      {"target pattern longer than the loci", data_lines(all, 10, "DOMINANT\t1*00"),
       input_fault::target_pattern_too_long, 10, "1*00", false},
      {"300-byte comment line", data_lines(all, 5, "#" + std::string(299, 'x')),
       input_fault::line_too_long, 5, "300"},
      {"79-byte description line", data_lines(all, 2, std::string(79, 'd')), input_fault::line_too_long,
       2, "79"},
      {"NUL in a locus line", data_lines(all, 4, std::string("L1\tA\0\tG", 7)), input_fault::binary_data,
       4, ""},
      {"NUL in a subject line", data_lines(all, 9, std::string("S3\t0\t3\0\t3\t0", 11)),
       input_fault::binary_data, 9, "", false},
      {"binary file", binary_bytes(), input_fault::binary_data, 1, ""},
  };
}
