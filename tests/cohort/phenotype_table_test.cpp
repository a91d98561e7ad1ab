#include "cohort/phenotype_table.h"

#include <gtest/gtest.h>

#include <string>

#include "records/faults.h"
#include "sjis_text.h"

using namespace velmora;

namespace {

TEST(ParsePhenotypeTable, TabOrCommaUtf8OrCp932ColumnsByName) {
  struct table_case {
    const char* what;
    std::string bytes, id_column, status_column;
  };
  const phenotype_table expected = {{"患者1", 1}, {"P2", 0}, {"P3", -1}, {"P4", -1}};
  const std::string tsv = "id\tstatus\n患者1\t1\nP2\t0\n\nP3\t2\nP4\t\n";
  const table_case cases[] = {
      {"TAB, default columns", tsv, "", ""},
      {"comma, CR LF, blanks", "id,status\r\n 患者1 , 1\r\nP2,0\r\nP3,x\r\nP4,\r\n", "", ""},
      {"code page 932", sjis(tsv), "", ""},
      {"BOM", "\xEF\xBB\xBF" + tsv, "", ""},
      {"columns by name", "age\tcase\tname\n40\t1\t患者1\n50\t0\tP2\n60\t-9\tP3\n70\t9\tP4\n", "name", "case"},
  };
  for (const table_case& c : cases)
    EXPECT_EQ(parse_phenotype_table(c.bytes, "t.tsv", c.id_column, c.status_column), expected) << c.what;
}

TEST(ParsePhenotypeTable, RefusesNamingTheLine) {
  struct refusal {
    const char* what;
    std::string bytes, id_column;
    import_fault fault;
    int line;
  };
  const refusal cases[] = {
      {"empty", "", "", import_fault::malformed, 0},
      {"one column", "id\nP1\n", "", import_fault::missing_column, 1},
      {"unknown column", "id\tstatus\nP1\t1\n", "sample", import_fault::missing_column, 1},
      {"short row", "id\tstatus\nP1\t1\nP2\n", "", import_fault::malformed, 3},
      {"empty ID", "id\tstatus\n \t1\n", "", import_fault::malformed, 2},
      {"duplicate ID", "id\tstatus\nP1\t1\n\nP1\t0\n", "", import_fault::duplicate_table_id, 4},
  };
  for (const refusal& c : cases) {
    try {
      parse_phenotype_table(c.bytes, "t.tsv", c.id_column, "");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const import_error& e) {
      EXPECT_EQ(e.fault(), c.fault) << c.what;
      EXPECT_EQ(e.line(), c.line) << c.what;
      EXPECT_EQ(e.file(), "t.tsv") << c.what;
    }
  }
}

}  // namespace
