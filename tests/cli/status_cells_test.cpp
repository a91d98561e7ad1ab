#include "status_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace velmora;

namespace {

batch_row bad_row(int line, row_fault fault, std::string detail) {
  batch_row row;
  row.line = line;
  row.fault = fault;
  row.fault_detail = std::move(detail);
  return row;
}

}  // namespace

// A status is one cell of a TSV table: TABs and line ends in a reason must not split the row.
TEST(StatusCells, OneCellEachWhateverTheReasonHolds) {
  EXPECT_EQ(row_status(batch_row{}), "ok");
  EXPECT_EQ(row_status(bad_row(4, row_fault::bad_code, "SNP2")),
            "bad row (line 4): genotype code not 0, 1, 2 or 3 at SNP2");
  EXPECT_EQ(row_status(bad_row(0, row_fault::column_count, "3\tof\n4")), "bad row: wrong number of columns (3 of 4)");
  EXPECT_EQ(failed_status("data.txt, line 2:\r\nthe file\tends"), "failed: data.txt, line 2:  the file ends");
}
