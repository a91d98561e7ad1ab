#include "messages.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "records/faults.h"

using namespace velmora;

namespace {

// The library types a sheet's fault; the command line words it, and a column's fault names the
// header as read.
TEST(Messages, SheetFaultsAreWordedWithTheHeaderOfAColumnsFault) {
  struct wording_case {
    sheet_error error;
    std::string text;
  };
  const wording_case cases[] = {
      {sheet_error(sheet_fault::empty, "s.tsv", "the sheet has no header line"),
       "s.tsv: the sample sheet is empty: it needs a header line (sample_id, then one column per locus)"},
      {sheet_error(sheet_fault::unknown_column, "s.tsv", "rs9", "sample_id, rs1, rs9"),
       "s.tsv: the sample sheet has a column \"rs9\" that is no locus of the data file (the header's "
       "columns: sample_id, rs1, rs9)"},
      {sheet_error(sheet_fault::open_quote, "s.tsv", "2"),
       "s.tsv: the quote (\") opened on line 2 of the sample sheet is never closed"},
  };
  for (const wording_case& c : cases) {
    EXPECT_EQ(describe(c.error), c.text);
    EXPECT_EQ(describe_failure(std::make_exception_ptr(c.error)), c.text);
  }
}

}  // namespace
