/*
 * Reads a TAB-separated sample sheet against the data file's loci. The whole sheet is refused by
 * throwing sheet_error for UTF-16 text, an unclosed quote, no header line, a data file with two
 * loci of one name, or a header that does not name each locus exactly once. Each later line
 * becomes a batch_row whose codes follow data-file order, whatever the column order. A bad row
 * keeps a fault and detail instead of codes and does not stop the parse. batch_sheet_builder
 * stores each distinct code vector once and gives good rows its index.
 */
#include "batch/sample_sheet.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "base/c_format.h"
#include "text/cp932.h"
#include "text/table_text.h"

namespace velmora {
namespace {

struct locus_column {
  std::string name;                  // UTF-8
  std::vector<std::string> choices;  // UTF-8, [c] is the choice of code c
  std::size_t column = 0;            // position in the sheet
};

// The code of one cell, or a fault: a lone digit, or the whole choice of that code.
row_fault read_cell(std::string_view cell, const locus_column& locus, std::uint8_t& code) {
  // Only "c" or "c:..." pass these two checks: "12" or "2x" is bad_code, while "4" gets past them
  // and fails the range check below.
  if (cell.empty() || cell[0] < '0' || cell[0] > '9') return row_fault::bad_code;
  if (cell.size() > 1 && cell[1] != ':') return row_fault::bad_code;
  const int c = cell[0] - '0';
  if (c > 3) return row_fault::bad_code;
  // A code the locus has no choice text for is an unknown choice, not a bad code; with text, the
  // whole cell must equal that choice, prefix included.
  if (static_cast<std::size_t>(c) >= locus.choices.size()) return row_fault::unknown_choice;
  if (cell.size() > 1 && cell != locus.choices[static_cast<std::size_t>(c)])
    return row_fault::unknown_choice;
  code = static_cast<std::uint8_t>(c);
  return row_fault::none;
}

// The row's codes in data-file order, or its fault.
batch_row read_row(int number, const std::vector<std::string>& fields, const std::vector<locus_column>& loci) {
  batch_row row;
  row.line = number;
  // The id is taken before any check so that a faulted row still reports which sample it was.
  row.sample_id = std::string(trim_blanks(fields[0]));
  // Column count is checked first, so a short row is never indexed by loci[k].column beyond its
  // fields.
  if (fields.size() != loci.size() + 1) {
    row.fault = row_fault::column_count;
    row.fault_detail = c_format("%zu columns, %zu expected", fields.size(), loci.size() + 1);
    return row;
  }
  if (row.sample_id.empty()) {
    row.fault = row_fault::empty_sample_id;
    return row;
  }
  std::vector<std::uint8_t> codes(loci.size());
  for (std::size_t k = 0; k < loci.size(); ++k) {
    // loci[k].column maps the data-file locus to its sheet column, which puts codes in data-file
    // order; the first bad cell ends the row.
    const std::string_view cell = trim_blanks(fields[loci[k].column]);
    const row_fault fault = read_cell(cell, loci[k], codes[k]);
    if (fault != row_fault::none) {
      row.fault = fault;
      row.fault_detail = loci[k].name + " \"" + std::string(cell) + "\"";
      return row;
    }
  }
  row.codes = std::move(codes);
  return row;
}

bool is_sample_id_column(std::string_view name) {
  // The four-iterator std::equal also requires equal lengths; only `a` is lowered because the
  // constant is already lower case.
  return std::equal(name.begin(), name.end(), sample_id_column.begin(), sample_id_column.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

void batch_sheet_builder::add(batch_row row) {
  if (row.fault == row_fault::none) {
    // emplace leaves an existing entry alone, so a new genotype takes the current count as its
    // index: rows with codes x, y, x get genotypes [x, y] and indices 0, 1, 0. Faulted rows keep
    // index 0 and add nothing.
    const auto [it, added] = index_of_genotype_.emplace(row.codes, sheet_.genotypes.size());
    if (added) sheet_.genotypes.push_back(row.codes);
    row.genotype = it->second;
  }
  sheet_.rows.push_back(std::move(row));
}

batch_sheet parse_batch_sheet(std::string_view bytes, const std::vector<data_file_locus>& data_loci,
                              const std::string& file) {
  if (is_utf16(bytes)) throw sheet_error(sheet_fault::utf16, file, "UTF-16");
  const table_rows table = read_table_rows(bytes, '\t');
  // A positive open_quote_line is the line where a quote was never closed.
  if (table.open_quote_line > 0) throw sheet_error(sheet_fault::open_quote, file, std::to_string(table.open_quote_line));
  const std::vector<table_row>& lines = table.rows;
  if (lines.empty()) throw sheet_error(sheet_fault::empty, file, "the sheet has no header line");

  std::vector<locus_column> loci(data_loci.size());
  std::map<std::string, std::size_t> locus_of_name;
  for (std::size_t k = 0; k < data_loci.size(); ++k) {
    loci[k].name = cp932_to_utf8(data_loci[k].name);
    // Names and choices are converted from cp932 once here so cells and headers, read as UTF-8,
    // compare directly.
    for (const std::string& choice : choice_texts(data_loci[k].alleles)) loci[k].choices.push_back(cp932_to_utf8(choice));
    if (!locus_of_name.emplace(loci[k].name, k).second)
      throw sheet_error(sheet_fault::duplicate_locus, file, loci[k].name);
  }

  const std::vector<std::string>& header = lines[0].fields;
  std::string columns;
  // The trimmed header list is carried into every header error message.
  for (std::size_t c = 0; c < header.size(); ++c) columns += (c ? ", " : "") + std::string(trim_blanks(header[c]));
  if (!is_sample_id_column(trim_blanks(header[0])))
    throw sheet_error(sheet_fault::first_column, file, header[0], columns);
  std::vector<bool> seen(loci.size(), false);
  for (std::size_t c = 1; c < header.size(); ++c) {
    const std::string name(trim_blanks(header[c]));
    const auto found = locus_of_name.find(name);
    if (found == locus_of_name.end()) throw sheet_error(sheet_fault::unknown_column, file, name, columns);
    if (seen[found->second]) throw sheet_error(sheet_fault::duplicate_column, file, name, columns);
    seen[found->second] = true;
    loci[found->second].column = c;
  }
  for (std::size_t k = 0; k < loci.size(); ++k)
    if (!seen[k]) throw sheet_error(sheet_fault::missing_column, file, loci[k].name, columns);

  batch_sheet_builder sheet;
  // lines[i].line is the sheet's own line number, kept for messages even though empty lines were
  // skipped.
  for (std::size_t i = 1; i < lines.size(); ++i) sheet.add(read_row(lines[i].line, lines[i].fields, loci));
  return sheet.take();
}

}  // namespace velmora
