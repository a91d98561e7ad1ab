/*
 * Turns the program's error objects into one-line English messages for standard error. Each
 * describe overload first builds a location from the error's file, line, site or sample. It then
 * appends a sentence chosen by a switch over the error's fault. Several faults pack their detail
 * as "|"-separated fields, which detail_fields splits and the text functions read by position.
 * Text that comes from files passes through terminal_text, and describe_failure rethrows a
 * captured exception so that the matching describe overload, or a general fallback, handles it.
 */
#include "messages.h"

#include <new>
#include <cstdint>

#include "base/c_format.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

// The fields of a "|"-separated detail.
std::vector<std::string> detail_fields(const std::string& detail) {
  // Splits at every '|' and keeps empty fields, so "a||b" gives "a", "", "b". A string without '|'
  // comes back as one field, so the result is never empty.
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t bar = detail.find('|', start);
    // At the last field `bar` is npos, and substr with npos as the length takes the rest of the
    // string.
    fields.push_back(detail.substr(start, bar == std::string::npos ? bar : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// The detail is converted for the terminal once. The bad_subject_count case compares the raw
// detail against "missing" instead.
std::string input_fault_text(const input_error& e) {
  const std::string detail = terminal_text(e.detail());
  // Each fault returns its own sentence. A value the switch does not handle falls through to the
  // generic text after it.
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
    case input_fault::allele_text:
      return "the allele table's line is not UTF-8 or holds a character code page 932 lacks";
    case input_fault::allele_row_kind:
      return "the row \"" + detail + "\" is none of loci, allele, class";
    // The detail is "row|fields found|fields needed". For example, "loci|3|5" gives "the loci row
    // has 3 fields; it needs 5".
    case input_fault::allele_row_fields: {
      const std::vector<std::string> f = detail_fields(detail);
      return "the " + f[0] + " row has " + f[1] + " fields; it needs " + f[2];
    }
    case input_fault::allele_loci: {
      const std::vector<std::string> f = detail_fields(detail);
      // An empty first field means no loci row came before the allele rows. The second field then
      // lists the data file's loci.
      if (f[0].empty()) return "the allele rows need a loci row before them naming the data file's loci " + f[1];
      return "the loci row names " + f[0] + "; the data file's loci are " + f[1] + " (once, in this order)";
    }
    case input_fault::allele_letter: {
      const std::vector<std::string> f = detail_fields(detail);
      return "the locus " + f[0] + " has no allele \"" + f[1] + "\" (its alleles: " + f[2] + "; * for any)";
    }
    case input_fault::allele_word:
      return "the class row names \"" + detail + "\", which no allele row gives as its name or function";
  }
  return "unreadable input (" + detail + ")";
}

// "1 locus", "2 loci".
std::string loci_count(const std::string& count) { return count + (count == "1" ? " locus" : " loci"); }
// Like loci_count, the singular is chosen only when the count is exactly the text "1".
std::string was_were(const std::string& count) { return count == "1" ? " was" : " were"; }

// Two ways to sites of unique names, for the refusals that meet sites sharing one.
constexpr char unique_names_hint[] =
    "give the loci as CHROM:POS:REF:ALT, or name the sites so with "
    "bcftools annotate --set-id '%CHROM:%POS:%REF:%ALT'";

// "01", "plink", or "words:AFFECTED/UNAFFECTED" (either may be empty: the default's 1 or 0).
std::string status_coding_text(const std::string& coding) {
  // The text after "words:" and up to '/' is the affected value, and the text after '/' is the
  // unaffected one. For example, "words:case/control" gives "case affected, control unaffected".
  // An empty side falls back to 1 or 0.
  if (coding.starts_with("words:")) {
    const std::size_t slash = coding.find('/');
    const std::string affected = coding.substr(6, slash - 6), unaffected = coding.substr(slash + 1);
    return terminal_text(affected.empty() ? "1" : affected) + " affected, " +
           terminal_text(unaffected.empty() ? "0" : unaffected) + " unaffected; 9, -9, NA or empty unknown";
  }
  // Any coding other than "plink" or "words:..." is described as the default 1/0 coding.
  return coding == "plink" ? "2 affected, 1 unaffected; 0, -9, NA or empty unknown"
                           : "1 affected, 0 unaffected; 9, -9, NA or empty unknown";
}

// The detail is "coding|coding the values fit (empty if none)|value|value...".
std::string status_values_text(const std::string& detail) {
  const std::vector<std::string> f = detail_fields(detail);
  std::string values;
  // The fields from the third on are the values that did not fit. Each is quoted, and they are
  // joined with ", ", for example "\"yes\", \"no\"".
  for (std::size_t k = 2; k < f.size(); ++k) values += (k > 2 ? ", \"" : "\"") + terminal_text(f[k]) + "\"";
  const char* coding = f[0] == "plink"              ? "of --status-coding plink"
                       : f[0].starts_with("words:") ? "of --case-value and --control-value"
                                                    : "used without --status-coding plink";
  std::string text = "the status column holds values that are no status in the coding " + std::string(coding) +
                     " (" + status_coding_text(f[0]) + "): " + values + "; ";
  // A non-empty second field names a coding the values do fit, so the message points there instead
  // of giving the general advice.
  if (!f[1].empty())
    return text + "they fit " + (f[1] == "plink" ? "--status-coding plink" : "the default coding (leave out --status-coding plink)");
  return text + "write the status as 1 and 0 (or as 2 and 1 with --status-coding plink), or name the "
                "table's words with --case-value and --control-value (case and control, TRUE and FALSE, ...)";
}

// The column asked for, the header's columns, and a ;-separated header named as such.
std::string missing_column_text(const std::string& detail) {
  // The detail is "asked column|header columns". When there is only one field, the message names
  // just the missing column.
  const std::vector<std::string> f = detail_fields(detail);
  std::string text = "the header has no column " + terminal_text(f[0]);
  if (f.size() < 2) return text;
  text += " (its columns: " + terminal_text(f[1]) + ")";
  // A header list with ';' but no ',' is taken as a ;-separated table, and the message suggests
  // re-saving it.
  if (f[1].find(',') == std::string::npos && f[1].find(';') != std::string::npos)
    text += "; the table is ;-separated, as spreadsheets write CSV in some languages: save it TAB- or "
            "comma-separated";
  return text;
}

// The detail is "affected|unaffected|unknown|source". A source of "fam" means the status came from
// the .fam; otherwise the source is the coding used to read the table.
std::string one_sided_text(const std::string& detail) {
  const std::vector<std::string> f = detail_fields(detail);
  std::string text = "the subjects chosen are " + f[0] + " affected, " + f[1] + " unaffected and " + f[2] +
                     " unknown: an estimation needs affected and unaffected subjects";
  if (f[3] == "fam")
    return text + " (the .fam's status reads 2 affected, 1 unaffected, 0 or -9 unknown; a table in another "
                  "coding can be given with --phenotypes)";
  return text + " (the status was read as " + status_coding_text(f[3]) + "; " +
         (f[3] == "plink" ? "without --status-coding plink it reads 1 affected, 0 unaffected)"
                          : "--status-coding plink reads 2 affected, 1 unaffected)");
}

// Several faults choose their wording by an exact detail value, such as "UTF-16", "families
// differ", "dosages", "1" or "two sites fit". Any other detail gets the general sentence of that
// fault.
std::string import_fault_text(const import_error& e) {
  const std::string& d = e.detail();
  switch (e.fault()) {
    case import_fault::cannot_open:
      return "cannot open the file (" + d + ")";
    case import_fault::malformed:
      if (d == "UTF-16")
        return "the table is UTF-16 text (a spreadsheet's \"Unicode text\"): save it as UTF-8 or code page 932 "
               "text, TAB- or comma-separated";
      return "the file cannot be read: " + d;
    case import_fault::duplicate_sample:
      if (d == "families differ")
        return "the sample ID is given twice, in two families (--sample-names fid_iid names the samples FID_IID, "
               "as plink2 does)";
      return "the sample ID is given twice";
    case import_fault::multi_allelic:
      return "the site has " + d + " alleles; name the locus as CHROM:POS:REF:ALT to take that ALT (subjects "
             "carrying another ALT are then coded unknown and counted), or split the sites with bcftools norm "
             "-m- first, then " + unique_names_hint + " (a subject carrying the ALT of a sister record is coded "
             "unknown)";
    case import_fault::symbolic_allele:
      return "the allele " + terminal_text(d) + " names no bases (a symbolic allele or *); only sites with their "
             "alleles spelt out can be imported";
    case import_fault::not_diploid:
      if (d == "1")
        return "the call is haploid (a male's chrX outside the pseudo-autosomal regions?); a genotype code "
               "needs two alleles: --haploid unknown codes such calls unknown and counts them";
      return "the call has " + d + " alleles; only diploid calls can be imported";
    case import_fault::bad_allele:
      return "the call names allele " + d + ", which the site does not have";
    case import_fault::no_genotypes:
      if (d == "dosages")
        return "the site has no GT genotypes, only imputed GP or DS: --hard-call-threshold T makes calls of "
               "them (a call where the dosage lies within T of 0, 1 or 2, as plink2 does; else unknown)";
      return "the site has no GT genotypes (nor GP or DS with --hard-call-threshold)";
    case import_fault::build_needed:
      return "whether this chrX position lies in a pseudo-autosomal region depends on the genome build: give "
             "--build 37 or --build 38";
    case import_fault::duplicate_locus:
      if (d == "two sites fit")
        return "two sites of the file fit this locus (by name, or by position with its alleles): the same "
               "site twice? (bcftools norm --rm-dup exact keeps one)";
      if (d == "requested twice") return "the locus name is not unique (requested twice)";
      return "the locus name is not unique (" + d + "): " + unique_names_hint;
    case import_fault::locus_not_found:
      return "no site of this name (an ID, CHROM:POS or CHROM:POS:REF:ALT) is in the file";
    case import_fault::too_few_loci:
      // A non-empty `e.site()` marks a search in a region. This matches the ", region " prefix
      // that describe adds for these two faults.
      return loci_count(d) + was_were(d) + " found" + (e.site().empty() ? "" : " in the region") +
             "; at least 2 are needed";
    case import_fault::too_many_loci:
      return loci_count(d) + was_were(d) + " found" + (e.site().empty() ? "" : " in the region") +
             "; at most 16 are possible";
    case import_fault::chromosome_absent:
      // For this fault the site is the chromosome asked for, so it appears here and describe
      // leaves it out of the prefix.
      return "no site lies on chromosome " + terminal_text(e.site()) +
             " (chr10 and 10, chrX and X, chrM and MT are taken as one); the file's chromosomes are " +
             terminal_text(d);
    case import_fault::no_locus_by_name:
      return "none of the data file's loci (" + terminal_text(d) +
             ") is a site of this file, looked up by name only: the data file records no positions (a data "
             "file written by velmora-cli import records them), or name the sites so with bcftools annotate";
    case import_fault::no_locus_by_place:
      return "none of the data file's loci (" + terminal_text(d) +
             ") is a site of this file, looked up by name and by chromosome and position with their alleles";
    case import_fault::bed_magic:
      return "not a SNP-major PLINK 1 .bed (its first bytes must be 6c 1b 01)";
    case import_fault::bed_size:
      return "the .bed does not match the .bim and .fam: " + d;
    case import_fault::missing_column:
      return missing_column_text(d);
    case import_fault::duplicate_table_id:
      return "the sample ID appears a second time";
    case import_fault::no_matching_ids: {
      const std::vector<std::string> f = detail_fields(d);
      return "no sample ID of the table is a sample of the cohort (the table has " + terminal_text(f[0]) +
             ", ...; the cohort " + terminal_text(f.size() > 1 ? f[1] : "") + ", ...)";
    }
    case import_fault::status_values:
      return status_values_text(d);
    case import_fault::one_sided_cohort:
      return one_sided_text(d);
    case import_fault::no_subjects:
      return "no sample is left to write";
    case import_fault::name_too_long:
      return "its line of the data file would be " + d + " bytes long; at most 78 are possible" +
             (e.sample().empty() ? "" : " (--sample-names index names the subjects S000001, ...)");
    case import_fault::not_cp932:
      return "\"" + terminal_text(d) + "\" has no code page 932 form";
    case import_fault::bad_target: {
      const std::vector<std::string> f = detail_fields(d);
      // The fields are counted from the end: the target is third to last, the entry count second
      // to last and the locus count last. With fewer than three fields, the whole detail is the
      // target and the entry count reads "?".
      const std::string& target = f.size() >= 3 ? f[f.size() - 3] : d;
      const std::string entries = f.size() >= 3 ? f[f.size() - 2] : "?", loci = f.back();
      if (e.file() == "--target-alleles")
        return "\"" + terminal_text(target) + "\" names " + entries + (entries == "1" ? " allele" : " alleles") +
               " for " + loci_count(loci) + ": one allele name (or *) per locus is needed, in the order of the loci";
      // The counts are compared as text. When they are equal the length is right, so the fault
      // must be a character other than 0, 1 or *; for example, "01x" for 3 loci.
      if (entries != loci)
        return "the target pattern \"" + terminal_text(target) + "\" has " + entries +
               (entries == "1" ? " character" : " characters") + " for " + loci_count(loci) +
               ": exactly one of 0, 1 or * per locus is needed";
      return "the target pattern \"" + terminal_text(target) + "\" must be 0, 1 or * per locus";
    }
    case import_fault::bad_target_allele: {
      const std::vector<std::string> f = detail_fields(d);
      return "the site has no allele " + terminal_text(f[0]) + "; its alleles are " +
             terminal_text(f.size() > 1 ? f[1] : "") + " (or * for any)";
    }
  }
  return "unusable input (" + d + ")";
}

// The detail is the column or line the fault concerns. describe adds the file name in front and,
// when known, the header's columns after.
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
    case sheet_fault::utf16:
      return "the sample sheet is UTF-16 text (a spreadsheet's \"Unicode text\"): save it as UTF-8 or code "
             "page 932 text, TAB-separated";
    case sheet_fault::open_quote:
      return "the quote (\") opened on line " + e.detail() + " of the sample sheet is never closed";
  }
  return "unusable sample sheet";
}

// Missing rates above this get a warning: the estimation leans on few typed subjects there.

}  // namespace

// Valid UTF-8 is passed through unchanged, and anything else is converted as code page 932. Bytes
// from either encoding can therefore be printed.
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
  // For the two locus-count faults, the site names a region rather than one site. The prefix words
  // it accordingly.
  const bool region = e.fault() == import_fault::too_few_loci || e.fault() == import_fault::too_many_loci;
  if (!e.site().empty() && e.fault() != import_fault::chromosome_absent)
    where += (region ? ", region " : ", site ") + terminal_text(e.site());
  if (!e.sample().empty()) where += ", sample " + terminal_text(e.sample());
  return where + ": " + import_fault_text(e);
}

namespace {

std::string subject_name(int subject) {
  // Subject 0 is the genotype entered by the user, and every other number is a subject of the
  // file.
  return subject == 0 ? std::string("the entered genotype") : c_format("subject %d", subject);
}

// Divides by 2^30, so 1073741824 bytes give 1.0.
double gibibytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0); }

// The run's total against the limit, the subjects that weigh most, and what helps.
std::string describe_excess(const diplotype_excess& x) {
  // The run's size in memory is the diplotype count times the bytes per diplotype. For example,
  // 100000000 diplotypes at 64 bytes give 6.4e9 bytes, printed as 6.0 GiB.
  std::string text = c_format(
      "the data are too ambiguous: the run would hold %lld diplotypes (%.1f GiB), more than the "
      "limit of %lld (%.1f GiB of memory at %lld bytes a diplotype; --memory-limit sets it). "
      "Most diplotypes:",
      static_cast<long long>(x.diplotypes), gibibytes(x.diplotypes * x.bytes_per_diplotype),
      static_cast<long long>(x.limit), gibibytes(x.memory_limit),
      static_cast<long long>(x.bytes_per_diplotype));
  // The separator starts as a space after the colon and becomes ", " after the first subject,
  // which gives a comma-separated list.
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
      // When an excess report is attached, describe_excess writes the whole message and `e.what()`
      // is not appended.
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
    case estimation_fault::no_target:
      text = "the target line of the data file marks every locus * (no target haplotype is chosen, as "
             "import writes it without --target): choose one with velmora-cli scan, then import again "
             "with --target or --target-alleles";
      break;
  }
  // `e.what()` is added in parentheses only when it is non-empty.
  const std::string what = terminal_text(e.what());
  return what.empty() ? text : text + " (" + what + ")";
}

std::string describe(const numeric_error& e) { return "numerical failure: " + terminal_text(e.what()); }

std::string describe(const output_error& e) {
  return "cannot write " + terminal_text(e.file()) + ": " + terminal_text(e.reason());
}

std::string describe(const sheet_error& e) {
  const std::string text = terminal_text(e.file()) + ": " + sheet_fault_text(e);
  return e.columns().empty() ? text : text + " (the header's columns: " + e.columns() + ")";
}

std::string describe_failure(const std::exception_ptr& failure) {
  // The specific error types are caught first, then bad_alloc, then any std::exception, then
  // anything else. bad_alloc must come before std::exception, because it derives from it and would
  // otherwise be caught there.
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
  } catch (const command_error& e) {
    // command_error carries its own message, so no describe overload is used for it.
    return e.describe();
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return terminal_text(e.what());
  } catch (...) {
    return "unknown failure";
  }
}

// Every error line carries the program name as a prefix and ends with a newline.
std::string error_line(const std::string& text) { return "velmora-cli: " + text + "\n"; }

std::string genotype_code_not_a_number(const std::string& code) {
  return "each genotype code must be a number (0, 1, 2 or 3), got \"" + code + "\"";
}

std::string genotype_code_out_of_range(const std::string& code) {
  return "genotype code " + code + " is not 0, 1, 2 or 3";
}

// Each phenotype the control table knows is listed on its own indented line after the first line.
std::string unknown_phenotype(const std::string& phenotype, const std::string& control_file,
                              const std::vector<std::string>& known) {
  std::string text = "Error: phenotype \"" + phenotype + "\" is not in " + control_file +
                     ". Its phenotypes are:\n";
  for (const std::string& name : known) text += "  " + name + "\n";
  return text;
}

// Used when one output name must serve several phenotypes; without the field, every phenotype
// would write to the same file.
std::string needs_phenotype_field(const std::string& option, const std::string& value) {
  return option + " \"" + value +
         "\": with several phenotypes (or all) it must hold {phenotype}, which becomes each "
         "phenotype's name as a file name";
}

std::string bad_shard_number(const std::string& text) {
  // K and N are 1-based, so "3/4" is the third of four shards.
  return "--shard \"" + text + "\": expected K/N, the K-th of N shards (1 <= K <= N)";
}

std::string no_phenotypes(const std::string& control_file) {
  return terminal_text(control_file) + ": the control table names no phenotype";
}

std::string unnamed_phenotype(const std::string& control_file) {
  return terminal_text(control_file) +
         ": an entry has an empty phenotype name, which no file name can stand for";
}

// The message says no file was left half-written: outputs that were not complete do not remain as
// partial files.
std::string stopped_by_signal(const std::string& signal) {
  return "stopped by " + signal + " before its outputs were complete; no file was left half-written";
}
