// Typed failures of the layers above base/: what is wrong with an input file, a cohort to import,
// a sample sheet or an estimation run. They carry what went wrong and where; the window (in
// Japanese) and the command line (in English) each turn them into words in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/failures.h"

namespace velmora {

// What is wrong with an input file (control table or genotype data file).
enum class input_fault {
  cannot_open,           // missing, unreadable, or a folder; detail: the system's reason
  empty_file,            // no line at all
  ends_early,            // detail: what line was expected
  line_too_long,         // a data file line of more than 78 bytes; detail: its length
  binary_data,           // a NUL byte in a text line
  too_many_loci,         // detail: the locus count read
  too_few_loci,          // fewer than 2 loci; detail: the locus count read
  bad_subject_count,     // negative or unreadable subject count; detail: the count read
  locus_fields,          // a locus line without an allele name
  subject_fields,        // a subject line with fewer than L + 2 fields; detail: fields found
  code_out_of_range,     // a genotype code outside 0..3; detail: "locus k: code c"
  target_pattern_missing,
  target_pattern_too_long,  // detail: the pattern
  counts_changed,        // the header no longer matches the counts read at selection
  // An allele table (a phenotype's named alleles and classes):
  allele_text,           // not UTF-8, or a character code page 932 lacks
  allele_row_kind,       // a row that is none of loci, allele, class; detail: its first field
  allele_row_fields,     // detail: "kind|fields found|fields expected"
  allele_loci,           // the loci row differs from the data file's loci, or comes after allele
                         // rows or not at all; detail: "the table's|the data file's", comma-separated
  allele_letter,         // an allele the locus lacks; detail: "locus|letter|first/second"
  allele_word,           // a class row's word that no allele row gives as name or function; detail: it
};

class input_error : public std::runtime_error {
 public:
  input_error(input_fault fault, std::string file, int line, std::string detail = {});
  input_fault fault() const { return fault_; }
  const std::string& file() const { return file_; }  // as the caller named it (cp932)
  int line() const { return line_; }                 // 1-based physical line; 0 = whole file
  const std::string& detail() const { return detail_; }

 private:
  input_fault fault_;
  std::string file_;
  int line_;
  std::string detail_;
};

// What is wrong with a cohort to import (VCF or BCF, a PLINK 1 fileset, a phenotype table) or with
// the genotype data file it would make.
enum class import_fault {
  cannot_open,         // detail: the system's reason
  malformed,           // not readable as its format (a truncated or broken file); detail: what
  duplicate_sample,    // sample: the ID given twice
  multi_allelic,       // site; detail: the allele count
  symbolic_allele,     // a chosen site's allele is symbolic or "*"; site; detail: the allele
  not_diploid,         // site, sample; detail: the number of alleles called
  bad_allele,          // a call of an allele the site does not have; site, sample
  no_genotypes,        // the site has no GT field; site; detail: "dosages" when it has GP or DS
  build_needed,        // a chrX site whose pseudo-autosomal status differs between the builds; site
  duplicate_locus,     // two wanted sites (or two requests) of one name; site
  locus_not_found,     // site: the requested name
  too_few_loci,        // detail: the count found; site: the region, if one was given
  too_many_loci,       // detail: the count found; site: the region, if one was given
  chromosome_absent,   // no site on the region's chromosome; site: it; detail: the file's chromosomes
  no_locus_by_name,    // the patients' file has none of the data file's loci, looked up by name;
                       // detail: the loci
  no_locus_by_place,   // the same, looked up by name and by chromosome and position
  bed_magic,           // the .bed does not start with the SNP-major magic bytes
  bed_size,            // detail: "expected E bytes, found F"
  missing_column,      // the phenotype table has no such column; detail: the column name
  duplicate_table_id,  // line, sample
  no_matching_ids,     // no ID of the phenotype table is a sample of the cohort; detail: a few
                       // IDs of each, "table IDs|sample IDs"
  status_values,       // the status column holds values the coding does not know; line: the first;
                       // detail: "coding|the other coding if they fit it, else empty|value|..."
  one_sided_cohort,    // no affected or no unaffected subject; detail:
                       // "affected|unaffected|unknown|source" (fam, or the table's coding)
  no_subjects,         // no sample is left to write
  name_too_long,       // a data file line over 78 bytes; sample or site; detail: its length
  not_cp932,           // a character code page 932 cannot hold; sample or site; detail: it
  bad_target,          // not one entry per locus; detail: "target|entries|loci"
  bad_target_allele,   // --target-alleles names an allele the site lacks; site; detail: "allele|A/B"
};

class import_error : public std::runtime_error {
 public:
  import_error(import_fault fault, std::string file, std::string detail = {}, int line = 0,
               std::string site = {}, std::string sample = {});
  import_fault fault() const { return fault_; }
  const std::string& file() const { return file_; }      // as the caller named it
  int line() const { return line_; }                     // 1-based text line; 0 = none
  const std::string& site() const { return site_; }      // locus name or CHROM:POS; "" = none
  const std::string& sample() const { return sample_; }  // sample ID as read; "" = none
  const std::string& detail() const { return detail_; }

 private:
  import_fault fault_;
  std::string file_;
  int line_;
  std::string site_, sample_, detail_;
};

// What makes a sample sheet (the patients' genotypes of a batch) unusable as a whole.
enum class sheet_fault {
  empty,             // no header line
  first_column,      // the header does not start with sample_id; detail: the first column
  unknown_column,    // detail: the column name
  duplicate_column,  // detail: the column name
  missing_column,    // detail: the locus name
  duplicate_locus,   // the data file has two loci of this name; detail: the name
  utf16,             // saved as UTF-16 ("Unicode text")
  open_quote,        // a quoted field never closed; detail: its line
};

class sheet_error : public std::runtime_error {
 public:
  // `columns`: the header's columns, ", "-separated, for the faults of a column.
  sheet_error(sheet_fault fault, std::string file, std::string detail, std::string columns = {});
  sheet_fault fault() const { return fault_; }
  const std::string& file() const { return file_; }      // as the caller named it
  const std::string& detail() const { return detail_; }  // UTF-8
  const std::string& columns() const { return columns_; }  // UTF-8

 private:
  sheet_fault fault_;
  std::string file_;
  std::string detail_;
  std::string columns_;
};

// Why an estimation run cannot go ahead.
enum class estimation_fault {
  too_few_loci,         // fewer than 2 loci: no diplotypes, no haplotypes
  too_many_loci,        // more than 16 loci
  too_many_diplotypes,  // a genotype (or the whole run) would need more than the memory limit
  unknown_mode,         // the data file names no known inheritance model
  code_out_of_range,    // a genotype code outside 0..3 (the keyed-in genotype)
  code_count,           // the keyed-in genotype has not one code per locus
  no_target,            // the target marks every locus *: no haplotype is chosen (a scan's data file)
};

// A subject whose genotype has many diplotypes (0 = the keyed-in genotype).
struct ambiguous_subject {
  int subject = 0;
  int unknown_loci = 0, heterozygous_loci = 0;
  std::int64_t diplotypes = 0;
};

// Why a run was refused for memory: its diplotypes (summed over packs) against the most the
// memory limit allows, and the subjects with the most diplotypes, most first.
struct diplotype_excess {
  std::int64_t diplotypes = 0;
  std::int64_t limit = 0;
  std::int64_t memory_limit = 0;         // bytes
  std::int64_t bytes_per_diplotype = 0;  // what the run holds a diplotype, on average
  std::vector<ambiguous_subject> most_ambiguous;
};

class estimation_error : public std::runtime_error {
 public:
  estimation_error(estimation_fault fault, std::string what_arg, int subject = -1,
                   int unknown_loci = 0, int heterozygous_loci = 0);
  // too_many_diplotypes; subject() and the locus counts are those of the most ambiguous subject.
  estimation_error(diplotype_excess excess, std::string what_arg);
  estimation_fault fault() const { return fault_; }
  int subject() const { return subject_; }  // 0 = the keyed-in genotype, -1 = none
  int unknown_loci() const { return unknown_loci_; }
  int heterozygous_loci() const { return heterozygous_loci_; }
  // Set for a refusal for memory, else null.
  const diplotype_excess* excess() const { return excess_.get(); }

 private:
  estimation_fault fault_;
  int subject_, unknown_loci_, heterozygous_loci_;
  std::shared_ptr<const diplotype_excess> excess_;  // shared: copying an exception cannot throw
};

}  // namespace velmora
