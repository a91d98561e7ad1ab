/*
 * Checks parse_report_settings on key=value text. Keys may come in any order, with a byte order
 * mark, comment and blank lines, CRLF or LF, blanks trimmed around key and value, and missing keys
 * reading as empty. Faults throw report_settings_error, whose describe() begins with the file name
 * and line.
 */
#include "report_settings.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmora;

namespace {

TEST(ReportSettings, KeysInAnyOrderWithCommentsBlanksAndLineEnds) {
  const std::string text =
      "\xEF\xBB\xBF# printed on every report\r\n"
      "\r\n"
      "  approved_by = 承認 花子 \r\n"
      "laboratory=臨床検査センター\n"
      "comment=SNP typing; a=b stays whole\n"
      "address=\n"
      "\tmethod\t=\tPCR-RFLP法";  // no final line feed
  const report_settings s = parse_report_settings(text, "settings.txt");
  EXPECT_EQ(s.laboratory, "臨床検査センター");
  EXPECT_EQ(s.approved_by, "承認 花子");
  EXPECT_EQ(s.comment, "SNP typing; a=b stays whole");
  EXPECT_EQ(s.method, "PCR-RFLP法");
  // Given empty or left out: lines to fill in.
  EXPECT_EQ(s.address, "");
  EXPECT_EQ(s.specimen, "");
  EXPECT_EQ(s.reviewed_by, "");
  EXPECT_EQ(parse_report_settings("", "empty.txt").laboratory, "");
}

TEST(ReportSettings, AFaultNamesItsFileAndLine) {
  const struct {
    std::string text;
    int line;
    std::string says;
  } cases[] = {
      {"laboratory=A\nlab=B\n", 2, "unknown key \"lab\" (known: laboratory, address, method, specimen,"},
      {"# heading\n\nlaboratory A\n", 3, "\"laboratory A\" is no key=value line"},
      {"method=x\r\nspecimen=y\r\nmethod=z\r\n", 3, "\"method\" given again (first on line 1)"},
      {"specimen=\x8c\x8c\x91\x74\n", 1, "not UTF-8"},  // code page 932
      {"comment=" + std::string(501, 'x') + "\n", 1, "longer than 500 bytes"},
      {"laboratory=ok\naddress=a\x01" "b\n", 2, "a control character"},
  };
  for (const auto& c : cases) {
    try {
      parse_report_settings(c.text, "settings.txt");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const report_settings_error& e) {
      const std::string said = e.describe();
      EXPECT_EQ(said.rfind("settings.txt, line " + std::to_string(c.line) + ": report settings: ", 0), 0u) << said;
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

}  // namespace
