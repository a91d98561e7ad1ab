// Every message of the command line in English, in this one place: the wording of the library's
// typed failures and of the command line's own. Names and texts from the library (code page 932)
// are shown in UTF-8.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "base/errors.h"
#include "input/cohort_import.h"
#include "sample_sheet.h"
#include "shard_table.h"

// "FILE, line N: what is wrong" (no line for faults of the whole file); an import error also
// names the site and the sample.
std::string describe(const input_error& e);
std::string describe(const import_error& e);
std::string describe(const estimation_error& e);
std::string describe(const numeric_error& e);
std::string describe(const output_error& e);
std::string describe(const sheet_error& e);
std::string describe(const shard_error& e);

// Any failure in words: the typed ones as above, others by what they say.
std::string describe_failure(const std::exception_ptr& failure);

// "velmora-cli: TEXT" and a line feed, the form of every error on standard error.
std::string error_line(const std::string& text);

// A file name or text for the terminal: kept when it is UTF-8 already (names typed on the command
// line), else read as code page 932 (names from the control table).
std::string terminal_text(const std::string& text);

// The problem with one code of --genotype ("0,1,3").
std::string genotype_code_not_a_number(const std::string& code);
std::string genotype_code_out_of_range(const std::string& code);

// The control table has no phenotype of that name (UTF-8); `known` are its phenotypes (UTF-8).
std::string unknown_phenotype(const std::string& phenotype, const std::string& control_file,
                              const std::vector<std::string>& known);

// The status cell of a results table: "ok", why the row was not read, or why its estimation
// failed. One TSV cell: no TAB or line end in it.
std::string row_status(const batch_row& row);
std::string failed_status(const std::string& reason);

// The closing line of a batch on standard error; `scope` says of which part of a run it speaks
// (empty for the whole of one phenotype).
std::string batch_summary(const std::string& scope, std::size_t samples, std::size_t genotypes,
                          std::size_t bad, std::size_t failed);
// "NAME: ", "shard K/N: " or "NAME, shard K/N: "; `phenotype` empty when it goes without saying,
// `shards` 0 for an unsharded run.
std::string batch_scope(const std::string& phenotype, std::size_t shard, std::size_t shards);

// Usage errors of batch.
std::string needs_phenotype_field(const std::string& option, const std::string& value);
std::string bad_shard_number(const std::string& text);
std::string no_phenotypes(const std::string& control_file);
// A control table entry whose phenotype name is empty, which no file name can stand for.
std::string unnamed_phenotype(const std::string& control_file);

// "\r[#######.......] 35/100 genotypes", a line feed after the last.
std::string progress_bar(std::size_t done, std::size_t total);

// The summary of an import for standard error: samples read, kept and left out, the phenotype
// counts, each locus's missing rate and allele frequencies, warnings for monomorphic loci and
// for missing rates over 20 %.
std::string import_summary(const cohort_genotypes& cohort, const chosen_subjects& chosen,
                           const import_options& options);
// The closing line of an import.
std::string import_written(const std::string& file, std::size_t loci, std::size_t subjects);
