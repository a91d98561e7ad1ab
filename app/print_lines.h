// The lines of the printed report: the block one calculation appends to the print buffer, the two
// header lines and the layout of print lines on pages. All texts are code page 932 bytes.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desktop.h"

namespace WFA {

inline constexpr int print_lines_per_page = 65;
// A print line shows at most this many bytes; a longer one continues on the next line.
inline constexpr std::size_t print_line_bytes = 79;
// Loci on the genotype line; the others go on one continuation line.
inline constexpr int genotype_line_loci = 10;

// The block of one completed calculation: phenotype line, genotype line (and its continuation line
// beyond 10 loci), blank line, every line of the risk text (each keeping its CR, plus LF), blank
// line, rule line, blank line. `genotype_texts` holds the text of every shown locus in order.
std::vector<std::string> calculation_block(std::string_view phenotype,
                                           const std::vector<std::string>& genotype_texts,
                                           std::string_view risk_text);

// The genotype used, locus by locus: "rs1041983 T/T  rs1801280 C/T ..." from the loci's names and
// the genotypes their codes stand for.
std::string named_genotype_line(const std::vector<std::string>& names,
                                const std::vector<std::string>& genotypes);

// Where in a block of `loci` loci the blank line under the genotype lines is: the room where the
// page shows the genotype with locus names, leaving every line of the block where it was.
std::size_t genotype_note_line(std::size_t loci);

// Header line 0 ("検体ID  ：" and the sample ID) and line 1 (70 hyphens).
std::string sample_id_line(std::string_view sample_id);
std::string header_rule_line();

// A buffer line as printed: its line end dropped (line ends draw nothing) and cut into pieces of
// at most 79 bytes, never inside a double-byte character. An empty line stays one empty line.
std::vector<std::string> wrap_print_line(std::string_view line);

// Pages of a job of `lines` print lines: a partly filled page counts as a page.
int page_total(std::size_t lines);

// The print lines of a job: every line of the print buffer wrapped as above, in order.
std::vector<std::string> print_job_lines(const std::vector<std::string>& buffer);

// Notes keyed by buffer line, keyed instead by the job's print line where that buffer line begins.
std::map<std::size_t, std::string> print_job_notes(const std::vector<std::string>& buffer,
                                                   const std::map<std::size_t, std::string>& notes);

// Draws page `page` (1 for the first) of the `pages` of a job: the date stamp at the top, up to 65
// of `job_lines` below it and "(ページ page/pages)" at the foot, all in `font`; a note keyed by a
// print line (a blank one) goes on that line in a smaller size of the font, indented under the
// genotypes, made small enough to fit the width, on two half lines when one would be too small.
// True when another page follows.
bool draw_report_page(page_surface& surface, const QFont& font, const std::string& stamp,
                      const std::vector<std::string>& job_lines, int page, int pages,
                      const std::map<std::size_t, std::string>& notes = {});

}  // namespace WFA
