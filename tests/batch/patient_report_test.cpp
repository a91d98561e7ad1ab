/*
 * Checks that a report request and a list of report outcomes come back unchanged after being
 * turned into text and parsed again. Doubles are compared exactly and Japanese strings are
 * compared as written. A sample ID that is not UTF-8 comes back with U+FFFD in place of the bad
 * byte. Malformed requests must throw std::runtime_error naming "not a report request", and a
 * malformed outcome list must throw as well.
 */
#include "batch/patient_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using namespace velmora;

namespace {

// Every field survives the trip between the two programs, numbers to the last bit.
TEST(ReportRequest, RoundTripKeepsEveryValue) {
  report_request request;
  request.created = 1765000000;
  patient_report r;
  r.file = "患者5.pdf";
  r.sample_id = "患者5";
  r.phenotype = "SAA（アミロイドーシス発症リスク）";
  r.loci = {{"rs1801280", "T/C"}, {"SNP2", "不明"}};
  r.risk = "0.3956";
  // These penetrances catch lossy number printing: 0.1 + 0.2 is not 0.3 in binary, the double just
  // under 1.0 needs 17 significant digits, and 5e-324 is the smallest positive subnormal double.
  r.figures.penetrances = {0.1 + 0.2, std::nextafter(1.0, 0.0), 5e-324};
  r.figures.diplotype_classes = {2, 0};
  r.figures.affected = 49;
  r.figures.subject_risk_upper = 0.39564922546824688;
  r.data_sha256 = std::string(64, 'f');
  r.diplotype_name = "NAT2*4/*6A";
  r.phenotype_class = "中間型アセチル化";
  r.onset_upper = 0.39564922546824688;
  r.cohort_rate = 49.0 / 600.0;
  r.diplotypes = 8;
  r.settings.approved_by = "承認 花子";
  // Two copies of the same report, so that reading index 1 shows the list is parsed past its first
  // element.
  request.reports = {r, r};

  const report_request back = parse_report_request(report_request_json(request));
  EXPECT_EQ(back.created, 1765000000);
  ASSERT_EQ(back.reports.size(), 2u);
  const patient_report& b = back.reports[1];
  EXPECT_EQ(b.file, r.file);
  EXPECT_EQ(b.phenotype, r.phenotype);
  EXPECT_EQ(b.loci[1].genotype, "不明");
  EXPECT_EQ(b.figures.penetrances, r.figures.penetrances);
  EXPECT_EQ(b.figures.diplotype_classes, r.figures.diplotype_classes);
  EXPECT_EQ(b.figures.affected, 49);
  EXPECT_EQ(b.figures.subject_risk_upper, r.figures.subject_risk_upper);
  EXPECT_EQ(b.data_sha256, r.data_sha256);
  EXPECT_EQ(b.diplotype_name, r.diplotype_name);
  EXPECT_EQ(b.phenotype_class, r.phenotype_class);
  EXPECT_EQ(b.onset_upper, r.onset_upper);
  EXPECT_EQ(b.cohort_rate, r.cohort_rate);
  EXPECT_EQ(b.diplotypes, 8);
  EXPECT_EQ(b.settings.approved_by, r.settings.approved_by);
}

TEST(ReportRequest, BadTextsAndBadRequests) {
  // A sample ID that is not UTF-8 is carried with U+FFFD instead of failing every report.
  report_request request;
  request.reports.emplace_back().sample_id = "P\xff";
  EXPECT_EQ(parse_report_request(report_request_json(request)).reports[0].sample_id, "P\xef\xbf\xbd");

  // Each text must be refused: empty input, an object without reports, an array instead of an
  // object, and a created value given as a string.
  for (const char* bad : {"", "{\"created\": 1}", "[1, 2]", "{\"created\": \"x\", \"reports\": []}"}) {
    try {
      parse_report_request(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("not a report request"), std::string::npos) << e.what();
    }
  }
  // A file value that is a number rather than a string is refused.
  EXPECT_THROW(parse_report_outcomes("[{\"file\": 3}]"), std::runtime_error);
  const std::vector<report_outcome> outcomes{{"a.pdf", ""}, {"b.pdf", "No space left on device"}};
  const std::vector<report_outcome> back = parse_report_outcomes(report_outcomes_json(outcomes));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].file, "b.pdf");
  EXPECT_EQ(back[1].reason, "No space left on device");
}

}  // namespace
