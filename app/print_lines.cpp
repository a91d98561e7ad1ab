/*
 * Builds the print buffer's lines for one calculation and turns a buffer into a paged job. Each
 * buffer line loses its line end and is wrapped at 79 bytes without splitting a code page 932
 * character. Notes keyed by buffer line are rekeyed to the first print line that buffer line
 * produces, and draw_report_page draws 65 of the resulting lines per page. print_job_lines and
 * print_job_notes must be given the same buffer, because both count lines through wrap_print_line
 * and draw_report_page indexes both results by print line. Text stays in code page 932 until it is
 * converted for drawing.
 */
#include "print_lines.h"

#include <algorithm>
#include <iterator>

#include "base/c_format.h"
#include "text/cp932.h"
#include "text/field_splitter.h"
#include "text/jp_texts.h"

using namespace velmora;

namespace WFA {

namespace {

// Each job line, note and page number goes through here, so Qt only ever receives UTF-8.
QString from_cp932(std::string_view text) { return QString::fromStdString(cp932_to_utf8(text)); }

// Page layout, in hundredths of an inch from the printable area's corner.
constexpr int stamp_x = 600, stamp_y = 80;
constexpr int line_x = 70, line_y = 110, line_step = 15;
constexpr int page_number_x = 645, page_number_y = 1100;

// Genotype notes: indented past "遺伝子型： " (11 bytes of the 10-point font, 0.5 em each) to the
// right edge of an A4 printable area; at most 9 points, one line down to 6, then two half lines.
constexpr int note_x = line_x + 76, note_right = 780;
constexpr qreal note_points = 9, note_smallest_line = 6, note_half_line_points = 5;
constexpr int note_half_line_step = 7;
constexpr std::string_view note_separator = "  ";

// Points at which `bytes` half-width characters of a fixed-pitch font fill the note's width.
qreal note_fit(std::size_t bytes) {
  constexpr qreal hundredths_per_point = 100.0 / 72;
  // Each half-width character is taken as half an em, 0.5 × 100/72 hundredths per point, across
  // the 634-hundredth width (780 − 146). For 120 bytes that gives 634 / 83.3 ≈ 7.6 points; for 60
  // bytes it gives ≈15.2, which draw_note caps at 9. An empty note gets the full 9.
  return bytes == 0 ? note_points : (note_right - note_x) / (bytes * 0.5 * hundredths_per_point);
}

void draw_note(page_surface& surface, const QFont& font, const std::string& note, int y) {
  QFont small = font;
  const qreal fit = note_fit(note.size());
  // One line is used while the fitted size is at least 6 points; a 160-byte note fits at ≈5.7 and
  // takes the two-line branch.
  if (fit >= note_smallest_line) {
    small.setPointSizeF(std::min(note_points, fit));
    surface.draw_text(from_cp932(note), small, note_x, y);
    return;
  }
  // Two half lines, cut between loci nearest the middle.
  std::size_t cut = note.rfind(note_separator, note.size() / 2);
  // The candidates are the last separator at or before the middle and the first one at or after
  // it. For a 40-byte note with separators at 12 and 26, the distances are 8 and 6, so the cut is
  // made at 26.
  const std::size_t after = note.find(note_separator, note.size() / 2);
  if (cut == std::string::npos || (after != std::string::npos && after - note.size() / 2 < note.size() / 2 - cut))
    cut = after;
  // With no separator anywhere, the whole note goes on the first half line and the second stays
  // empty.
  if (cut == std::string::npos) cut = note.size();
  const std::string first = note.substr(0, cut);
  // Skipping the separator's two bytes keeps the second half from starting with spaces.
  const std::string second = cut < note.size() ? note.substr(cut + note_separator.size()) : std::string();
  // Both half lines share one size, set by the longer half and capped at 5 points; this branch has
  // no lower limit.
  small.setPointSizeF(std::min(note_half_line_points, note_fit(std::max(first.size(), second.size()))));
  surface.draw_text(from_cp932(first), small, note_x, y);
  // The second half line sits 7 hundredths below the first, inside the 15-hundredth print line the
  // note sits on.
  surface.draw_text(from_cp932(second), small, note_x, y + note_half_line_step);
}

constexpr std::string_view block_rule_line = "--------------------------------------------------\n";
constexpr std::size_t header_rule_width = 70;

// Lead bytes of the double-byte characters of code page 932; every other byte is one character.
bool is_cp932_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

std::vector<std::string> calculation_block(std::string_view phenotype,
                                           const std::vector<std::string>& genotype_texts,
                                           std::string_view risk_text) {
  std::vector<std::string> block;

  std::string phenotype_line = jp::print_phenotype_line;  // "表現型  ： %s\n"
  // The phenotype bytes are spliced in by replace rather than by a format call, so they are copied
  // exactly as given.
  phenotype_line.replace(phenotype_line.find("%s"), 2, phenotype);
  block.push_back(std::move(phenotype_line));

  const auto loci = genotype_texts.size();
  std::string genotype_line = jp::print_genotype_label;
  // The limit applies to both bounds: with 4 loci all 4 go here; with 13, loci 0–9 go here and
  // 10–12 go on the continuation line.
  for (std::size_t k = 0; k < loci && k < genotype_line_loci; ++k) {
    genotype_line += ' ';
    genotype_line += genotype_texts[k];
  }
  block.push_back(std::move(genotype_line));
  if (loci > genotype_line_loci) {
    std::string continuation = jp::print_continuation;
    for (std::size_t k = genotype_line_loci; k < loci; ++k) {
      continuation += ' ';
      continuation += genotype_texts[k];
    }
    block.push_back(std::move(continuation));
  }

  // This blank line is the one genotype_note_line points to; a note drawn over it leaves every
  // other line of the block where it was.
  block.emplace_back("\n");
  // The risk text ends its lines with CR LF; the splitter cuts at the LF, so each line keeps its CR.
  for (auto& line : splitm(risk_text)) block.push_back(line + '\n');
  block.emplace_back("\n");
  block.emplace_back(block_rule_line);
  block.emplace_back("\n");
  return block;
}

std::string named_genotype_line(const std::vector<std::string>& names,
                                const std::vector<std::string>& genotypes) {
  std::string line;
  // Pairing stops at the shorter list. Pairs are joined by the same two-space separator that
  // draw_note splits on.
  for (std::size_t k = 0; k < names.size() && k < genotypes.size(); ++k) {
    if (k > 0) line += note_separator;
    line += names[k] + ' ' + genotypes[k];
  }
  return line;
}

// The result is an index within calculation_block's output: phenotype 0, genotype 1, then the
// blank line at 2, or at 3 when a continuation line exists. Adding a line before that blank line
// means changing these numbers.
std::size_t genotype_note_line(std::size_t loci) { return loci > genotype_line_loci ? 3 : 2; }

std::string sample_id_line(std::string_view sample_id) {
  return std::string(jp::print_sample_id) + std::string(sample_id);
}

std::string header_rule_line() { return std::string(header_rule_width, '-'); }

std::vector<std::string> wrap_print_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::vector<std::string> pieces;
  // The do-while gives an empty line exactly one empty piece, so a blank buffer line still takes a
  // print line.
  do {
    std::size_t cut = 0;
    while (cut < line.size()) {
      const std::size_t width =
          is_cp932_lead_byte(static_cast<unsigned char>(line[cut])) && cut + 1 < line.size() ? 2 : 1;
      if (cut + width > print_line_bytes) break;
      cut += width;
    }
    pieces.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut);
  } while (!line.empty());
  return pieces;
}

int page_total(std::size_t lines) {
  // This is ceiling division: 130 lines make 2 pages, 131 make 3, and 0 lines make 0.
  return static_cast<int>((lines + print_lines_per_page - 1) / print_lines_per_page);
}

std::vector<std::string> print_job_lines(const std::vector<std::string>& buffer) {
  std::vector<std::string> lines;
  for (const auto& line : buffer) {
    auto pieces = wrap_print_line(line);
    lines.insert(lines.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
  }
  return lines;
}

std::map<std::size_t, std::string> print_job_notes(const std::vector<std::string>& buffer,
                                                   const std::map<std::size_t, std::string>& notes) {
  std::map<std::size_t, std::string> by_job_line;
  std::size_t job_line = 0;
  for (std::size_t n = 0; n < buffer.size(); ++n) {
    if (const auto note = notes.find(n); note != notes.end()) by_job_line.emplace(job_line, note->second);
    // Counting each buffer line's pieces puts a note on the first piece of its line. A note keyed
    // beyond the buffer's end is never copied.
    job_line += wrap_print_line(buffer[n]).size();
  }
  return by_job_line;
}

bool draw_report_page(page_surface& surface, const QFont& font, const std::string& stamp,
                      const std::vector<std::string>& job_lines, int page, int pages,
                      const std::map<std::size_t, std::string>& notes) {
  surface.draw_text(QString::fromStdString(stamp), font, stamp_x, stamp_y);
  const std::size_t first = static_cast<std::size_t>(page - 1) * print_lines_per_page;
  for (int i = 0; i < print_lines_per_page; ++i) {
    const std::size_t n = first + i;
    if (n >= job_lines.size()) break;
    surface.draw_text(from_cp932(job_lines[n]), font, line_x, line_y + line_step * i);
    // Notes are found by print line, so they must come from print_job_notes over the buffer that
    // produced job_lines.
    if (const auto note = notes.find(n); note != notes.end())
      draw_note(surface, font, note->second, line_y + line_step * i);
  }
  surface.draw_text(from_cp932(c_format(jp::print_page_number, page, pages)), font, page_number_x,
                    page_number_y);
  // The result is true while lines remain past this page: with 130 lines page 2 returns false, and
  // with 131 it returns true. `pages` only affects the footer.
  return static_cast<std::size_t>(print_lines_per_page) * page < job_lines.size();
}

}  // namespace WFA
