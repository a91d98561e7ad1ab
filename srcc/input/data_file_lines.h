// The line discipline of the genotype data file, shared by its two readers (set_dat and
// read_dat): checked lines, comment lines, atoi-like numbers, the header and the locus lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_lines.h"

namespace velmora {

// The longest line the format allows, without its line end. A longer line is refused: read in
// pieces it would turn into lines that were never written.
inline constexpr std::size_t max_data_line_length = 78;

class data_file_lines {
 public:
  // Opens `path` and starts the reader's trace text with "file=<path>"; when the file cannot be
  // opened the trace gets the missing-file line and input_error(cannot_open) is thrown.
  data_file_lines(const std::string& path, std::string& trace);
  // The same over a file already read whole (`image` must outlive this); it cannot fail.
  data_file_lines(const text_file_image& image, std::string& trace);

  // The next line; false at the end of the file. Throws input_error(binary_data) on a NUL byte
  // and input_error(line_too_long) on a line longer than max_data_line_length.
  bool read(text_line& line);
  // The next line, which must be there: otherwise input_error(ends_early) naming `expected`
  // at the line number it should have had, or input_error(empty_file) for a file without lines.
  void read_expected(text_line& line, const std::string& expected);

  const std::string& path() const { return reader_.path(); }
  std::uint64_t file_size() const { return reader_.file_size(); }

 private:
  text_line_reader reader_;
};

// The trace a reader leaves of a file it cannot open: the file line and the missing-file line.
std::string unopened_file_trace(const std::string& path);

inline bool is_comment(const text_line& line) { return !line.text.empty() && line.text[0] == '#'; }

// A number read like atoi: leading white space skipped, an optional sign, the digits up to the
// first other byte; no digits read as 0. Values beyond 32 bits are held at the nearest limit.
std::int32_t atoi_field(std::string_view text);

// The number of lines that the readers could take from `image`, at most: a read takes at most 79
// bytes of a line (80-byte buffer), so each line of n bytes before its line feed counts n / 79 + 1.
std::size_t readable_lines(const text_file_image& image);

// The number of leading non-empty fields (counting stops at the first empty one).
int leading_nonempty_fields(const std::vector<std::string>& fields);

struct data_file_header {
  int inn = 0;             // number of fields of the header line
  std::string loci_text;   // field 1 as written
  std::int32_t loci = 0;   // L
  std::int32_t subjects = 0;  // N; 0 when the line has no second field
  bool has_subject_count = false;
};

// Refuses L outside 2..16 (too_many_loci / too_few_loci, detail the count read) and a subject
// count that is missing, negative or larger than the file can hold (bad_subject_count): every
// subject line takes at least L + 3 bytes, so an untrusted count never sizes more memory than the
// file could fill.
void check_header(const data_file_header& header, const data_file_lines& file, int line_number);

struct locus_alleles {
  int number_of_allele = 0;  // 1 or 2
  std::string first, second;  // the one-allele locus holds its allele in both
};

// The alleles of a locus line; input_error(locus_fields) when it has fewer than 2 leading
// non-empty fields. `locus` is 1-based, for the message.
locus_alleles split_locus_line(const text_line& line, const std::string& file, int locus);

// Reads the description line and the header line (leaving the header in `line`), splits the header
// and writes "inn=%d\n". The first line of each of the two reads goes to `trace`, and the comment
// lines read after it too when `echo_comments`. Checks nothing of the counts (check_header).
data_file_header read_head(data_file_lines& file, text_line& line, std::string& trace,
                           bool echo_comments);

// Reads a locus or subject line: the next line that is not a comment line (`expected` names it).
// The line read first is not echoed; every line read after it goes to `echo` when given.
void read_body_line(data_file_lines& file, text_line& line, const std::string& expected,
                    std::string* echo);

}  // namespace velmora
