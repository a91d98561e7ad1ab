/*
 * Reads the optional allele table beside a data file into allele definitions (a bit pattern plus a
 * mask of don't-care loci) and class rules, then uses them to name a diplotype's two haplotypes
 * and its phenotype class. read_allele_table converts every line to code page 932. It requires the
 * loci row before any allele row, and it checks the words of class rows only after all rows are
 * read. find_allele_table finds the file with allele_table_path and reads the data file's loci
 * only when that file exists. allele_of returns the first matching definition in file order, and
 * name_diplotype orders the pair by that index.
 */
#include "input/allele_table.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "base/c_format.h"
#include "records/faults.h"
#include "text/cp932.h"
#include "text/field_splitter.h"
#include "text/jp_texts.h"
#include "text/text_lines.h"

namespace velmora {

namespace {

constexpr char any_allele[] = "*";
// The rows of an allele table: the kind word, then the fields each kind takes.
constexpr char loci_row[] = "loci";
constexpr char allele_row[] = "allele";
constexpr char class_row[] = "class";
constexpr std::size_t class_row_fields = 4;  // class, word, word, class name

std::string comma_joined(const std::vector<std::string>& names) {
  std::string text;
  // The first name gets no comma before it: {"A","B"} gives "A,B", and an empty list gives "".
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// The line's text in code page 932; refused when it is not UTF-8 or holds a character the code
// page lacks (the converter would turn it into "?").
std::string cp932_line(const text_line& line, const std::string& path) {
  if (line.has_nul) throw input_error(input_fault::binary_data, path, line.number);
  if (!is_valid_utf8(line.text)) throw input_error(input_fault::allele_text, path, line.number);
  std::string text = utf8_to_cp932(line.text);
  // A character the code page lacks comes out as '?', so the converted text then holds more '?'
  // than the input; a '?' already in the line counts on both sides and is not refused.
  if (std::count(text.begin(), text.end(), '?') != std::count(line.text.begin(), line.text.end(), '?'))
    throw input_error(input_fault::allele_text, path, line.number);
  return text;
}

[[noreturn]] void fields_error(const std::string& kind, std::size_t found, std::size_t least, std::size_t most,
                               const std::string& path, int line) {
  // The detail reads kind|found|expected, for example "class|3|4", or "allele|6|4-5" when a range
  // is allowed.
  const std::string expected = least == most ? c_format("%zu", least) : c_format("%zu-%zu", least, most);
  throw input_error(input_fault::allele_row_fields, path, line, kind + c_format("|%zu|", found) + expected);
}

void expect_fields(const std::vector<std::string>& fields, std::size_t least, std::size_t most,
                   const std::string& path, int line) {
  if (fields.size() < least || fields.size() > most) fields_error(fields[0], fields.size(), least, most, path, line);
}

allele_definition read_definition(const std::vector<std::string>& fields, std::span<const data_file_locus> loci,
                                  const std::string& path, int line) {
  const std::size_t n = loci.size();
  // A row holds the kind, one letter per locus, the name and an optional function, so it has n+2
  // or n+3 fields: with 2 loci, "allele A G NAT2*4" has 4 fields, and 5 with a function word.
  expect_fields(fields, n + 2, n + 3, path, line);
  allele_definition definition;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& letter = fields[1 + i];
    const locus_alleles& alleles = loci[i].alleles;
    // The first locus takes the highest bit: with n = 3, locus 0 is bit 4 and locus 2 is bit 1.
    const std::uint32_t bit = 1u << (n - 1 - i);
    // "*" or the only allele of a one-allele locus sets the mask bit, so the locus is ignored. The
    // second allele of a two-allele locus sets the pattern bit. The first allele leaves both bits
    // clear. Any other letter is refused, and the message lists the locus's letters.
    if (letter == any_allele || (alleles.number_of_allele == 1 && letter == alleles.first))
      definition.mask |= bit;
    else if (letter == alleles.second && alleles.number_of_allele == 2)
      definition.pattern |= bit;
    else if (letter != alleles.first)
      throw input_error(input_fault::allele_letter, path, line,
                        loci[i].name + "|" + letter + "|" + alleles.first + "/" + alleles.second);
  }
  definition.name = fields[n + 1];
  // An empty name counts as a row one field short, so it is reported with n+1 fields found.
  if (definition.name.empty()) fields_error(allele_row, n + 1, n + 2, n + 3, path, line);  // no name: one short
  if (fields.size() > n + 2) definition.function = fields[n + 2];
  definition.line = line;
  return definition;
}

bool fits(const std::string& word, const allele_definition& allele) {
  // An allele without a function word matches only by its name, so an empty class word cannot
  // match it through its empty function.
  return word == allele.name || (!allele.function.empty() && word == allele.function);
}

bool names_an_allele(const allele_table& table, const std::string& word) {
  return std::any_of(table.alleles.begin(), table.alleles.end(),
                     [&](const allele_definition& allele) { return fits(word, allele); });
}

}  // namespace

std::string allele_table_path(const std::string& data_file) {
  const std::filesystem::path path(data_file);
  // "data/nat2_adr.txt" gives "data/nat2_adr_alleles.tsv"; stem() drops only the last extension,
  // so "a.b.txt" gives "a.b_alleles.tsv".
  return (path.parent_path() / (path.stem().string() + "_alleles.tsv")).string();
}

allele_table read_allele_table(const std::string& path, std::span<const data_file_locus> loci) {
  std::vector<std::string> data_names;
  for (const data_file_locus& locus : loci) data_names.push_back(locus.name);
  allele_table table;
  bool loci_read = false;
  text_line_reader reader(path);
  text_line line;
  while (reader.read(line)) {
    // Spreadsheets save "UTF-8" with a byte order mark before the first row.
    constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";
    if (line.number == 1 && line.text.starts_with(byte_order_mark)) line.text.erase(0, byte_order_mark.size());
    const std::string text = cp932_line(line, path);
    if (text.empty() || text[0] == '#') continue;
    const std::vector<std::string> fields = splitm(text);
    const std::string& kind = fields[0];
    if (kind == loci_row) {
      const std::vector<std::string> names(fields.begin() + 1, fields.end());
      // The names must equal the data file's locus names in the same order, and a second loci row
      // is refused even when it matches. The detail gives the found names, then the expected ones.
      if (loci_read || names != data_names)
        throw input_error(input_fault::allele_loci, path, line.number,
                          comma_joined(names) + "|" + comma_joined(data_names));
      loci_read = true;
    } else if (kind == allele_row) {
      // An allele row before the loci row is reported like a wrong loci row, with an empty list of
      // found names.
      if (!loci_read)
        throw input_error(input_fault::allele_loci, path, line.number, "|" + comma_joined(data_names));
      table.alleles.push_back(read_definition(fields, loci, path, line.number));
    } else if (kind == class_row) {
      expect_fields(fields, class_row_fields, class_row_fields, path, line.number);
      table.classes.push_back({fields[1], fields[2], fields[3], line.number});
    } else {
      throw input_error(input_fault::allele_row_kind, path, line.number, kind);
    }
  }
  // Checked once every allele row is read, so that class rows may stand anywhere.
  for (const class_rule& rule : table.classes)
    for (const std::string* word : {&rule.first, &rule.second})
      if (!names_an_allele(table, *word)) throw input_error(input_fault::allele_word, path, rule.line, *word);
  return table;
}

namespace {

// `source`: a path or a file image.
template <class Source>
std::shared_ptr<const allele_table> table_beside(const std::string& data_file, const Source& source) {
  const std::string path = allele_table_path(data_file);
  std::error_code ec;
  // The overload of exists that takes an error code returns false on an error, so a path that
  // cannot be checked also gives null instead of throwing.
  if (!std::filesystem::exists(path, ec)) return nullptr;
  return std::make_shared<const allele_table>(read_allele_table(path, read_loci(source)));
}

}  // namespace

std::shared_ptr<const allele_table> find_allele_table(const std::string& data_file) {
  return table_beside(data_file, data_file);
}

std::shared_ptr<const allele_table> find_allele_table(const text_file_image& data_file) {
  return table_beside(data_file.path(), data_file);
}

std::optional<std::size_t> allele_of(const allele_table& table, std::uint32_t haplo) {
  for (std::size_t i = 0; i < table.alleles.size(); ++i) {
    const allele_definition& allele = table.alleles[i];
    // Masked bits are ignored on both sides: with mask 0b010 and pattern 0b100, both 0b100 and
    // 0b110 match.
    if ((haplo & ~allele.mask) == (allele.pattern & ~allele.mask)) return i;
  }
  return std::nullopt;
}

named_diplotype name_diplotype(const allele_table& table, std::uint32_t first, std::uint32_t second) {
  std::optional<std::size_t> a = allele_of(table, first), b = allele_of(table, second);
  // Table order, an unnamed haplotype last.
  if (b && (!a || *b < *a)) std::swap(a, b);
  named_diplotype named;
  named.first = a ? table.alleles[*a].name : jp::undefined_allele;
  named.second = b ? table.alleles[*b].name : jp::undefined_allele;
  named.phenotype_class = jp::undefined_allele;
  if (!a || !b) return named;
  const allele_definition& x = table.alleles[*a];
  const allele_definition& y = table.alleles[*b];
  for (const class_rule& rule : table.classes)
    if ((fits(rule.first, x) && fits(rule.second, y)) || (fits(rule.first, y) && fits(rule.second, x))) {
      named.phenotype_class = rule.phenotype_class;
      break;
    }
  return named;
}

std::string diplotype_name_text(const named_diplotype& named) {
  // '*' is never the second byte of a code page 932 character, so the cut falls between characters.
  const std::size_t star = named.first.find('*');
  const bool shared = star != std::string::npos && named.second.compare(0, star + 1, named.first, 0, star + 1) == 0;
  return named.first + "/" + (shared ? named.second.substr(star) : named.second);
}

}  // namespace velmora
