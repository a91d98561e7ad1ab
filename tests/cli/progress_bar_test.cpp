/*
 * Checks the text of progress_bar: a carriage return, a 30-cell bar filled in proportion to done
 * over total, and the count. A line feed follows once done reaches total, and 0 of 0 counts as
 * complete.
 */
#include "progress_bar.h"

#include <gtest/gtest.h>

TEST(ProgressBar, FillsInProportionAndEndsTheLineWhenDone) {
  struct bar_case {
    std::size_t done, total;
    const char* bar;
  };
  const bar_case cases[] = {
      {1, 3, "\r[##########....................] 1/3 genotypes"},
      {3, 3, "\r[##############################] 3/3 genotypes\n"},
      {0, 0, "\r[##############################] 0/0 genotypes\n"},
  };
  for (const bar_case& c : cases) EXPECT_EQ(progress_bar(c.done, c.total), c.bar) << c.done << "/" << c.total;
}
