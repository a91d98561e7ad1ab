/*
 * Writes, reads and merges the permutation parts of a sharded scan. permutation_file writes one
 * part as text: a format line, five header lines in a fixed order, a "row" line per observed row
 * with its count of reaching permutations, then a "max" line per permutation.
 * read_permutation_file accepts only that layout, in that order, and records each line's contents.
 * merge_permutation_parts checks each part against this run's digest, count, seed and row texts,
 * places each permutation's maximum by its number, sums the row counts and failures, and requires
 * every permutation exactly once before set_permutation_p computes the p-values.
 */
#include "scan_permutations.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "base/c_format.h"
#include "input/haplotype_texts.h"
#include "messages.h"

using namespace velmora;

namespace {

// Always the first line of a part; the reader refuses any file whose first line differs.
constexpr std::string_view format_line = "#scan_permutations\t1";

// The whole text must be one number of value's type: "12" passes, while "", "12a" and " 12" fail.
bool read_number(std::string_view text, auto& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Splits on every tab, keeping empty fields: a line with no tab gives one field, and a trailing
// tab gives an empty last field.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
    fields.push_back(line.substr(0, tab));
  fields.push_back(line);
  return fields;
}

// A row as the files name it: rank, pattern, model and its -log10 p to the last bit.
std::string row_text(const scan_row& row, std::size_t rank, const genotype_data& subjects) {
  return c_format("%zu\t", rank) + int2binary(subjects.Number_of_Loci, row.haplotype, row.mask) + "\t" +
         std::string(mode_word(row.mode)) + c_format("\t%.17g", row.minus_log10_p);
}

}  // namespace

// The prefix is "file, line N: " for a line of the file, "file: " when line is 0, and nothing when
// no file is named.
permutation_file_error::permutation_file_error(const std::string& file, int line, const std::string& detail)
    : command_error((file.empty() ? std::string()
                     : line > 0   ? c_format("%s, line %d: ", terminal_text(file).c_str(), line)
                                  : terminal_text(file) + ": ") +
                    "permutation file: " + detail) {}

// Accepts "FIRST:LAST" with 1 <= FIRST <= LAST, for example "3:7" gives 3 and 7, while "7:3" and
// "0:2" are refused. The upper bound is checked by the callers.
bool parse_permutation_range(std::string_view text, int& first, int& last) {
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && read_number(text.substr(0, colon), first) &&
         read_number(text.substr(colon + 1), last) && first >= 1 && first <= last;
}

std::string permutation_file(const scan_result& scan, const genotype_data& subjects,
                             const std::string& data_digest, std::uint64_t seed, int first, int last) {
  std::string out = std::string(format_line) + "\n#data_sha256\t" + data_digest + "\n";
  append_format(out, "#permutations\t%d\n#seed\t%llu\n#range\t%d:%d\n#failures\t%d\n", scan.permutations,
                static_cast<unsigned long long>(seed), first, last, scan.permutation_failures);
  for (std::size_t r = 0; r < scan.rows.size(); ++r)
    out += "row\t" + row_text(scan.rows[r], r + 1, subjects) +
           c_format("\t%d\n", scan.rows[r].permutations_reached);
  for (std::size_t k = 0; k < scan.permutation_maxima.size(); ++k)
    append_format(out, "max\t%zu\t%.17g\n", static_cast<std::size_t>(first) + k, scan.permutation_maxima[k]);
  return out;
}

permutation_part read_permutation_file(std::string_view bytes, const std::string& file) {
  permutation_part part;
  part.file = file;
  int line_number = 0;
  // Reports the file and the line being read; line_number is 0 for whole-file faults.
  const auto refuse = [&](const std::string& detail) { throw permutation_file_error(file, line_number, detail); };
  std::vector<std::string_view> lines;
  // The bytes after the last line feed remain in bytes, so anything left means the final line has
  // no line feed.
  for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1))
    lines.push_back(bytes.substr(0, end));
  if (!bytes.empty()) {
    line_number = static_cast<int>(lines.size()) + 1;
    refuse("the last line has no line feed: the file is cut short");
  }
  constexpr const char* keys[] = {"#data_sha256", "#permutations", "#seed", "#range", "#failures"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    line_number = static_cast<int>(i) + 1;
    const std::vector<std::string_view> f = fields_of(lines[i]);
    if (i == 0) {
      if (lines[i] != format_line) refuse("not a permutation file of velmora-cli scan --permutation-out");
    } else if (i <= std::size(keys)) {
      bool ok = f.size() == 2 && f[0] == keys[i - 1];
      switch (i) {
        case 1: part.data_digest = std::string(ok ? f[1] : ""); break;
        case 2: ok = ok && read_number(f[1], part.permutations); break;
        case 3: ok = ok && read_number(f[1], part.seed); break;
        case 4: ok = ok && parse_permutation_range(f[1], part.first, part.last); break;
        default: ok = ok && read_number(f[1], part.failures); break;
      }
      if (!ok) refuse(std::string("expected the line ") + keys[i - 1] + "<TAB>value");
    } else if (f.size() == 6 && f[0] == "row" && part.maxima.empty()) {
      int reached = 0;
      if (!read_number(f[5], reached)) refuse("a row's count is no whole number");
      // Keeps the text between "row<TAB>" and "<TAB>count", which is the same form row_text
      // produces, so merge can compare the two strings directly.
      part.rows.emplace_back(lines[i].substr(4, lines[i].size() - 4 - f[5].size() - 1));
      part.reached.push_back(reached);
    } else if (f.size() == 3 && f[0] == "max") {
      int k = 0;
      const std::string value(f[2]);
      char* end = nullptr;
      const double maximum = std::strtod(value.c_str(), &end);
      const bool number = end != value.c_str() && *end == '\0' && std::isfinite(maximum);
      // Max lines must be numbered consecutively from the range's first permutation; a gap or a
      // repeat is refused at that line.
      if (!read_number(f[1], k) || k != part.first + static_cast<int>(part.maxima.size()) || !number)
        refuse(c_format("expected the line max<TAB>%d<TAB>value", part.first + static_cast<int>(part.maxima.size())));
      part.maxima.push_back(maximum);
    } else {
      refuse("expected a line row<TAB>... or max<TAB>...");
    }
  }
  line_number = 0;
  // All five header lines must be present, and there must be exactly LAST - FIRST + 1 max lines: a
  // 3:7 part needs five.
  if (lines.size() <= std::size(keys) || part.maxima.size() != static_cast<std::size_t>(part.last - part.first + 1))
    refuse(c_format("the file is cut short: it holds %zu of the permutations %d to %d", part.maxima.size(),
                    part.first, part.last));
  return part;
}

void merge_permutation_parts(const std::vector<permutation_part>& parts, const std::string& data_digest,
                             int permutations, std::uint64_t seed, const genotype_data& subjects,
                             scan_result& scan) {
  std::vector<std::string> rows;
  for (std::size_t r = 0; r < scan.rows.size(); ++r) rows.push_back(row_text(scan.rows[r], r + 1, subjects));
  // owner[k - 1] records which part supplied permutation k, to catch duplicates and gaps.
  std::vector<const permutation_part*> owner(static_cast<std::size_t>(permutations), nullptr);
  scan.permutations = permutations;
  scan.permutation_maxima.assign(static_cast<std::size_t>(permutations), 0.0);
  for (const permutation_part& part : parts) {
    const auto refuse = [&part](const std::string& detail) { throw permutation_file_error(part.file, 0, detail); };
    if (part.data_digest != data_digest) refuse("made from another data file");
    if (part.permutations != permutations || part.seed != seed)
      refuse(c_format("made with --permutations %d --seed %llu, not %d and %llu", part.permutations,
                      static_cast<unsigned long long>(part.seed), permutations,
                      static_cast<unsigned long long>(seed)));
    // Row texts equal, line by line, means the same rows in the same order, so reached[r] below
    // belongs to row r.
    if (part.rows != rows)
      refuse("its rows differ from this scan's: it was made with other --model, --candidates, "
             "--min-frequency or estimator settings");
    // FIRST >= 1 was checked when the part was read; only the upper bound against this run's count
    // remains.
    if (part.last > permutations) refuse(c_format("permutation %d is beyond the %d", part.last, permutations));
    for (int k = part.first; k <= part.last; ++k) {
      const permutation_part*& slot = owner[static_cast<std::size_t>(k - 1)];
      if (slot) refuse(c_format("permutation %d is in ", k) + terminal_text(slot->file) + " too");
      slot = &part;
      scan.permutation_maxima[static_cast<std::size_t>(k - 1)] = part.maxima[static_cast<std::size_t>(k - part.first)];
    }
    // Counts add up because each permutation comes from exactly one part.
    for (std::size_t r = 0; r < scan.rows.size(); ++r) scan.rows[r].permutations_reached += part.reached[r];
    scan.permutation_failures += part.failures;
  }
  // Every slot must be filled; a permutation no part holds stops the merge.
  for (std::size_t k = 0; k < owner.size(); ++k)
    if (!owner[k]) throw permutation_file_error({}, 0, c_format("permutation %zu is in no file", k + 1));
  set_permutation_p(scan);
}
