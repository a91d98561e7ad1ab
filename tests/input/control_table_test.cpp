/*
 * Checks read_control, which reads a tab-separated control file into an in_file table and returns
 * the phenotype names, each followed by "\n". It also checks control_with_entry, which rewrites
 * control text so that it holds one entry for a given name. Each test writes its input into a
 * scratch_folder, and the path that write returns is passed on to read_control. Only lines of
 * exactly three tab-separated fields become entries, filling the table's count and its three
 * parallel lists in file order. A failing read throws input_error and must leave a table filled by
 * an earlier read unchanged.
 */
#include "input/control_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/faults.h"
#include "text/field_splitter.h"
#include "reader_test_files.h"

using namespace velmora;

namespace {

using names = std::vector<std::string>;

// One control file text, the three parallel lists the table should hold afterwards, and a label
// that is printed when a check fails.
struct table_case {
  const char* what;
  std::string file;
  names phenotypes, data_files, output_files;
};

TEST(ReadControl, EntriesAreTheLinesOfExactlyThreeFields) {
  // Fields are split on every tab, so a trailing tab adds an empty field. "B\tb.txt\tb_out.txt\t"
  // has four fields and is skipped, while "A\ta.txt\t" has three and keeps "" as its output file.
  // Heading and comment lines have one field and are skipped.
  const table_case cases[] = {
      {"heading and two entries", "phenotypes\nA\ta.txt\ta_out.txt\nB\tb.txt\tb_out.txt\n",
       {"A", "B"}, {"a.txt", "b.txt"}, {"a_out.txt", "b_out.txt"}},
      {"CR LF line ends", "A\ta.txt\ta_out.txt\r\nB\tb.txt\tb_out.txt\r\n",
       {"A", "B"}, {"a.txt", "b.txt"}, {"a_out.txt", "b_out.txt"}},
      {"empty third field", "A\ta.txt\t\n", {"A"}, {"a.txt"}, {""}},
      {"two, four and five fields are no entries",
       "A\ta.txt\nB\tb.txt\tb_out.txt\t\nC\tc\td\te\nD\td.txt\td_out.txt\n",
       {"D"}, {"d.txt"}, {"d_out.txt"}},
      {"empty lines and comments", "\n# comment\n\nA\ta\tb\n\n", {"A"}, {"a"}, {"b"}},
      {"empty file", "", {}, {}, {}},
      // Read whole and kept (a fixed buffer would have cut the last entry or lost it).
      {"last line without line feed", "A\ta\tb\nB\tb\tc", {"A", "B"}, {"a", "b"}, {"b", "c"}},
      {"last line ending in a tab without line feed", "A\ta\tb\nB\tb\t", {"A"}, {"a"}, {"b"}},
      {"Japanese name",
       "\x8a\xb4\x8e\xd2\x82\xa0\tdata\\\x95\x5c.txt\tout.txt\n",
       {"\x8a\xb4\x8e\xd2\x82\xa0"}, {"data\\\x95\x5c.txt"}, {"out.txt"}},
  };
  // One folder serves all cases, and each case writes control.txt again before reading it.
  scratch_folder folder;
  for (const table_case& c : cases) {
    // A fresh table for each case, so entries from an earlier case cannot pass for this one.
    in_file table;
    const std::string list = read_control(table, folder.write("control.txt", c.file));
    EXPECT_EQ(table.count, static_cast<int>(c.phenotypes.size())) << c.what;
    EXPECT_EQ(table.phenotype_name, c.phenotypes) << c.what;
    EXPECT_EQ(table.data_file, c.data_files) << c.what;
    EXPECT_EQ(table.output_file, c.output_files) << c.what;
    std::string expected_list;
    // Built from the expected names, so an empty table must return "", not "\n".
    for (const std::string& name : c.phenotypes) expected_list += name + "\n";
    EXPECT_EQ(list, expected_list) << c.what;
  }
}

// A heading alone gives no entries and so an empty list. splitm turns "" into one empty field
// rather than none, and code splitting the list must allow for that.
TEST(ReadControl, EmptyNameListSplitsIntoOneEmptyField) {
  scratch_folder folder;
  in_file table;
  const std::string list = read_control(table, folder.write("control.txt", "heading only\n"));
  EXPECT_EQ(list, "");
  EXPECT_EQ(splitm(list), names{""});
}

TEST(ReadControl, NoLimitOnEntriesOrNameLengths) {
  scratch_folder folder;
  std::string file;
  // 120 entries with names of 300 characters or more, to show that neither the entry count nor the
  // field lengths are capped.
  const std::string long_name(300, 'n');
  for (int i = 0; i < 120; ++i)
    file += long_name + std::to_string(i) + "\t" + long_name + ".txt\tout" + std::to_string(i) + "\n";
  in_file table;
  const std::string list = read_control(table, folder.write("control.txt", file));
  ASSERT_EQ(table.count, 120);
  EXPECT_EQ(table.phenotype_name[119], long_name + "119");
  EXPECT_EQ(table.data_file[0], long_name + ".txt");
  EXPECT_EQ(splitm(list).size(), 120u);
  // Each name is 300 'n' plus one to three digits plus "\n", so the list holds at least 120 * 302
  // = 36240 bytes, above the 30000 checked.
  EXPECT_GT(list.size(), 500u * 60);
}

TEST(ReadControl, UnreadableFileLeavesTheTableAsItWas) {
  scratch_folder folder;
  in_file table;
  // A good read first, so every failing case below can check that the table still holds A.
  read_control(table, folder.write("control.txt", "A\ta\tb\n"));
  // Captures the table by reference, so each call sees the table as the last failing read left it.
  const auto expect_kept = [&table](const char* what) {
    EXPECT_EQ(table.count, 1) << what;
    EXPECT_EQ(table.phenotype_name, names{"A"}) << what;
  };
  struct failing {
    const char* what;
    std::string path;
    input_fault fault;
  };
  std::filesystem::create_directory(folder.path("control_folder"));
  // The NUL case gives an explicit length of 12 so the embedded '\0' is not cut off. Its first
  // line is a valid entry, yet the table must still hold only A, so nothing may be stored before
  // the whole file passes.
  const failing cases[] = {
      {"missing", folder.path("missing.txt"), input_fault::cannot_open},
      {"folder", folder.path("control_folder"), input_fault::cannot_open},
      {"NUL byte", folder.write("nul.txt", std::string("B\tb\tc\nC\t\0\tc\n", 12)), input_fault::binary_data},
  };
  for (const failing& c : cases) {
    try {
      read_control(table, c.path);
      // ADD_FAILURE rather than FAIL, so the loop goes on and expect_kept still runs for this
      // case.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const input_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what;
      EXPECT_EQ(e.file(), c.path) << c.what;
      if (c.fault == input_fault::cannot_open) {
        EXPECT_FALSE(e.detail().empty()) << c.what;
      }
      if (c.fault == input_fault::binary_data) {
        EXPECT_EQ(e.line(), 2) << c.what;
      }
    }
    expect_kept(c.what);
  }
}

// With a folder in place of the file, the detail carries the system's own message for a directory,
// and line() stays 0 because no line was read.
TEST(ReadControl, FolderReasonIsTheSystemsOwn) {
  scratch_folder folder;
  std::filesystem::create_directory(folder.path("control.txt"));
  in_file table;
  try {
    read_control(table, folder.path("control.txt"));
    FAIL() << "no error";
  } catch (const input_error& e) {
    EXPECT_EQ(e.detail(), "Is a directory");
    EXPECT_EQ(e.line(), 0);
  }
}

// Cases cover the line end following the table (CR LF when the table uses it), a missing final
// line feed added before appending, and a replaced last line keeping no line feed. A two-field
// line with the name is no entry, so a new one is appended after it.
TEST(ControlWithEntry, ReplacesTheEntryOfTheNameOrAddsOneKeepingEveryOtherByte) {
  struct entry_case {
    const char* what;
    std::string before, after;
  };
  const entry_case cases[] = {
      {"new table", "", "N\td.txt\te.txt\n"},
      {"added after a heading", "# phenotypes\nA\ta\tb\n", "# phenotypes\nA\ta\tb\nN\td.txt\te.txt\n"},
      {"replaced, CR LF kept", "A\ta\tb\r\nN\told\told_e\r\nB\tc\td", "A\ta\tb\r\nN\td.txt\te.txt\r\nB\tc\td"},
      {"added with the table's CR LF", "A\ta\tb\r\n", "A\ta\tb\r\nN\td.txt\te.txt\r\n"},
      {"last line feed added first", "A\ta\tb", "A\ta\tb\nN\td.txt\te.txt\n"},
      {"a note with the name is no entry", "N\tnote\n", "N\tnote\nN\td.txt\te.txt\n"},
      {"replaced without line feed", "N\tx\ty", "N\td.txt\te.txt"},
  };
  for (const entry_case& c : cases)
    EXPECT_EQ(control_with_entry(c.before, "N", "d.txt", "e.txt"), c.after) << c.what;
}

}  // namespace
