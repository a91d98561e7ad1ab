/*
 * Tests the text form of one shard of a results table. shard_table writes a block of # lines, a
 * column header and numbered rows; read_shard_table parses that text back into a shard_file;
 * merge_shard_tables joins shard_files into the original table. The helpers build every shard from
 * one five-row table, so a merge result can be compared with whole_table. Each failure case checks
 * the shard_error's fault and file. It also checks either the line and detail, or the detail and
 * other, so those field contents are part of the behaviour tested. parse_shard_number's k/n syntax
 * is tested on its own.
 */
#include "shard_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string header = "sample_id\tSNP1\tstatus\n";
// The second row has an empty SNP1 cell and a status containing spaces and parentheses, and the
// third has a non-ASCII ID, so a round trip must keep these bytes as they are. Each row keeps its
// own newline, and shard_text passes it on inside the shard_row.
const std::vector<std::string> table_rows = {"P1\t0\tok\n", "P2\t\tbad row (line 3)\n",
                                             "患者3\t1\tok\n", "P4\t0\tok\n", "P5\t2\tok\n"};

// Every shard of a run gets the same phenotype, digests and total row count (5), and only shard
// and shards differ. A test that wants a foreign shard copies this result and changes one field.
shard_origin origin_of(std::size_t shard, std::size_t shards) {
  shard_origin o;
  o.phenotype = "NAT2副作用";
  o.shard = shard;
  o.shards = shards;
  // Each digest is 64 characters of one letter, so a test can swap in another letter to make
  // exactly one mismatch.
  o.data_digest = std::string(64, 'a');
  o.samples_digest = std::string(64, 'b');
  o.rows = table_rows.size();
  return o;
}

// The text of a shard holding the given 1-based rows.
std::string shard_text(const shard_origin& origin, const std::vector<std::size_t>& rows) {
  std::vector<shard_row> lines;
  // Rows are 1-based, so row r takes table_rows[r - 1]. The order given is kept, which lets a test
  // pass rows out of order, such as {5, 1}.
  for (const std::size_t r : rows) lines.push_back({r, table_rows[r - 1]});
  return shard_table(origin, header, lines);
}

// The text the merge must rebuild: the header, then all five rows in their original order.
std::string whole_table() {
  std::string out = header;
  for (const std::string& line : table_rows) out += line;
  return out;
}

TEST(ShardTable, WrittenReadAndMergedBackInSheetOrder) {
  const std::string one = shard_text(origin_of(1, 3), {2, 4});
  // Everything before the column header (the line starting "row\t") is the # block. It holds
  // format 1, the phenotype, k/n, both digests, the total rows (5) and this shard's own row count
  // (2), each as a key, a TAB and a value.
  EXPECT_EQ(one.substr(0, one.find("row\t")),
            "#shard_table\t1\n#phenotype\tNAT2副作用\n#shard\t1/3\n#data_sha256\t" +
                std::string(64, 'a') + "\n#samples_sha256\t" + std::string(64, 'b') +
                "\n#rows\t5\n#shard_rows\t2\n");
  // The first argument is the text itself; the name is what errors carry as their file.
  const shard_file read = read_shard_table(one, "one.tsv");
  EXPECT_EQ(read.origin.phenotype, "NAT2副作用");
  EXPECT_EQ(read.origin.shard, 1u);
  EXPECT_EQ(read.header, header);
  ASSERT_EQ(read.rows.size(), 2u);
  // The second row read back is table row 4, with its original line and newline.
  EXPECT_EQ(read.rows[1].row, 4u);
  EXPECT_EQ(read.rows[1].line, table_rows[3]);

  // Any order of the files, an empty shard among them.
  const std::vector<shard_file> shards = {
      read_shard_table(shard_text(origin_of(3, 4), {}), "3.tsv"),
      read_shard_table(shard_text(origin_of(4, 4), {5, 1}), "4.tsv"),
      read_shard_table(shard_text(origin_of(2, 4), {3}), "2.tsv"),
      read_shard_table(shard_text(origin_of(1, 4), {2, 4}), "1.tsv")};
  // Rows are placed by row number, not by file or shard order. Shard 4's rows 5 and 1 end up last
  // and first, and the empty shard 3 adds nothing.
  EXPECT_EQ(merge_shard_tables(shards), whole_table());
}

TEST(ShardTable, MergeRefusesShardsThatDoNotMakeOneRun) {
  // Builds a shard of a five-row run holding the given rows, reported under name.
  const auto shard = [](std::size_t k, std::size_t n, const std::vector<std::size_t>& rows,
                        const std::string& name) {
    return read_shard_table(shard_text(origin_of(k, n), rows), name);
  };
  // Each of these copies differs from shard 2/2 in exactly one field, so the merge must compare
  // that field between files.
  shard_origin other_data = origin_of(2, 2);
  other_data.data_digest = std::string(64, 'c');
  shard_origin other_sheet = origin_of(2, 2);
  other_sheet.samples_digest = std::string(64, 'c');
  shard_origin other_phenotype = origin_of(2, 2);
  other_phenotype.phenotype = "MTHFR副作用";
  struct merge_case {
    const char* what;
    std::vector<shard_file> shards;
    shard_fault fault;
    std::string file, detail, other;
  };
  // file names the shard at fault and other names the earlier shard it clashes with. detail names
  // the # key that differs, the absent k/n, or the row. For example, with rows {1,2} in a and
  // {2,3,4,5} in b, row 2 is seen again in b, so detail is "2". A lost shard or row has no file to
  // blame, so file and other stay empty.
  const merge_case cases[] = {
      {"missing", {shard(1, 3, {1, 2}, "a"), shard(3, 3, {5}, "c")}, shard_fault::missing, "", "2/3", ""},
      {"repeated", {shard(1, 2, {1, 2}, "a"), shard(1, 2, {1, 2}, "b"), shard(2, 2, {3, 4, 5}, "c")},
       shard_fault::repeated, "b", "", "a"},
      {"other shard count", {shard(1, 2, {1, 2}, "a"), shard(2, 3, {3, 4, 5}, "b")},
       shard_fault::foreign, "b", "#shard", "a"},
      {"other data file",
       {shard(1, 2, {1, 2}, "a"), read_shard_table(shard_text(other_data, {3, 4, 5}), "b")},
       shard_fault::foreign, "b", "#data_sha256", "a"},
      {"other sheet",
       {shard(1, 2, {1, 2}, "a"), read_shard_table(shard_text(other_sheet, {3, 4, 5}), "b")},
       shard_fault::foreign, "b", "#samples_sha256", "a"},
      {"other phenotype",
       {shard(1, 2, {1, 2}, "a"), read_shard_table(shard_text(other_phenotype, {3, 4, 5}), "b")},
       shard_fault::foreign, "b", "#phenotype", "a"},
      {"row twice", {shard(1, 2, {1, 2}, "a"), shard(2, 2, {2, 3, 4, 5}, "b")},
       shard_fault::row_twice, "b", "2", "a"},
      {"row in none", {shard(1, 2, {1, 2}, "a"), shard(2, 2, {3, 5}, "b")},
       shard_fault::row_missing, "", "4", ""},
  };
  for (const merge_case& c : cases) {
    try {
      // A merge that returns at all is a failure; only a shard_error is the expected outcome.
      merge_shard_tables(c.shards);
      ADD_FAILURE() << c.what << ": merged";
    } catch (const shard_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what;
      EXPECT_EQ(e.file(), c.file) << c.what;
      EXPECT_EQ(e.detail(), c.detail) << c.what;
      EXPECT_EQ(e.other(), c.other) << c.what;
    }
  }
}

TEST(ShardTable, ReadRefusesWhatIsNoWholeShardTable) {
  const std::string good = shard_text(origin_of(2, 3), {1, 3});
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    // Replaces the first occurrence of from in a copy of good.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct read_case {
    const char* what;
    std::string text;
    shard_fault fault;
    int line;
    std::string detail;
  };
  // line is the 1-based line the reader blames, and detail is the key it expected there, empty for
  // a bad data row. Row 6 exceeds #rows 5. Cutting the last 3 bytes drops "ok\n", so that row is
  // refused at its own line. A row removed whole is only caught by the row count, with no line and
  // detail "1" for the one row left.
  const read_case cases[] = {
      {"results table", whole_table(), shard_fault::not_a_shard_table, 1, "#shard_table"},
      {"empty", "", shard_fault::not_a_shard_table, 1, "#shard_table"},
      {"other format", replaced("#shard_table\t1", "#shard_table\t2"), shard_fault::not_a_shard_table, 1,
       "#shard_table"},
      {"shard past N", replaced("2/3", "4/3"), shard_fault::not_a_shard_table, 3, "#shard"},
      {"shard zero", replaced("2/3", "0/3"), shard_fault::not_a_shard_table, 3, "#shard"},
      {"rows not a number", replaced("#rows\t5", "#rows\tfive"), shard_fault::not_a_shard_table, 6,
       "#rows"},
      {"no header", good.substr(0, good.find("row\t")), shard_fault::not_a_shard_table, 8, "row"},
      {"row past the table", replaced("3\t患者3", "6\t患者3"), shard_fault::not_a_shard_table, 10, ""},
      {"row zero", replaced("1\tP1", "0\tP1"), shard_fault::not_a_shard_table, 9, ""},
      {"last row cut", good.substr(0, good.size() - 3), shard_fault::not_a_shard_table, 10, ""},
      {"a row lost", good.substr(0, good.rfind("3\t患者3")), shard_fault::rows_cut_short, 0, "1"},
  };
  for (const read_case& c : cases) {
    try {
      read_shard_table(c.text, "s.tsv");
      ADD_FAILURE() << c.what << ": read";
    } catch (const shard_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what;
      EXPECT_EQ(e.file(), "s.tsv") << c.what;
      EXPECT_EQ(e.line(), c.line) << c.what;
      EXPECT_EQ(e.detail(), c.detail) << c.what;
    }
  }
}

// k/n must be plain digits with 1 <= k <= n. A zero k, k above n, n of zero, a sign, a missing
// side and stray leading or trailing characters are all refused.
TEST(ShardNumber, KOfNWithKFromOneToN) {
  struct number_case {
    const char* text;
    bool valid;
    std::size_t shard, shards;
  };
  const number_case cases[] = {{"1/1", true, 1, 1},  {"3/4", true, 3, 4}, {"12/12", true, 12, 12},
                               {"0/3", false, 0, 0}, {"4/3", false, 0, 0}, {"1/0", false, 0, 0},
                               {"1", false, 0, 0},   {"1/", false, 0, 0},  {"/3", false, 0, 0},
                               {"-1/3", false, 0, 0}, {"1/3x", false, 0, 0}, {" 1/3", false, 0, 0}};
  for (const number_case& c : cases) {
    std::size_t shard = 0, shards = 0;
    // Outputs are compared only when the parse succeeds.
    EXPECT_EQ(parse_shard_number(c.text, shard, shards), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(shard, c.shard) << c.text;
      EXPECT_EQ(shards, c.shards) << c.text;
    }
  }
}

}  // namespace
