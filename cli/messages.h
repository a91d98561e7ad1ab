// The command line's wording of failures and usage errors, in English: the library's typed
// failures and the command line's own. Names and texts from the library (code page 932) are shown
// in UTF-8. Status cells, summaries and the progress bar have units of their own.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "command_error.h"
#include "records/faults.h"

// "FILE, line N: what is wrong" (no line for faults of the whole file); an import error also
// names the site and the sample.
std::string describe(const velmora::input_error& e);
std::string describe(const velmora::import_error& e);
std::string describe(const velmora::estimation_error& e);
std::string describe(const velmora::numeric_error& e);
std::string describe(const velmora::output_error& e);
// A sample sheet's fault, with the header's columns for the faults of a column.
std::string describe(const velmora::sheet_error& e);

// Any failure in words: the typed ones as above and the command line's own (command_error),
// others by what they say.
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

// Usage errors of batch.
std::string needs_phenotype_field(const std::string& option, const std::string& value);
std::string bad_shard_number(const std::string& text);
std::string no_phenotypes(const std::string& control_file);
// A control table entry whose phenotype name is empty, which no file name can stand for.
std::string unnamed_phenotype(const std::string& control_file);

// A command stopped by `signal` ("SIGINT", "SIGTERM") at its next check.
std::string stopped_by_signal(const std::string& signal);
