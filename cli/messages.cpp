#include "messages.h"

#include <cstdint>

#include "base/c_format.h"
#include "text/cp932.h"

namespace {

bool is_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::string input_fault_text(const input_error& e) {
  const std::string detail = terminal_text(e.detail());
  switch (e.fault()) {
    case input_fault::cannot_open:
      return "cannot open the file (" + detail + ")";
    case input_fault::empty_file:
      return "the file is empty";
    case input_fault::ends_early:
      return "the file ends where " + detail + " was expected";
    case input_fault::line_too_long:
      return "the line is " + detail + " bytes long; a line of a genotype data file may have at most 78";
    case input_fault::binary_data:
      return "the line holds a NUL byte; this is not a text file";
    case input_fault::too_many_loci:
      return "the header gives " + detail + " loci; at most 16 are possible";
    case input_fault::too_few_loci:
      return "the header gives " + detail + " loci; at least 2 are needed";
    case input_fault::bad_subject_count:
      if (e.detail() == "missing") return "the header line has no subject count (its second field)";
      return "the subject count of the header is negative or impossible: " + detail;
    case input_fault::locus_fields:
      return "the locus line names no allele (" + detail + "); it needs the locus name, TAB, an allele name";
    case input_fault::subject_fields:
      return "the subject line has too few fields (" + detail +
             "): name, phenotype and one genotype code per locus";
    case input_fault::code_out_of_range:
      return "genotype code outside 0..3 (" + detail + ")";
    case input_fault::target_pattern_missing:
      return "the target line has no target pattern (its second field)";
    case input_fault::target_pattern_too_long:
      return "the target pattern \"" + detail + "\" has more characters than the file has loci";
    case input_fault::counts_changed:
      return "the file has changed since it was chosen: the header now gives " + detail;
  }
  return "unreadable input (" + detail + ")";
}

}  // namespace

std::string terminal_text(const std::string& text) { return is_utf8(text) ? text : cp932_to_utf8(text); }

std::string describe(const input_error& e) {
  const std::string where = e.line() > 0 ? c_format("%s, line %d", terminal_text(e.file()).c_str(), e.line())
                                         : terminal_text(e.file());
  return where + ": " + input_fault_text(e);
}

namespace {

std::string subject_name(int subject) {
  return subject == 0 ? std::string("the entered genotype") : c_format("subject %d", subject);
}

double gibibytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0); }

// The run's total against the limit, the subjects that weigh most, and what helps.
std::string describe_excess(const diplotype_excess& x) {
  std::string text = c_format(
      "the data are too ambiguous: the run would hold %lld diplotypes (%.1f GiB), more than the "
      "limit of %lld (%.1f GiB of memory at %lld bytes a diplotype; --memory-limit sets it). "
      "Most diplotypes:",
      static_cast<long long>(x.diplotypes), gibibytes(x.diplotypes * x.bytes_per_diplotype),
      static_cast<long long>(x.limit), gibibytes(x.memory_limit),
      static_cast<long long>(x.bytes_per_diplotype));
  const char* separator = " ";
  for (const ambiguous_subject& s : x.most_ambiguous) {
    text += c_format("%s%s (%d unknown and %d heterozygous loci, %lld diplotypes)", separator,
                     subject_name(s.subject).c_str(), s.unknown_loci, s.heterozygous_loci,
                     static_cast<long long>(s.diplotypes));
    separator = ", ";
  }
  return text + ". Fewer loci, or leaving out subjects with many unknown codes, helps.";
}

}  // namespace

std::string describe(const estimation_error& e) {
  std::string text;
  switch (e.fault()) {
    case estimation_fault::too_few_loci:
      text = "fewer than 2 loci: there are no haplotypes to estimate";
      break;
    case estimation_fault::too_many_loci:
      text = "more than 16 loci";
      break;
    case estimation_fault::too_many_diplotypes:
      if (e.excess() != nullptr) return describe_excess(*e.excess());
      text = c_format("%s has %d unknown and %d heterozygous loci: listing its diplotypes would take "
                      "more memory than allowed",
                      subject_name(e.subject()).c_str(), e.unknown_loci(), e.heterozygous_loci());
      break;
    case estimation_fault::unknown_mode:
      text = "the target line of the data file names no known inheritance model "
             "(DOMINANT, RECESSIVE or GENOTYPE)";
      break;
    case estimation_fault::code_out_of_range:
      text = "the entered genotype has a code outside 0..3";
      break;
  }
  const std::string what = terminal_text(e.what());
  return what.empty() ? text : text + " (" + what + ")";
}

std::string describe(const numeric_error& e) { return "numerical failure: " + terminal_text(e.what()); }

std::string describe(const output_error& e) {
  return "cannot write " + terminal_text(e.file()) + ": " + terminal_text(e.reason());
}
