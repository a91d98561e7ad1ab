/*
 * Converts the batch's report structures to and from JSON through nlohmann::json's
 * member-by-member mappings, so requests and outcomes travel between the two programs as text.
 * Writing replaces invalid UTF-8, and reading turns any JSON failure into a std::runtime_error
 * naming what was expected.
 */
#include "batch/patient_report.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace velmora {

// Each macro maps the listed members to keys of the same names, both ways; reading needs every
// listed key, and an unlisted member is neither written nor read.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(chart_data, haplotype_labels, haplotype_frequencies, model, target,
                                   penetrance_labels, penetrances, penetrance_lower,
                                   penetrance_upper, penetrance_subjects, penetrance_affected, affected, unaffected, unknown_phenotype,
                                   diplotype_labels, diplotype_probabilities, diplotype_classes,
                                   diplotype_names, phenotype_classes,
                                   subject_risk, subject_risk_lower, subject_risk_upper)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(report_locus, name, genotype)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(report_settings, laboratory, address, method, specimen, reviewed_by,
                                   approved_by, comment)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(patient_report, file, sample_id, phenotype, description, date, version,
                                   loci, diplotype_name, phenotype_class, risk, lower, upper, onset,
                                   onset_lower, onset_upper, cohort_rate, prevalence, diplotypes,
                                   withheld, caution, basis, figures, data_file, data_sha256, settings)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(report_request, created, reports, book)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(report_outcome, file, reason)

namespace {

// Bytes that are not UTF-8 become U+FFFD rather than failing the whole batch's reports.
std::string dump(const nlohmann::json& value) {
  // Compact output with no indentation and no ASCII escaping; invalid bytes are replaced instead
  // of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename T>
T parse(std::string_view json, const char* what) {
  try {
    // Syntax errors and wrong types or missing keys all derive from nlohmann::json::exception, so
    // each is rethrown with the kind named.
    return nlohmann::json::parse(json).get<T>();
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("not a ") + what + ": " + e.what());
  }
}

}  // namespace

std::string report_request_json(const report_request& request) { return dump(request); }

std::string book_index_name(const std::string& book) {
  const std::string_view pdf = ".pdf";
  // "reports.pdf" gives "reports.tsv"; the check is case-sensitive, so "reports.PDF" gives
  // "reports.PDF.tsv" and "out" gives "out.tsv".
  const bool ends_pdf = book.size() >= pdf.size() && book.compare(book.size() - pdf.size(), pdf.size(), pdf) == 0;
  return (ends_pdf ? book.substr(0, book.size() - pdf.size()) : book) + ".tsv";
}

report_request parse_report_request(std::string_view json) {
  return parse<report_request>(json, "report request");
}

std::string report_outcomes_json(const std::vector<report_outcome>& outcomes) { return dump(outcomes); }

std::vector<report_outcome> parse_report_outcomes(std::string_view json) {
  return parse<std::vector<report_outcome>>(json, "list of report outcomes");
}

}  // namespace velmora
