/*
 * Tests to_crlf and three ways of writing files: write_file_atomically for one file, staged_files
 * for files that must all change or none, and write_files_atomically for files that each succeed
 * or fail alone. Each fixture test works in a folder of its own that is removed afterwards.
 * Directory counts after each write show that no temporary file is left behind, whether the write
 * succeeded or failed.
 */
#include "text/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/faults.h"

using namespace velmora;

namespace fs = std::filesystem;

namespace {

// Binary mode, so carriage returns come back exactly as written.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("velmora-text-file-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST(ToCrlf, EveryLineFeedGetsItsCarriageReturnAndNothingElseChanges) {
  // A line feed gets a carriage return even when one already precedes it: "b\r\n" becomes
  // "b\r\r\n", while a lone "\r" stays as it is.
  EXPECT_EQ(to_crlf("a\nb\r\n\nc\r"), "a\r\nb\r\r\n\r\nc\r");
  EXPECT_EQ(to_crlf(""), "");
}

TEST_F(TextFileTest, ReplacesAnExistingFileAndLeavesNoTemporary) {
  const fs::path file = folder_ / "estimates.txt";
  std::ofstream(file) << "old contents that are longer";
  write_file_atomically(file.string(), "new");
  EXPECT_EQ(slurp(file), "new");
  // One entry left: the new contents replaced the file and nothing else remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, WritesThroughALinkAndKeepsTheLink) {
  const fs::path target = folder_ / "target.txt";
  const fs::path link = folder_ / "link.txt";
  std::ofstream(target) << "old";
  fs::create_symlink(target, link);
  // The link survives and its target gets the contents, so the write goes through the link and
  // does not replace it.
  write_file_atomically(link.string(), "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(target), "new");
}

TEST_F(TextFileTest, WritesIntoADeviceOrPipeInPlace) {
  // Renaming a file over /dev/null would replace the device for the whole machine.
  write_file_atomically("/dev/null", "discarded");
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  {
    // Open the reading end first without blocking, then write and read back.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A reader already holds the pipe open, so opening it for writing does not wait for one.
    write_file_atomically(fifo.string(), "through the pipe");
    char buffer[64];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    ASSERT_GT(n, 0);
    received.assign(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, "through the pipe");
  // Still a pipe afterwards: it was written to, not renamed over.
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(TextFileTest, RefusesAFolderAndAMissingFolderWithTheFileNamed) {
  // Both a folder and a path under a folder that does not exist must fail, naming the path exactly
  // as given.
  for (const fs::path& path : {folder_, folder_ / "missing" / "estimates.txt"}) {
    try {
      write_file_atomically(path.string(), "x");
      ADD_FAILURE() << path << " was written";
    } catch (const output_error& e) {
      EXPECT_EQ(e.file(), path.string());
      EXPECT_FALSE(e.reason().empty());
    }
  }
  EXPECT_THROW(write_file_atomically("", "x"), output_error);
}

// Files that belong together: one that cannot be written leaves the others as they were, and no
// temporary behind; once all are staged, commit replaces every one.
TEST_F(TextFileTest, StagedFilesAreReplacedTogetherOrNotAtAll) {
  const fs::path data = folder_ / "data.txt";
  const fs::path control = folder_ / "control.txt";
  std::ofstream(data) << "old data";
  {
    // Leaving this scope without commit must keep the old data and remove the staged temporary.
    staged_files files;
    files.add(data.string(), "new data");
    EXPECT_THROW(files.add((folder_ / "missing" / "control.txt").string(), "x"), output_error);
  }
  EXPECT_EQ(slurp(data), "old data");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

  staged_files files;
  files.add(data.string(), "new data");
  files.add(control.string(), "new control");
  // Staging alone changes nothing; only commit replaces the files.
  EXPECT_EQ(slurp(data), "old data");
  files.commit();
  EXPECT_EQ(slurp(data), "new data");
  EXPECT_EQ(slurp(control), "new control");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

// Files that do not depend on each other: each is written or refused on its own, none half.
TEST_F(TextFileTest, ManyFilesEachWrittenOrRefusedAlone) {
  fs::create_directories(folder_ / "taken.pdf");
  std::ofstream(folder_ / "old.pdf") << "old";
  const std::vector<std::pair<std::string, std::string>> files{
      {(folder_ / "a.pdf").string(), "A"},
      {(folder_ / "taken.pdf").string(), "folder"},
      {(folder_ / "old.pdf").string(), "new"},
      {(folder_ / "missing" / "b.pdf").string(), "B"},
      {"", "no name"}};
  // One reason per file, in input order: empty for success, the system's error text for failures,
  // and "no file name" for an empty path.
  const std::vector<std::string> reasons = write_files_atomically(files);
  ASSERT_EQ(reasons.size(), files.size());
  EXPECT_EQ(reasons[0], "");
  EXPECT_EQ(reasons[1], std::strerror(EISDIR));
  EXPECT_EQ(reasons[2], "");
  EXPECT_EQ(reasons[3], std::strerror(ENOENT));
  EXPECT_EQ(reasons[4], "no file name");
  EXPECT_EQ(slurp(folder_ / "a.pdf"), "A");
  EXPECT_EQ(slurp(folder_ / "old.pdf"), "new");
  EXPECT_TRUE(fs::is_directory(folder_ / "taken.pdf"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 3u);  // a.pdf, old.pdf, taken.pdf: no temporary left
}

}  // namespace
