/*
 * Loads a genotype data file into a genotype_data already sized from an earlier read_dat, and sets
 * the inheritance mode and target haplotype of an estimate_set. load_population reads in a fixed
 * order: the header, L locus lines, N subject lines, then the target line right after them. Each
 * stage throws input_error with the file and line on input it cannot use. read_subject fills one
 * subject row from its fields, and the trace text grows in the caller's string as each stage
 * passes.
 */
#include "input/genotype_file.h"

#include <vector>

#include "base/c_format.h"
#include "input/data_file_lines.h"
#include "input/haplotype_texts.h"
#include "records/faults.h"
#include "text/field_splitter.h"

namespace velmora {

namespace {

void read_subject(const text_line& line, const std::string& file, std::int32_t s,
                  genotype_data& g_Data, std::string& trace) {
  const std::int32_t loci = g_Data.Number_of_Loci;
  const std::vector<std::string> fields = splitm(as_read(line));
  // A subject line needs a name, a phenotype and one code per locus, which is L + 2 fields; with L
  // = 3, a line of 4 fields is refused as "4 of 5 fields".
  if (fields.size() < static_cast<std::size_t>(loci) + 2)
    throw input_error(input_fault::subject_fields, file, line.number,
                      c_format("%zu of %d fields", fields.size(), loci + 2));
  // s runs from 1, so row 0 of Subjects is never written here.
  subject_genotype& subject = g_Data.Subjects[static_cast<std::size_t>(s)];
  subject.Name = fields[0];
  subject.phenotype = atoi_field(fields[1]);
  for (std::int32_t j = 0; j < loci; ++j) {
    const std::int32_t code = atoi_field(fields[static_cast<std::size_t>(j) + 2]);
    std::uint8_t stored = 0;
    // A one-allele locus always stores 0; a nonzero code is only noted in the trace together with
    // the subject number.
    if (g_Data.Locus_List[static_cast<std::size_t>(j)].number_of_allele == 1) {
      // A one-allele locus has only the homozygous genotype; whatever the file says is noted.
      if (code != 0) trace += c_format("i=%d fumei =%d\n", s, code);
    } else if (code < 0 || code > 3) {
      throw input_error(input_fault::code_out_of_range, file, line.number,
                        c_format("locus %d: code %d", j + 1, code));
    } else {
      stored = static_cast<std::uint8_t>(code);
    }
    subject.Locus[static_cast<std::size_t>(j)].allele_code = stored;
  }
}

// `source`: a path or a file image.
template <class Source>
int load_population(const Source& source, genotype_data& g_Data, estimate_set& estimate_set,
                    std::string* trace_out) {
  // The trace goes straight into the caller's text, so that it is there when this throws.
  std::string scratch;
  std::string& trace = trace_out != nullptr ? *trace_out : scratch;
  data_file_lines file(source, trace);
  const std::string& inp_filename = file.path();
  text_line line;
  // Only the first line of each of the two head reads is echoed.
  const data_file_header header = read_head(file, line, trace, false);
  check_header(header, file, line.number);
  const std::int32_t L = header.loci;
  const std::int32_t N = header.subjects;
  // The rows were sized when the file was chosen, and a header with other counts could index past
  // them, so it is refused before any row is touched; Number_of_Subjects includes slot 0, hence N
  // + 1.
  if (g_Data.Number_of_Loci != L || g_Data.Number_of_Subjects != N + 1 ||
      g_Data.Locus_List.size() != static_cast<std::size_t>(L) ||
      g_Data.Subjects.size() != static_cast<std::size_t>(N) + 1)
    throw input_error(input_fault::counts_changed, inp_filename, line.number,
                      c_format("%d loci and %d subjects, %d and %d when it was chosen", L, N,
                               g_Data.Number_of_Loci, g_Data.Number_of_Subjects - 1));
  trace += c_format("g_Data->Number_of_Loci    =%d\n", L);
  trace += c_format("g_Data->Number_of_Subjects=%d\n", N + 1);

  for (std::int32_t j = 0; j < L; ++j) {
    const std::string expected = c_format("locus line %d of %d", j + 1, L);
    read_body_line(file, line, expected, nullptr);
    locus_alleles alleles = split_locus_line(line, inp_filename, j + 1);
    locus_data& locus = g_Data.Locus_List[static_cast<std::size_t>(j)];
    // Allele_Name[0] and Allele_Name[1] are the names that a haplotype bit of 0 or 1 selects in
    // haplotype_text.
    locus.number_of_allele = alleles.number_of_allele;
    locus.Allele_Name[0] = std::move(alleles.first);
    locus.Allele_Name[1] = std::move(alleles.second);
  }
  trace += "\n";

  for (std::int32_t s = 1; s <= N; ++s) {
    const std::string expected = c_format("subject line %d of %d", s, N);
    read_body_line(file, line, expected, nullptr);
    read_subject(line, inp_filename, s, g_Data, trace);
  }

  trace += "target\n";
  // The line right after the last subject, comment or not.
  file.read_expected(line, "the target line");
  // Field 0 names the mode and field 1 is the pattern; an absent or empty pattern is refused.
  const std::vector<std::string> fields = splitm(as_read(line));
  if (fields.size() < 2 || fields[1].empty())
    throw input_error(input_fault::target_pattern_missing, inp_filename, line.number);
  const std::string& pattern = fields[1];
  // The pattern may be shorter than L but not longer, because each character needs a locus bit.
  if (pattern.size() > static_cast<std::size_t>(L))
    throw input_error(input_fault::target_pattern_too_long, inp_filename, line.number, pattern);
  std::uint32_t target = 0;
  std::uint32_t mask = 0;
  for (std::size_t j = 0; j < pattern.size(); ++j) {
    // Character j maps to bit L-1-j: with L = 4 and pattern "1*0", target is 8 (1000) and mask is
    // 4 (0100). A character other than '1' or '*' leaves both bits 0, and so do loci past the end
    // of the pattern. L is at most 16 after check_header, so the shift stays inside the word.
    const std::uint32_t bit = std::uint32_t{1} << (static_cast<std::size_t>(L) - 1 - j);
    if (pattern[j] == '1') target |= bit;
    else if (pattern[j] == '*') mask |= bit;
  }
  // estimate_set is written only after every check above has passed.
  estimate_set.mode = mode_of_word(fields[0]);
  estimate_set.target_haplotype = target;
  estimate_set.target_mask = mask;

  trace += c_format(" estimate_set->mode=%d  ", estimate_set.mode) + ck_binary(L, target) + "  " +
           ck_binary(L, mask) + "\n";
  return 0;
}

}  // namespace

int set_dat(const std::string& inp_filename, genotype_data& g_Data, estimate_set& estimate_set,
            std::string* trace) {
  return load_population(inp_filename, g_Data, estimate_set, trace);
}

int set_dat(const text_file_image& inp_file, genotype_data& g_Data, estimate_set& estimate_set,
            std::string* trace) {
  return load_population(inp_file, g_Data, estimate_set, trace);
}

}  // namespace velmora
