/*
 * Reads a genotype data file line by line, refusing NUL bytes and lines over the length limit, and
 * appends a trace of what it read. The trace gets the file name, the head lines and the field
 * count of the header. read_head reads the description and header lines, skipping comment lines
 * between them, and parses the locus and subject counts. check_header then tests those counts
 * against the limits and the file's size. The other helpers parse an integer leniently, count
 * display lines, and split a locus line into its alleles.
 */
#include "input/data_file_lines.h"

#include <climits>

#include "base/c_format.h"
#include "records/faults.h"
#include "records/genotype_records.h"
#include "text/field_splitter.h"
#include "text/jp_texts.h"

namespace velmora {

namespace {

// One byte over the limit is enough to see that a line is too long.
constexpr std::size_t kept_bytes = max_data_line_length + 1;

// The first line of a reader's trace.
std::string file_line(const std::string& path) { return c_format("file=%s\n", path.c_str()); }

text_line_reader open_traced(const std::string& path, std::string& trace) {
  trace += file_line(path);
  try {
    return text_line_reader(path, kept_bytes);
  } catch (const input_error&) {
    // The missing-file note is added to the trace before the error is rethrown, so the caller's
    // trace shows which file failed to open.
    trace += c_format(jp::trace_missing_file, path.c_str());
    throw;
  }
}

// Lets the constructor add the file line to the trace in its initializer, before the reader is
// built from the image.
const text_file_image& traced(const text_file_image& image, std::string& trace) {
  trace += file_line(image.path());
  return image;
}

}  // namespace

data_file_lines::data_file_lines(const std::string& path, std::string& trace)
    : reader_(open_traced(path, trace)) {}

data_file_lines::data_file_lines(const text_file_image& image, std::string& trace)
    : reader_(traced(image, trace), kept_bytes) {}

std::string unopened_file_trace(const std::string& path) {
  return file_line(path) + c_format(jp::trace_missing_file, path.c_str());
}

bool data_file_lines::read(text_line& line) {
  if (!reader_.read(line)) return false;
  if (line.has_nul) throw input_error(input_fault::binary_data, path(), line.number);
  if (line.length > max_data_line_length)
    throw input_error(input_fault::line_too_long, path(), line.number, std::to_string(line.length));
  return true;
}

void data_file_lines::read_expected(text_line& line, const std::string& expected) {
  if (read(line)) return;
  const int next = reader_.lines_read();
  if (next == 0) throw input_error(input_fault::empty_file, path(), 0);
  // With lines already read, the missing line's number is one past the last; at INT_MAX it is left
  // as it is so the number cannot overflow.
  throw input_error(input_fault::ends_early, path(), next < INT_MAX ? next + 1 : next, expected);
}

namespace {

void skip_comment_lines(data_file_lines& file, text_line& line, const std::string& expected,
                        std::string* echo) {
  // Each comment line is replaced by the next one under the same expected text, so a file that
  // ends in comment lines reports ends_early; only lines after the first one are echoed.
  while (is_comment(line)) {
    file.read_expected(line, expected);
    if (echo != nullptr) *echo += as_read(line);
  }
}

void read_head_line(data_file_lines& file, text_line& line, const std::string& expected,
                    std::string& trace, bool echo_comments) {
  file.read_expected(line, expected);
  // The first line read is always traced; comment lines after it are traced only when
  // echo_comments is set.
  trace += as_read(line);
  skip_comment_lines(file, line, expected, echo_comments ? &trace : nullptr);
}

}  // namespace

data_file_header read_head(data_file_lines& file, text_line& line, std::string& trace,
                           bool echo_comments) {
  read_head_line(file, line, "the description line", trace, echo_comments);
  read_head_line(file, line, "the header line", trace, echo_comments);
  const std::vector<std::string> fields = splitm(as_read(line));
  data_file_header header;
  header.inn = static_cast<int>(fields.size());
  header.loci_text = fields[0];
  header.loci = atoi_field(fields[0]);
  header.has_subject_count = fields.size() >= 2;
  if (header.has_subject_count) header.subjects = atoi_field(fields[1]);
  trace += c_format("inn=%d\n", header.inn);
  return header;
}

void read_body_line(data_file_lines& file, text_line& line, const std::string& expected,
                    std::string* echo) {
  file.read_expected(line, expected);
  skip_comment_lines(file, line, expected, echo);
}

std::int32_t atoi_field(std::string_view text) {
  std::size_t i = 0;
  // These are the whitespace characters of the C locale: space, and tab through carriage return.
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at INT_MAX+1 stops a long run of digits from overflowing and lets "-2147483648"
    // give INT_MIN. "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN; text without
    // digits gives 0.
    if (value > std::int64_t{INT_MAX} + 1) value = std::int64_t{INT_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<std::int32_t>(value);
}

std::size_t readable_lines(const text_file_image& image) {
  constexpr std::size_t line_piece = 79;
  std::size_t lines = 0, length = 0;
  for (const char c : image.bytes()) {
    if (c == '\n') {
      // A line counts one display line for every 79 bytes, plus one: a 160-byte line counts
      // 160/79+1 = 3. A last line without a line feed counts too, and empty input gives 0.
      lines += length / line_piece + 1;
      length = 0;
    } else {
      ++length;
    }
  }
  if (length > 0) lines += length / line_piece + 1;
  return lines;
}

int leading_nonempty_fields(const std::vector<std::string>& fields) {
  int k = 0;
  while (k < static_cast<int>(fields.size()) && !fields[static_cast<std::size_t>(k)].empty()) ++k;
  return k;
}

void check_header(const data_file_header& header, const data_file_lines& file, int line_number) {
  const std::string& path = file.path();
  if (header.loci > max_loci)
    throw input_error(input_fault::too_many_loci, path, line_number, std::to_string(header.loci));
  if (header.loci < 2)
    throw input_error(input_fault::too_few_loci, path, line_number, std::to_string(header.loci));
  if (!header.has_subject_count)
    throw input_error(input_fault::bad_subject_count, path, line_number, "missing");
  if (header.subjects < 0 || header.subjects == INT_MAX)
    throw input_error(input_fault::bad_subject_count, path, line_number, std::to_string(header.subjects));
  // The loci were already checked to be at least 2, so the divisor is positive. A 300-byte file
  // with 2 loci allows at most 300/5 = 60 subjects.
  const std::uint64_t room = file.file_size() / static_cast<std::uint64_t>(header.loci + 3);
  if (static_cast<std::uint64_t>(header.subjects) > room)
    throw input_error(input_fault::bad_subject_count, path, line_number,
                      c_format("%d (the file has room for at most %llu)", header.subjects,
                               static_cast<unsigned long long>(room)));
}

locus_alleles split_locus_line(const text_line& line, const std::string& file, int locus) {
  std::vector<std::string> fields = splitm(as_read(line));
  const int k = leading_nonempty_fields(fields);
  if (k < 2) throw input_error(input_fault::locus_fields, file, line.number, c_format("locus %d", locus));
  locus_alleles alleles;
  // Two leading nonempty fields (the label and one letter) make a one-allele locus whose second
  // allele repeats the first. Three or more take the alleles from fields 1 and 2 and ignore the
  // rest.
  alleles.number_of_allele = k == 2 ? 1 : 2;
  alleles.first = fields[1];
  alleles.second = k == 2 ? fields[1] : fields[2];
  return alleles;
}

}  // namespace velmora
