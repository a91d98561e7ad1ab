#include "risk/risk_batch.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <utility>

#include "base/c_format.h"
#include "risk/calc_risk.h"
#include "text/cp932.h"
#include "text/table_text.h"
#include "engine/em_estimation.h"
#include "text/field_splitter.h"
#include "numeric/index_heap_sort.h"
#include "risk/result_texts.h"

namespace {

constexpr std::string_view sample_id_column = "sample_id";
constexpr std::size_t max_file_stem = 200;  // bytes; leaves room for "~N.txt" under 255

struct locus_column {
  std::string name;                  // UTF-8
  std::vector<std::string> choices;  // UTF-8, line c is the choice of code c
  std::size_t column = 0;            // position in the sheet
};

// The code of one cell, or a fault: a lone digit, or a digit, ":" and the rest of its choice line.
row_fault read_cell(std::string_view cell, const locus_column& locus, std::uint8_t& code) {
  if (cell.empty() || cell[0] < '0' || cell[0] > '9') return row_fault::bad_code;
  if (cell.size() > 1 && cell[1] != ':') return row_fault::bad_code;
  const int c = cell[0] - '0';
  if (c > 3) return row_fault::bad_code;
  if (static_cast<std::size_t>(c) >= locus.choices.size()) return row_fault::unknown_choice;
  if (cell.size() > 1 && cell != locus.choices[static_cast<std::size_t>(c)])
    return row_fault::unknown_choice;
  code = static_cast<std::uint8_t>(c);
  return row_fault::none;
}

// The row's codes in data-file order, or its fault.
batch_row read_row(int number, std::string_view line, const std::vector<locus_column>& loci) {
  batch_row row;
  row.line = number;
  const std::vector<std::string_view> fields = split_fields(line, '\t');
  row.sample_id = std::string(trim_blanks(fields[0]));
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

// The most probable diplotype of the keyed-in genotype: the first row of its breakdown.
void take_top_diplotype(const risk_outcome& outcome, batch_estimate& estimate) {
  const estimate_set& table = outcome.record;
  const keyin_diplotypes ranked = rank_keyin_diplotypes(table, outcome.population);
  estimate.diplotypes = table.geno_info[ranked.pack].number_of_combi;
  if (ranked.order.empty()) return;
  const std::span<const diplotype> combi = table.combi_of(ranked.pack);
  const double top = ranked.p_combi[ranked.order[0]];
  if (top < reporting_cut) return;
  const diplotype& d = combi[ranked.order[0]];
  estimate.has_top = true;
  estimate.top_probability = top;
  estimate.top_first = sprint_haplotype(table.haplotype[static_cast<std::size_t>(d.first)], table,
                                        outcome.population);
  estimate.top_second = sprint_haplotype(table.haplotype[static_cast<std::size_t>(d.second)],
                                         table, outcome.population);
}

batch_estimate estimate_one(const risk_request& base, const std::vector<std::uint8_t>& genotype) {
  batch_estimate estimate;
  try {
    risk_request request = base;
    request.genotype = genotype;
    request.estimates_file.clear();
    request.trace_dir.reset();
    const risk_outcome outcome = run_risk_calculation(request);
    estimate.risk = outcome.record.subject_risk;
    estimate.lower = outcome.record.subject_risk_ci[0];
    estimate.upper = outcome.record.subject_risk_ci[1];
    take_top_diplotype(outcome, estimate);
    estimate.risk_text = outcome.risk_text;
  } catch (...) {
    estimate = batch_estimate{};
    estimate.failure = std::current_exception();
  }
  return estimate;
}

void append_number(std::string& out, double value) {
  append_format(out, "\t%.4f\t%.17g", value, value);
}

bool is_unsafe_file_byte(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                      std::string_view::npos;
}

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

sheet_error::sheet_error(sheet_fault fault, std::string detail)
    : std::runtime_error("sample sheet: " + detail), fault_(fault), detail_(std::move(detail)) {}

batch_sheet parse_batch_sheet(std::string_view bytes, const std::vector<std::string>& locus_names,
                              const std::vector<std::string>& choices) {
  const std::vector<std::pair<int, std::string>> lines = table_lines(bytes);
  if (lines.empty()) throw sheet_error(sheet_fault::empty, "the sheet has no header line");

  std::vector<locus_column> loci(locus_names.size());
  std::map<std::string, std::size_t> locus_of_name;
  for (std::size_t k = 0; k < locus_names.size(); ++k) {
    loci[k].name = cp932_to_utf8(locus_names[k]);
    if (k + 1 < choices.size())
      for (const std::string& choice : splitm(choices[k + 1]))
        loci[k].choices.push_back(cp932_to_utf8(choice));
    if (!locus_of_name.emplace(loci[k].name, k).second)
      throw sheet_error(sheet_fault::duplicate_locus, loci[k].name);
  }

  const std::vector<std::string_view> header = split_fields(lines[0].second, '\t');
  if (trim_blanks(header[0]) != sample_id_column)
    throw sheet_error(sheet_fault::first_column, std::string(header[0]));
  std::vector<bool> seen(loci.size(), false);
  for (std::size_t c = 1; c < header.size(); ++c) {
    const std::string name(trim_blanks(header[c]));
    const auto found = locus_of_name.find(name);
    if (found == locus_of_name.end()) throw sheet_error(sheet_fault::unknown_column, name);
    if (seen[found->second]) throw sheet_error(sheet_fault::duplicate_column, name);
    seen[found->second] = true;
    loci[found->second].column = c;
  }
  for (std::size_t k = 0; k < loci.size(); ++k)
    if (!seen[k]) throw sheet_error(sheet_fault::missing_column, loci[k].name);

  batch_sheet sheet;
  std::map<std::vector<std::uint8_t>, std::size_t> index_of_genotype;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    batch_row row = read_row(lines[i].first, lines[i].second, loci);
    if (row.fault == row_fault::none) {
      const auto [it, added] = index_of_genotype.emplace(row.codes, sheet.genotypes.size());
      if (added) sheet.genotypes.push_back(row.codes);
      row.genotype = it->second;
    }
    sheet.rows.push_back(std::move(row));
  }
  return sheet;
}

std::vector<batch_estimate> estimate_genotypes(
    const risk_request& base, const std::vector<std::vector<std::uint8_t>>& genotypes,
    unsigned jobs, const std::function<void(std::size_t, std::size_t)>& progress) {
  std::vector<batch_estimate> estimates(genotypes.size());
  std::atomic<std::size_t> next{0};
  std::mutex progress_lock;
  std::size_t done = 0;
  const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), genotypes.size());
  // Calculations side by side already use the cores: each then runs its steps on one thread.
  risk_request request = base;
  if (threads > 1) request.engine_threads = 1;
  // Each worker takes the next genotype not yet taken and writes only its own slot.
  const auto work = [&] {
    for (std::size_t g = next++; g < genotypes.size(); g = next++) {
      estimates[g] = estimate_one(request, genotypes[g]);
      const std::lock_guard<std::mutex> hold(progress_lock);
      ++done;
      if (progress) progress(done, genotypes.size());
    }
  };
  std::vector<std::jthread> workers;
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  return estimates;
}

std::string batch_table(const std::vector<std::string>& locus_names, const batch_sheet& sheet,
                        const std::vector<batch_estimate>& estimates,
                        const std::vector<std::string>& status) {
  std::string out(sample_id_column);
  for (const std::string& name : locus_names) out += "\t" + cp932_to_utf8(name);
  out +=
      "\trisk\trisk_full\tlower\tlower_full\tupper\tupper_full\tdiplotypes"
      "\ttop_diplotype_1\ttop_diplotype_2\ttop_probability\ttop_probability_full\tstatus\n";
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const batch_row& row = sheet.rows[r];
    out += row.sample_id;
    for (std::size_t k = 0; k < locus_names.size(); ++k)
      out += row.codes.empty() ? std::string("\t") : c_format("\t%d", row.codes[k]);
    const batch_estimate* e =
        row.fault == row_fault::none ? &estimates.at(row.genotype) : nullptr;
    if (e != nullptr && !e->failure) {
      append_number(out, e->risk);
      append_number(out, e->lower);
      append_number(out, e->upper);
      append_format(out, "\t%d", static_cast<int>(e->diplotypes));
      if (e->has_top) {
        out += "\t" + cp932_to_utf8(e->top_first) + "\t" + cp932_to_utf8(e->top_second);
        append_number(out, e->top_probability);
      } else {
        out += "\t\t\t\t";
      }
    } else {
      out += std::string(11, '\t');
    }
    out += "\t" + status.at(r) + "\n";
  }
  return out;
}

std::vector<std::string> risk_text_file_names(const batch_sheet& sheet) {
  std::vector<std::string> names(sheet.rows.size());
  std::set<std::string> taken;  // ASCII-lowered, so names stay distinct on case-blind systems
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const batch_row& row = sheet.rows[r];
    if (row.fault != row_fault::none) continue;
    std::string stem;
    for (const char c : row.sample_id) stem += is_unsafe_file_byte(static_cast<unsigned char>(c)) ? '_' : c;
    if (stem.front() == '.') stem.front() = '_';
    if (stem.size() > max_file_stem) {
      std::size_t cut = max_file_stem;
      while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
      stem.resize(cut);
    }
    std::string name = stem + ".txt";
    for (int n = 2; taken.contains(ascii_lower(name)); ++n) name = c_format("%s~%d.txt", stem.c_str(), n);
    taken.insert(ascii_lower(name));
    names[r] = std::move(name);
  }
  return names;
}
