// The patients' reports of `batch --reports`: what each good row's page shows, and the program
// velmora-report (beside velmora-cli) that draws them, so that the command line itself never
// loads Qt's GUI libraries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/patient_report.h"
#include "batch/risk_batch.h"
#include "batch/sample_sheet.h"
#include "input/genotype_choices.h"
#include "text/text_lines.h"

// The time the reports carry: SOURCE_DATE_EPOCH when it is set, else none (the clock). Throws
// std::runtime_error when it is set to anything but a count of seconds.
std::optional<std::int64_t> reports_time_from_environment();

// "2026/12/14": the day of `time` in UTC, or today's local date without one.
std::string report_date(std::optional<std::int64_t> time);

// What a report shares with the others of its phenotype.
struct report_basis {
  std::string phenotype;  // UTF-8
  std::string description;  // cp932, the data file's description line
  std::string data_file;  // cp932, as the control table names it
  std::string data_sha256;
  std::vector<velmora::data_file_locus> loci;  // data-file order
  std::string date;
  velmora::report_settings settings;
};

// The description line of the data file (its first line that is not a comment), cp932.
std::string data_file_description(const velmora::text_file_image& data_file);

// The report of a good row with its estimate (made with figures).
velmora::patient_report make_patient_report(const report_basis& basis, const velmora::batch_row& row,
                                            const velmora::batch_estimate& estimate,
                                            const std::string& file);

// The program that draws reports, beside this one; throws std::runtime_error when it is missing.
std::string report_program();

// Has `program` write the reports into `folder` (which must exist), `programs` of them side by
// side, each drawing a part; with a `book` name, one program draws them all as its pages. Returns,
// per report, an empty text when its file was written, else why not (a program that cannot run or
// fails gives its part's reports its reason).
std::vector<std::string> draw_reports(const std::string& program, const std::string& folder,
                                      const std::vector<velmora::patient_report>& reports,
                                      std::optional<std::int64_t> time, unsigned programs,
                                      const std::string& book = {});
