/*
 * Checks splitm, which cuts a byte string into fields at every tab and every line feed alike,
 * keeping all other bytes, carriage returns, spaces and NULs included, as field data. The cases
 * fix how a delimiter at the very end is treated, how empty input is treated, and that the bytes
 * of double-byte text pass through unchanged.
 */
#include "text/field_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/jp_texts.h"

using namespace velmora;

namespace {

using fields = std::vector<std::string>;

struct split_case {
  const char* name;
  std::string text;
  fields expected;
};

// A single delimiter at the end is dropped, so "A\tB\t" gives two fields, but a tab followed by a
// line feed loses only the line feed, leaving one empty last field; by the same rule empty text,
// "\n" and "\t" all give one empty field.
TEST(Splitm, FieldsFollowTheDelimiterRules) {
  const split_case cases[] = {
      {"tab separated", "A\tB", {"A", "B"}},
      {"final line feed adds no field", "A\tB\n", {"A", "B"}},
      {"final tab adds no field", "A\tB\t", {"A", "B"}},
      {"tab then line feed leaves an empty last field", "A\tB\t\n", {"A", "B", ""}},
      {"two tabs in a row", "A\t\tB", {"A", "", "B"}},
      {"leading tab", "\tA", {"", "A"}},
      {"empty text", "", {""}},
      {"single line feed", "\n", {""}},
      {"single tab", "\t", {""}},
      {"two tabs", "\t\t", {"", ""}},
      {"lines split like tabs", "one\ntwo\nthree\n", {"one", "two", "three"}},
      {"carriage return is an ordinary byte", "A\r\nB\r\n", {"A\r", "B\r"}},
      {"spaces are kept", " A \t B ", {" A ", " B "}},
      // 0x83 0x5C and 0x95 0x5C: trail bytes that are ASCII backslash, never a delimiter.
      {"double-byte text", "\x83\x5c\x83g\t\x95\x5c", {"\x83\x5c\x83g", "\x95\x5c"}},
  };
  for (const split_case& c : cases) EXPECT_EQ(splitm(c.text), c.expected) << c.name;
}

TEST(Splitm, ChoiceStringGivesOneEntryPerCode) {
  // Four entries joined by line feeds with none at the end, so the last entry ends with the
  // unknown-genotype text as raw bytes.
  const std::string choice = std::string("0:A/A\n1:A/G\n2:G/G\n3:") + jp::genotype_unknown;
  const fields entries = splitm(choice);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3], "3:\x95s\x96\xbe");
}

TEST(Splitm, EmbeddedNulIsData) {
  const std::string text("A\0B\tC", 5);
  EXPECT_EQ(splitm(text), (fields{std::string("A\0B", 3), "C"}));
}

TEST(Splitm, SixteenLocusSubjectLineHasEighteenFields) {
  std::string line = "S01\t1";
  // Subject id and status, then one code per locus: 2 + 16 = 18 fields, and the line feed at the
  // end adds none.
  for (int k = 0; k < 16; ++k) line += "\t" + std::to_string(k % 4);
  line += "\n";
  EXPECT_EQ(splitm(line).size(), 18u);
}

}  // namespace
