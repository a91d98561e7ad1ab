#include "messages.h"

#include <new>
#include <cstdint>

#include "base/c_format.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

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

// One TSV cell: no TAB or line end in it.
std::string one_cell(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string sheet_fault_text(const sheet_error& e) {
  switch (e.fault()) {
    case sheet_fault::empty:
      return "the sample sheet is empty: it needs a header line (sample_id, then one column per locus)";
    case sheet_fault::first_column:
      return "the first column of the sample sheet's header must be sample_id, not \"" + e.detail() + "\"";
    case sheet_fault::unknown_column:
      return "the sample sheet has a column \"" + e.detail() + "\" that is no locus of the data file";
    case sheet_fault::duplicate_column:
      return "the sample sheet has the column \"" + e.detail() + "\" twice";
    case sheet_fault::missing_column:
      return "the sample sheet has no column for the locus \"" + e.detail() + "\"";
    case sheet_fault::duplicate_locus:
      return "the data file has two loci named \"" + e.detail() +
             "\", so a sheet cannot tell them apart";
  }
  return "unusable sample sheet";
}

std::string row_fault_text(const batch_row& row) {
  switch (row.fault) {
    case row_fault::none:
      break;
    case row_fault::column_count:
      return "wrong number of columns (" + row.fault_detail + ")";
    case row_fault::empty_sample_id:
      return "empty sample_id";
    case row_fault::bad_code:
      return "genotype code not 0, 1, 2 or 3 at " + row.fault_detail;
    case row_fault::unknown_choice:
      return "no such genotype choice at " + row.fault_detail;
    case row_fault::absent_locus:
      return "the file has no site " + row.fault_detail + " (--absent-loci unknown takes it as unknown)";
    case row_fault::allele_mismatch:
      return "the alleles at " + row.fault_detail + " are not those of the data file";
  }
  return "unreadable row";
}

std::string import_fault_text(const import_error& e) {
  const std::string& d = e.detail();
  switch (e.fault()) {
    case import_fault::cannot_open:
      return "cannot open the file (" + d + ")";
    case import_fault::malformed:
      return "the file cannot be read: " + d;
    case import_fault::duplicate_sample:
      return "the sample ID is given twice";
    case import_fault::multi_allelic:
      return "the site has " + d + " alleles; only bi-allelic sites can be imported (split them with "
             "bcftools norm -m- first)";
    case import_fault::not_diploid:
      return "the call has " + d + " alleles; only diploid calls can be imported";
    case import_fault::bad_allele:
      return "the call names allele " + d + ", which the site does not have";
    case import_fault::no_genotypes:
      return "the site has no GT genotypes";
    case import_fault::duplicate_locus:
      return "the locus name is not unique (" + d + ")";
    case import_fault::locus_not_found:
      return "no site of this name (an ID, or CHROM:POS for a site without ID) is in the file";
    case import_fault::too_few_loci:
      return d + " loci were found; at least 2 are needed";
    case import_fault::too_many_loci:
      return d + " loci were found; at most 16 are possible";
    case import_fault::bed_magic:
      return "not a SNP-major PLINK 1 .bed (its first bytes must be 6c 1b 01)";
    case import_fault::bed_size:
      return "the .bed does not match the .bim and .fam: " + d;
    case import_fault::missing_column:
      return "the header has no column " + d;
    case import_fault::duplicate_table_id:
      return "the sample ID appears a second time";
    case import_fault::no_matching_ids:
      return "no sample ID of the table is a sample of the cohort";
    case import_fault::no_subjects:
      return "no sample is left to write";
    case import_fault::name_too_long:
      return "its line of the data file would be " + d + " bytes long; at most 78 are possible" +
             (e.sample().empty() ? "" : " (--sample-names index names the subjects S000001, ...)");
    case import_fault::not_cp932:
      return "\"" + terminal_text(d) + "\" has no code page 932 form";
    case import_fault::bad_target:
      return "the target pattern \"" + d + "\" must be 0, 1 or * per locus, at most one per locus";
  }
  return "unusable input (" + d + ")";
}

std::string frequency_text(const std::string& allele, double frequency) {
  return c_format(" %s %.4f", allele.c_str(), frequency);
}

}  // namespace

std::string terminal_text(const std::string& text) {
  return is_valid_utf8(text) ? text : cp932_to_utf8(text);
}

std::string describe(const input_error& e) {
  const std::string where = e.line() > 0 ? c_format("%s, line %d", terminal_text(e.file()).c_str(), e.line())
                                         : terminal_text(e.file());
  return where + ": " + input_fault_text(e);
}

std::string describe(const import_error& e) {
  std::string where = terminal_text(e.file());
  if (e.line() > 0) append_format(where, ", line %d", e.line());
  if (!e.site().empty()) where += ", site " + terminal_text(e.site());
  if (!e.sample().empty()) where += ", sample " + terminal_text(e.sample());
  return where + ": " + import_fault_text(e);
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
    case estimation_fault::code_count:
      text = "the entered genotype needs one code per locus";
      break;
  }
  const std::string what = terminal_text(e.what());
  return what.empty() ? text : text + " (" + what + ")";
}

std::string describe(const numeric_error& e) { return "numerical failure: " + terminal_text(e.what()); }

std::string describe(const output_error& e) {
  return "cannot write " + terminal_text(e.file()) + ": " + terminal_text(e.reason());
}

std::string describe(const sheet_error& e) { return terminal_text(e.file()) + ": " + sheet_fault_text(e); }

std::string describe(const shard_error& e) {
  const std::string where = e.line() > 0 ? c_format("%s, line %d: ", terminal_text(e.file()).c_str(), e.line())
                            : e.file().empty() ? std::string() : terminal_text(e.file()) + ": ";
  const std::string other = terminal_text(e.other());
  switch (e.fault()) {
    case shard_fault::not_a_shard_table:
      return where + "not a shard table of velmora-cli batch --shard (expected " +
             (e.detail().empty() ? std::string("a row: its number, TAB, the row, a line feed")
                                 : "the line " + e.detail() + "<TAB>...") +
             ")";
    case shard_fault::rows_cut_short:
      return where + "the shard table is incomplete: it holds " + e.detail() + " rows of the " +
             other + " it announces";
    case shard_fault::foreign:
      return where + "this shard belongs to another run than " + other + " (its " + e.detail() +
             " line differs)";
    case shard_fault::repeated:
      return where + "this shard was given already, as " + other;
    case shard_fault::missing:
      return "shard " + e.detail() + " is missing";
    case shard_fault::row_twice:
      return where + "row " + e.detail() + " of the sheet is in " + other + " too";
    case shard_fault::row_missing:
      return "row " + e.detail() + " of the sheet is in no shard: the shards were cut otherwise";
  }
  return where + "unusable shard table";
}

std::string describe_failure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const input_error& e) {
    return describe(e);
  } catch (const import_error& e) {
    return describe(e);
  } catch (const estimation_error& e) {
    return describe(e);
  } catch (const numeric_error& e) {
    return describe(e);
  } catch (const output_error& e) {
    return describe(e);
  } catch (const sheet_error& e) {
    return describe(e);
  } catch (const shard_error& e) {
    return describe(e);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return terminal_text(e.what());
  } catch (...) {
    return "unknown failure";
  }
}

std::string error_line(const std::string& text) { return "velmora-cli: " + text + "\n"; }

std::string genotype_code_not_a_number(const std::string& code) {
  return "each genotype code must be a number (0, 1, 2 or 3), got \"" + code + "\"";
}

std::string genotype_code_out_of_range(const std::string& code) {
  return "genotype code " + code + " is not 0, 1, 2 or 3";
}

std::string unknown_phenotype(const std::string& phenotype, const std::string& control_file,
                              const std::vector<std::string>& known) {
  std::string text = "Error: phenotype \"" + phenotype + "\" is not in " + control_file +
                     ". Its phenotypes are:\n";
  for (const std::string& name : known) text += "  " + name + "\n";
  return text;
}

std::string row_status(const batch_row& row) {
  if (row.fault == row_fault::none) return "ok";
  if (row.line == 0) return one_cell("bad row: " + row_fault_text(row));
  return one_cell(c_format("bad row (line %d): ", row.line) + row_fault_text(row));
}

std::string failed_status(const std::string& reason) { return one_cell("failed: " + reason); }

std::string batch_summary(const std::string& scope, std::size_t samples, std::size_t genotypes,
                          std::size_t bad, std::size_t failed) {
  return scope + c_format("%zu samples, %zu distinct genotypes estimated, %zu bad rows, %zu failed\n",
                          samples, genotypes, bad, failed);
}

std::string batch_scope(const std::string& phenotype, std::size_t shard, std::size_t shards) {
  std::string scope = phenotype;
  if (shards > 0) scope += c_format("%sshard %zu/%zu", scope.empty() ? "" : ", ", shard, shards);
  return scope.empty() ? scope : scope + ": ";
}

std::string needs_phenotype_field(const std::string& option, const std::string& value) {
  return option + " \"" + value +
         "\": with several phenotypes (or all) it must hold {phenotype}, which becomes each "
         "phenotype's name as a file name";
}

std::string bad_shard_number(const std::string& text) {
  return "--shard \"" + text + "\": expected K/N, the K-th of N shards (1 <= K <= N)";
}

std::string no_phenotypes(const std::string& control_file) {
  return terminal_text(control_file) + ": the control table names no phenotype";
}

std::string progress_bar(std::size_t done, std::size_t total) {
  constexpr std::size_t width = 30;
  const std::size_t filled = total == 0 ? width : done * width / total;
  std::string bar = "\r[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
  bar += c_format("%zu/%zu genotypes", done, total);
  if (done == total) bar += "\n";
  return bar;
}

std::string import_summary(const cohort_genotypes& cohort, const chosen_subjects& chosen, const import_options& options) {
  const import_counts& c = chosen.counts;
  std::string text = c_format("samples read: %zu, kept: %zu", c.samples_read, chosen.subjects.size());
  if (options.phenotypes)
    append_format(text, ", without a phenotype row: %zu (%s)", c.without_phenotype,
                  options.keep_unphenotyped ? "kept as unknown" : "left out");
  if (options.max_unknown_loci >= 0)
    append_format(text, ", more than %d unknown loci: %zu (left out)", options.max_unknown_loci, c.too_many_unknown);
  text += "\n";
  if (options.phenotypes && c.table_ids_elsewhere > 0)
    append_format(text, "phenotype table: %zu IDs are not samples of the cohort\n", c.table_ids_elsewhere);
  append_format(text, "subjects: %zu affected, %zu unaffected, %zu unknown\n", c.affected, c.unaffected, c.unknown);
  const std::vector<locus_summary> loci = summarize_loci(cohort, chosen);
  std::string warnings;
  for (std::size_t k = 0; k < loci.size(); ++k) {
    const cohort_site& site = cohort.sites[k];
    append_format(text, "locus %2zu %s: missing %.1f%%,", k + 1, site.name.c_str(), 100.0 * loci[k].missing_rate);
    text += frequency_text(site.first_allele, loci[k].first_frequency);
    if (!site.second_allele.empty()) text += frequency_text(site.second_allele, loci[k].second_frequency);
    text += "\n";
    if (loci[k].monomorphic) warnings += "warning: locus " + site.name + " is monomorphic among the subjects\n";
    if (loci[k].mostly_missing)
      warnings += c_format("warning: locus %s is missing in %.1f%% of the subjects (more than %.0f%%)\n",
                           site.name.c_str(), 100.0 * loci[k].missing_rate, 100.0 * high_missing_rate);
  }
  return text + warnings;
}

std::string import_written(const std::string& file, std::size_t loci, std::size_t subjects) {
  return c_format("wrote %s: %zu loci, %zu subjects\n", file.c_str(), loci, subjects);
}
