/*
 * Tests how sample IDs of a parsed batch sheet become file names. sample_file_names replaces
 * characters unfit for file names, keeps names unique even when they differ only in case, and caps
 * their length. report_file_names also moves reports into numbered subfolders once there are more
 * rows than reports_per_folder.
 */
#include "text_file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_inputs.h"

using namespace velmora;

namespace {

using namespace batch_inputs;

TEST(RiskTextFileNames, SafeAndUniqueNames) {
  const data_file d = load(homozygous + "/data.txt");
  std::string sheet = "sample_id\tSNP1\tSNP2\n";
  const std::string ids[] = {"S1", "../etc/passwd", ".hidden", "..", "a\\b:c*d?e\"f<g>h|i",
                             "s1", "S1", "S1~2", "", "患者", std::string(250, 'x')};
  for (const std::string& id : ids) sheet += id + "\t0\t0\n";
  const batch_sheet parsed = parse_batch_sheet(sheet, d.loci);
  const std::vector<std::string> names = sample_file_names(parsed, ".txt");
  const std::vector<std::string> expected = {
      "S1.txt", "_._etc_passwd.txt", "_hidden.txt", "_..txt",
      "a_b_c_d_e_f_g_h_i.txt", "s1~2.txt", "S1~3.txt", "S1~2~2.txt", "", "患者.txt",
      std::string(200, 'x') + ".txt"};
  ASSERT_EQ(names.size(), expected.size());
  for (std::size_t r = 0; r < names.size(); ++r)
    EXPECT_EQ(names[r], expected[r]) << "sample " << ids[r];
}

// Up to a folder's worth of rows the reports lie flat; beyond, each block of rows has its subfolder,
// bad rows still get no name.
TEST(ReportFileNames, SubfoldersOnlyBeyondAFoldersWorth) {
  const data_file d = load(homozygous + "/data.txt");
  for (const std::size_t rows : {reports_per_folder, reports_per_folder + 1}) {
    std::string sheet = "sample_id\tSNP1\tSNP2\n";
    // Row P1 has code 7, which makes it a bad row, so it gets an empty name.
    for (std::size_t r = 0; r < rows; ++r) sheet += "P" + std::to_string(r) + (r == 1 ? "\t7\t0\n" : "\t0\t0\n");
    const std::vector<std::string> names = report_file_names(parse_batch_sheet(sheet, d.loci));
    ASSERT_EQ(names.size(), rows);
    const bool split = rows > reports_per_folder;
    // Folders are five-digit numbers from 00001. The first reports_per_folder rows fill 00001, and
    // the next row opens 00002.
    EXPECT_EQ(names[0], split ? "00001/P0.pdf" : "P0.pdf");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[reports_per_folder - 1], (split ? "00001/P" : "P") + std::to_string(reports_per_folder - 1) + ".pdf");
    if (split) {
      EXPECT_EQ(names.back(), "00002/P" + std::to_string(reports_per_folder) + ".pdf");
    }
  }
}

}  // namespace
