/*
 * Writes, reads and merges shard tables. shard_table emits the seven "#key<TAB>value" lines in
 * meta_names order, then the "row" header and each row after its number. read_shard_table expects
 * exactly that order, every line ending in a line feed, and throws shard_error naming the first
 * line that does not fit. merge_shard_tables checks each shard against the first, needs every
 * shard number 1..N once, places each row by its number and concatenates the lines.
 * shard_error::describe turns each fault into the message shown to the user.
 */
#include "shard_table.h"

#include <charconv>
#include <map>
#include <utility>

#include "base/c_format.h"
#include "messages.h"

using namespace velmora;

namespace {

constexpr std::string_view format_version = "1";
constexpr std::string_view row_column = "row";

// The keys of the lines before the header, in their order.
enum meta_key { key_version, key_phenotype, key_shard, key_data, key_samples, key_rows, key_shard_rows, key_count };
// The order must match meta_key, since writer and reader both index this array by key.
constexpr std::string_view meta_names[key_count] = {
    "#shard_table", "#phenotype", "#shard", "#data_sha256", "#samples_sha256", "#rows", "#shard_rows"};

bool read_count(std::string_view text, std::size_t& value) {
  // Empty text and more than 18 digits are refused; the end check below refuses anything after the
  // digits, such as "12x".
  if (text.empty() || text.size() > 18) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The lines of `bytes`, each with its line feed; a last line without one is kept as it is.
std::vector<std::string_view> lines_of(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // Each view keeps its '\n', so the reader can tell a complete last line from one cut short,
    // and row lines can later be concatenated as they are.
    const std::size_t size = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  return lines;
}

// The key whose value differs between the origins of two shards (empty: none).
std::string_view origin_difference(const shard_file& a, const shard_file& b) {
  // Keys are checked in a fixed order and only the first difference is named; the shard number is
  // left out because it differs by design.
  if (a.origin.phenotype != b.origin.phenotype) return meta_names[key_phenotype];
  if (a.origin.shards != b.origin.shards) return meta_names[key_shard];
  if (a.origin.data_digest != b.origin.data_digest) return meta_names[key_data];
  if (a.origin.samples_digest != b.origin.samples_digest) return meta_names[key_samples];
  if (a.origin.rows != b.origin.rows) return meta_names[key_rows];
  // The results header is compared too and reported under the "row" key.
  if (a.header != b.header) return row_column;
  return {};
}

}  // namespace

bool parse_shard_number(std::string_view text, std::size_t& shard, std::size_t& shards) {
  const std::size_t slash = text.find('/');
  // Both halves must be plain counts and shard within 1..shards: "2/4" gives shard 2 of 4, while
  // "0/4", "3/2", "/4" and "2/" are refused.
  return slash != std::string_view::npos && read_count(text.substr(0, slash), shard) &&
         read_count(text.substr(slash + 1), shards) && shard >= 1 && shard <= shards;
}

shard_error::shard_error(shard_fault fault, std::string file, int line, std::string detail,
                         std::string other)
    : command_error(file + ": shard table: " + detail),
      fault_(fault),
      file_(std::move(file)),
      line_(line),
      detail_(std::move(detail)),
      other_(std::move(other)) {}

std::string shard_error::describe() const {
  // With a line the place reads "file, line N: ", with only a file "file: ", and with no file
  // nothing.
  const std::string where = line() > 0     ? c_format("%s, line %d: ", terminal_text(file()).c_str(), line())
                            : file().empty() ? std::string()
                                             : terminal_text(file()) + ": ";
  const std::string other_text = terminal_text(other());
  switch (fault()) {
    case shard_fault::not_a_shard_table:
      return where + "not a shard table of velmora-cli batch --shard (expected " +
             (detail().empty() ? std::string("a row: its number, TAB, the row, a line feed")
                               : "the line " + detail() + "<TAB>...") +
             ")";
    case shard_fault::rows_cut_short:
      return where + "the shard table is incomplete: it holds " + detail() + " rows of the " +
             other_text + " it announces";
    case shard_fault::foreign:
      return where + "this shard belongs to another run than " + other_text + " (its " + detail() +
             " line differs)";
    case shard_fault::repeated:
      return where + "this shard was given already, as " + other_text;
    case shard_fault::missing:
      // missing and row_missing concern the set of shards, so their messages carry no place.
      return "shard " + detail() + " is missing";
    case shard_fault::row_twice:
      return where + "row " + detail() + " of the sheet is in " + other_text + " too";
    case shard_fault::row_missing:
      return "row " + detail() + " of the sheet is in no shard: the shards were cut otherwise";
  }
  // Reached only when `fault` holds a value outside the enumerators.
  return where + "unusable shard table";
}

std::string shard_table(const shard_origin& origin, std::string_view header,
                        const std::vector<shard_row>& lines) {
  // Values in meta_key order; shard_rows is the number of lines given, which the reader checks
  // against the rows it finds.
  const std::string values[key_count] = {
      std::string(format_version), origin.phenotype, c_format("%zu/%zu", origin.shard, origin.shards),
      origin.data_digest, origin.samples_digest, c_format("%zu", origin.rows),
      c_format("%zu", lines.size())};
  std::string out;
  for (int k = 0; k < key_count; ++k) out += std::string(meta_names[k]) + "\t" + values[k] + "\n";
  out += std::string(row_column) + "\t" + std::string(header);
  // Row lines carry their own line feeds, so nothing is added after them.
  for (const shard_row& r : lines) out += c_format("%zu\t", r.row) + r.line;
  return out;
}

shard_file read_shard_table(std::string_view bytes, const std::string& file) {
  const std::vector<std::string_view> lines = lines_of(bytes);
  shard_file shard;
  shard.file = file;
  const auto refuse = [&](std::size_t index, std::string_view key) {
    throw shard_error(shard_fault::not_a_shard_table, file, static_cast<int>(index) + 1,
                      std::string(key));
  };
  std::string values[key_count];
  for (std::size_t k = 0; k < key_count; ++k) {
    // When the file has fewer lines than keys, the check runs on an empty view, so the refusal
    // names the first absent key instead of indexing past the end.
    const std::string_view line = k < lines.size() ? lines[k] : std::string_view();
    const std::string prefix = std::string(meta_names[k]) + "\t";
    if (!line.starts_with(prefix) || !line.ends_with('\n'))
      refuse(k, meta_names[k]);
    // The value is the text between the TAB and the trailing line feed.
    values[k] = std::string(line.substr(prefix.size(), line.size() - prefix.size() - 1));
  }
  std::size_t shard_rows = 0;
  if (values[key_version] != format_version) refuse(key_version, meta_names[key_version]);
  shard.origin.phenotype = values[key_phenotype];
  if (!parse_shard_number(values[key_shard], shard.origin.shard, shard.origin.shards))
    refuse(key_shard, meta_names[key_shard]);
  shard.origin.data_digest = values[key_data];
  shard.origin.samples_digest = values[key_samples];
  if (!read_count(values[key_rows], shard.origin.rows)) refuse(key_rows, meta_names[key_rows]);
  if (!read_count(values[key_shard_rows], shard_rows))
    refuse(key_shard_rows, meta_names[key_shard_rows]);

  const std::string header_prefix = std::string(row_column) + "\t";
  // The header line must be present even when the shard holds no rows.
  if (lines.size() <= key_count || !lines[key_count].starts_with(header_prefix) ||
      !lines[key_count].ends_with('\n'))
    refuse(key_count, row_column);
  shard.header = std::string(lines[key_count].substr(header_prefix.size()));
  for (std::size_t i = key_count + 1; i < lines.size(); ++i) {
    const std::size_t tab = lines[i].find('\t');
    shard_row r;
    // Each row number must lie in 1..rows of the whole table; a number repeated within one shard
    // passes here and is refused by the merge as row_twice.
    if (tab == std::string_view::npos || !read_count(lines[i].substr(0, tab), r.row) || r.row == 0 ||
        r.row > shard.origin.rows || !lines[i].ends_with('\n'))
      refuse(i, {});
    r.line = std::string(lines[i].substr(tab + 1));
    shard.rows.push_back(std::move(r));
  }
  if (shard.rows.size() != shard_rows)
    throw shard_error(shard_fault::rows_cut_short, file, 0, c_format("%zu", shard.rows.size()),
                      c_format("%zu", shard_rows));
  return shard;
}

std::string merge_shard_tables(const std::vector<shard_file>& shards) {
  // No shards give an empty text, without even a header.
  if (shards.empty()) return {};
  const shard_file& first = shards.front();
  std::map<std::size_t, const shard_file*> by_number;
  for (const shard_file& s : shards) {
    // Every shard, the first included, is compared with the first; a foreign one names the
    // differing key and the first file.
    const std::string_view difference = origin_difference(first, s);
    if (!difference.empty())
      throw shard_error(shard_fault::foreign, s.file, 0, std::string(difference), first.file);
    const auto [it, added] = by_number.emplace(s.origin.shard, &s);
    if (!added) throw shard_error(shard_fault::repeated, s.file, 0, {}, it->second->file);
  }
  // Shard numbers are distinct and within 1..N, so finding each number here means exactly N shards
  // were given.
  for (std::size_t k = 1; k <= first.origin.shards; ++k)
    if (!by_number.contains(k))
      throw shard_error(shard_fault::missing, "", 0, c_format("%zu/%zu", k, first.origin.shards));

  // Both vectors are indexed by row number minus one and sized by the shared rows count; a slot
  // stays null until a shard supplies that row.
  std::vector<const shard_file*> shard_of(first.origin.rows, nullptr);
  std::vector<const std::string*> line_of(first.origin.rows, nullptr);
  for (const shard_file& s : shards)
    for (const shard_row& r : s.rows) {
      // A row met a second time, in another shard or again in the same one, raises row_twice
      // naming the file that gave it first.
      if (shard_of[r.row - 1] != nullptr)
        throw shard_error(shard_fault::row_twice, s.file, 0, c_format("%zu", r.row),
                          shard_of[r.row - 1]->file);
      shard_of[r.row - 1] = &s;
      line_of[r.row - 1] = &r.line;
    }
  std::string out = first.header;
  for (std::size_t r = 0; r < line_of.size(); ++r) {
    // All shards are here, none twice: a gap means one was cut otherwise (another program).
    if (line_of[r] == nullptr)
      throw shard_error(shard_fault::row_missing, "", 0, c_format("%zu", r + 1));
    // Rows come out in sheet order whatever the order of the shards given.
    out += *line_of[r];
  }
  return out;
}
