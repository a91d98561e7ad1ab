/*
 * These tests check how text_line_reader splits files into lines and what it records for each
 * line: its text, full length, trailing LF, embedded NUL and line number. Every file is read
 * twice, once straight from its path and once from a text_file_image of it. read_all fails the
 * test when the two reads disagree on any line field, or when the image size differs from the
 * reader's file_size. The cases cover line endings, a CR LF pair that falls on either side of a
 * read boundary, truncation by a keep limit, NUL flagging and refusal of paths that are not
 * regular files.
 */
#include "text/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "records/faults.h"
#include "reader_test_files.h"

using namespace velmora;

namespace {

// One line a file case should yield, given by its text after line-ending removal and whether an LF
// ended it.
struct expected_line {
  std::string text;
  bool had_lf;
};

// A template, so the same read loop serves both a path and a text_file_image; the single text_line
// is refilled on each read and copied into the vector.
template <class Source>
std::vector<text_line> lines_of(const Source& source, std::size_t keep) {
  text_line_reader reader(source, keep);
  std::vector<text_line> lines;
  text_line line;
  while (reader.read(line)) lines.push_back(line);
  return lines;
}

// Compares every field, so two sources agree only when they match on text, measured length, LF,
// NUL flag and numbering alike.
bool same_lines(const std::vector<text_line>& a, const std::vector<text_line>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].text != b[i].text || a[i].length != b[i].length || a[i].had_lf != b[i].had_lf ||
        a[i].has_nul != b[i].has_nul || a[i].number != b[i].number)
      return false;
  return true;
}

// The lines read from the file, checked to be those read from its image in memory.
std::vector<text_line> read_all(const std::string& path, std::size_t keep = text_line_reader::unlimited) {
  const std::vector<text_line> lines = lines_of(path, keep);
  const text_file_image image(path);
  // A fresh reader is built here only to ask the file size, which must equal the image's byte
  // count.
  EXPECT_EQ(image.bytes().size(), text_line_reader(path).file_size());
  EXPECT_TRUE(same_lines(lines, lines_of(image, keep))) << path << ": the image reads otherwise";
  return lines;
}

TEST(TextLines, LinesAsTextModeReadsThem) {
  struct file_case {
    const char* what;
    std::string bytes;
    std::vector<expected_line> lines;
  };
  // A CR is dropped only when it sits directly before an LF. So "a\r\r\n" keeps one CR, and a CR
  // at end of file stays.
  const file_case cases[] = {
      {"LF", "a\nb\n", {{"a", true}, {"b", true}}},
      {"CR LF", "a\r\nb\r\n", {{"a", true}, {"b", true}}},
      {"lone CR stays", "a\rb\n", {{"a\rb", true}}},
      {"only the last CR before LF goes", "a\r\r\n", {{"a\r", true}}},
      {"last line without LF", "a\nb", {{"a", true}, {"b", false}}},
      {"CR at the very end stays", "a\nb\r", {{"a", true}, {"b\r", false}}},
      {"empty lines", "\n\r\n\n", {{"", true}, {"", true}, {"", true}}},
      {"empty file", "", {}},
  };
  scratch_folder folder;
  for (const file_case& c : cases) {
    const std::vector<text_line> lines = read_all(folder.write("f.txt", c.bytes));
    ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].text) << c.what << " line " << i + 1;
      EXPECT_EQ(lines[i].length, c.lines[i].text.size()) << c.what;
      EXPECT_EQ(lines[i].had_lf, c.lines[i].had_lf) << c.what;
      // Line numbers count from 1.
      EXPECT_EQ(lines[i].number, static_cast<int>(i) + 1) << c.what;
      EXPECT_FALSE(lines[i].has_nul) << c.what;
    }
  }
}

TEST(TextLines, CrLfAcrossTheReadBuffer) {
  scratch_folder folder;
  // With before = 65535 the CR is at offset 65535 and the LF at 65536, so the pair straddles that
  // boundary; the other lengths put it just before, or near 131072.
  for (std::size_t before : {65534u, 65535u, 65536u, 131071u}) {
    const std::string first(before, 'x');
    const std::vector<text_line> lines = read_all(folder.write("f.txt", first + "\r\nnext\n"));
    ASSERT_EQ(lines.size(), 2u) << before;
    EXPECT_EQ(lines[0].text, first) << before;
    EXPECT_EQ(lines[1].text, "next") << before;
  }
}

TEST(TextLines, KeepLimitStillMeasuresTheWholeLine) {
  scratch_folder folder;
  const std::vector<text_line> lines =
      read_all(folder.write("f.txt", std::string(300, 'x') + "\r\nshort\n" + std::string(100000, 'y')), 79);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text.size(), 79u);
  EXPECT_EQ(lines[0].length, 300u);
  EXPECT_EQ(lines[1].text, "short");
  EXPECT_EQ(lines[2].length, 100000u);
  EXPECT_EQ(lines[2].text.size(), 79u);
}

TEST(TextLines, NulBytesAreFlaggedPerLine) {
  scratch_folder folder;
  // The length 8 is given explicitly because the embedded NUL would otherwise end the literal at
  // "a\nb".
  const std::vector<text_line> lines = read_all(folder.write("f.txt", std::string("a\nb\0c\nd\n", 8)));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].has_nul);
  EXPECT_TRUE(lines[1].has_nul);
  EXPECT_EQ(lines[1].text, std::string("b\0c", 3));
  EXPECT_FALSE(lines[2].has_nul);
}

TEST(TextLines, OnlyRegularFilesOpen) {
  scratch_folder folder;
  // A FIFO would block a plain open until a writer comes: it must be refused at once.
  ASSERT_EQ(::mkfifo(folder.path("fifo").c_str(), 0600), 0);
  for (const std::string& path : {folder.path("missing"), folder.path(""), folder.path("fifo")}) {
    // Both the image constructor and the streaming reader must refuse each path with the same
    // fault.
    for (const bool whole : {false, true}) {
      try {
        if (whole) text_file_image image(path);
        else text_line_reader reader(path);
        ADD_FAILURE() << path << ": opened";
      } catch (const input_error& e) {
        EXPECT_EQ(e.fault(), input_fault::cannot_open) << path;
        EXPECT_EQ(e.file(), path);
        EXPECT_FALSE(e.detail().empty()) << path;
      }
    }
  }
}

}  // namespace
