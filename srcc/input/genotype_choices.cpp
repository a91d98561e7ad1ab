/*
 * Reads the head and locus lines of a genotype data file, from a path or an in-memory image, into
 * per-locus genotype choices, locus names or locus records. read_choices and loci_of follow the
 * same steps: data_file_lines opens the source, read_head and check_header take the header, then
 * read_body_line and split_locus_line take each of the L locus lines in turn. genotype_texts fixes
 * the code order that choice_texts numbers and read_dat joins.
 */
#include "input/genotype_choices.h"

#include "base/c_format.h"
#include "input/data_file_lines.h"
#include "records/faults.h"
#include "text/field_splitter.h"
#include "text/jp_texts.h"

namespace velmora {

namespace {

// One line per genotype code; no line feed after the last.
std::string choice_string(const locus_alleles& alleles) {
  std::string joined;
  for (const std::string& choice : choice_texts(alleles)) joined += (joined.empty() ? "" : "\n") + choice;
  return joined;
}

// `source`: a path or a file image.
template <class Source>
std::vector<std::string> read_choices(const Source& source, std::int32_t& nzaiout,
                                      std::int32_t& ndatout, std::string* trace_out) {
  // Cleared before anything can throw, so a failed read leaves the caller 0 loci; ndatout is
  // written only when every line has been read.
  nzaiout = 0;
  std::string scratch;
  // Without a caller's text the trace is built in a local string and dropped; with one it grows in
  // place, so whatever was written before a throw stays there.
  std::string& trace = trace_out != nullptr ? *trace_out : scratch;
  data_file_lines file(source, trace);
  const std::string& datafl = file.path();
  text_line line;
  // Every line up to the header is echoed, comment lines included.
  const data_file_header header = read_head(file, line, trace, true);
  // The counts go into the trace before check_header, so a refused header still shows the values
  // that were read.
  trace += c_format("nzai=%d,", header.loci);
  trace += c_format("ndat=%d\n", header.subjects);
  check_header(header, file, line.number);

  std::vector<std::string> choices;
  choices.reserve(static_cast<std::size_t>(header.loci) + 1);
  // Slot 0 holds the count field as written, so locus k lands at index k.
  choices.push_back(header.loci_text);
  for (std::int32_t i = 1; i <= header.loci; ++i) {
    // The first line read for a locus is not echoed; the ones after a comment line are.
    const std::string expected = c_format("locus line %d of %d", i, header.loci);
    read_body_line(file, line, expected, &trace);
    choices.push_back(choice_string(split_locus_line(line, datafl, i)));
    trace += c_format("setlocus_ss[%d]=%s\n", i, choices.back().c_str());
  }
  nzaiout = header.loci;
  ndatout = header.subjects;
  return choices;
}

}  // namespace

std::vector<std::string> read_dat(const std::string& datafl, std::int32_t& nzaiout,
                                  std::int32_t& ndatout, std::string* trace) {
  return read_choices(datafl, nzaiout, ndatout, trace);
}

std::vector<std::string> read_dat(const text_file_image& datafile, std::int32_t& nzaiout,
                                  std::int32_t& ndatout, std::string* trace) {
  return read_choices(datafile, nzaiout, ndatout, trace);
}

namespace {

template <class Source>
std::vector<data_file_locus> loci_of(const Source& source) {
  std::string trace;
  data_file_lines file(source, trace);
  text_line line;
  const data_file_header header = read_head(file, line, trace, false);
  check_header(header, file, line.number);
  std::vector<data_file_locus> loci;
  for (std::int32_t i = 1; i <= header.loci; ++i) {
    read_body_line(file, line, c_format("locus line %d of %d", i, header.loci), nullptr);
    const std::vector<std::string> fields = splitm(as_read(line));
    // fields[0] is the locus name; the fourth field is the place when the line has more than three
    // fields, otherwise an empty string.
    loci.push_back({fields[0], split_locus_line(line, file.path(), i), fields.size() > 3 ? fields[3] : std::string()});
  }
  return loci;
}

// Takes the loci by value so that each name can be moved out rather than copied.
std::vector<std::string> names_of(std::vector<data_file_locus> loci) {
  std::vector<std::string> names;
  for (data_file_locus& locus : loci) names.push_back(std::move(locus.name));
  return names;
}

}  // namespace

std::vector<std::string> read_locus_names(const std::string& datafl) { return names_of(loci_of(datafl)); }

std::vector<std::string> read_locus_names(const text_file_image& datafile) {
  return names_of(loci_of(datafile));
}

std::vector<data_file_locus> read_loci(const std::string& datafl) { return loci_of(datafl); }

std::vector<data_file_locus> read_loci(const text_file_image& datafile) { return loci_of(datafile); }

std::vector<std::string> genotype_texts(const locus_alleles& alleles) {
  const std::string& a = alleles.first;
  const std::string& b = alleles.second;
  // A one-allele locus offers only code 0, its homozygous genotype.
  if (alleles.number_of_allele == 1) return {a + "/" + a};
  // Codes 0 to 2 are the first homozygote, the heterozygote and the second homozygote; code 3 is
  // the unknown text.
  return {a + "/" + a, a + "/" + b, b + "/" + b, jp::genotype_unknown};
}

std::vector<std::string> choice_texts(const locus_alleles& alleles) {
  std::vector<std::string> choices = genotype_texts(alleles);
  // Each text is prefixed with its index as the code: for alleles A and G, index 1 becomes
  // "1:A/G".
  for (std::size_t code = 0; code < choices.size(); ++code) choices[code] = std::to_string(code) + ":" + choices[code];
  return choices;
}

}  // namespace velmora
