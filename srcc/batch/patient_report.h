// One patient's printed report as the batch hands it to the program that draws reports, and the
// JSON text that carries the reports of one batch from the one program to the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "risk/chart_data.h"

namespace velmora {

struct report_locus {
  std::string name;      // the data file's locus name, e.g. "rs1801280"
  std::string genotype;  // allele letters, e.g. "T/C"
};

// What a laboratory puts on every report of a batch: who made the test and how, and who signs it.
// Empty fields are printed as lines to fill in by hand.
struct report_settings {
  std::string laboratory, address, method, specimen, reviewed_by, approved_by, comment;
};

// Texts are UTF-8.
struct patient_report {
  std::string file;  // the PDF's name in the reports folder
  std::string sample_id;
  std::string phenotype;
  std::string description;  // the data file's description line: the drug or trait it is about
  std::string date;     // as printed
  std::string version;  // Velmora's
  std::vector<report_locus> loci;
  // As the results table prints them: its population columns with a prevalence, else the cohort's.
  std::string risk, lower, upper;
  double onset = 0.0, onset_lower = 0.0, onset_upper = 0.0;  // the same values, unrounded
  double cohort_rate = 0.0;  // the data file's share of affected among affected and unaffected
  double prevalence = 0.0;   // the population's the values are carried to; 0: the cohort's values
  std::int32_t diplotypes = 0;  // of the genotype, those below the reporting cut included
  std::string withheld;  // why no onset probability is shown (its class is not estimable); or empty
  std::string caution;   // a thinly informed class it draws on; or empty
  std::string basis;     // what the onset probability is relative to: the cohort or a prevalence
  // With the phenotype's allele table: the most probable diplotype (the breakdown's first row)
  // named, "NAT2*4/*6A", and its phenotype class; else empty.
  std::string diplotype_name, phenotype_class;
  chart_data figures;
  std::string data_file;  // the data file's name and the SHA-256 of its bytes
  std::string data_sha256;
  report_settings settings;
};

struct report_request {
  std::int64_t created = -1;  // seconds since 1970 written into the PDFs; negative: the clock's
  std::vector<patient_report> reports;
  // Empty: one PDF a report, named by its `file`. Else the reports are the pages of this one PDF,
  // with an index of sample IDs to pages beside it (book_index_name).
  std::string book;
};

// "reports.tsv" for the book "reports.pdf": its index, UTF-8, "sample_id<TAB>page" and a line a
// report, pages counted from 1.
std::string book_index_name(const std::string& book);

std::string report_request_json(const report_request& request);
// Throws std::runtime_error saying what is wrong when `json` is not a request.
report_request parse_report_request(std::string_view json);

// What became of one report: an empty reason when its file was written.
struct report_outcome {
  std::string file;  // the path that was to be written
  std::string reason;
};

// The outcomes in request order.
std::string report_outcomes_json(const std::vector<report_outcome>& outcomes);
std::vector<report_outcome> parse_report_outcomes(std::string_view json);

}  // namespace velmora
