/*
 * Checks the three index heap sorts, which fill an index array with positions of the values in
 * sorted order: descending for the reverse double sort, ascending for the others. The tests pin
 * the exact order of tied values, check on random inputs with many ties that the index is a
 * permutation and in order, and check that a zero count changes nothing while a negative count, or
 * one beyond either array, raises numeric_error.
 */
#include "numeric/index_heap_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/failures.h"

using namespace velmora;

namespace {

using index_list = std::vector<std::uint32_t>;

// The index starts filled with 99, so any entry the sort did not write shows in the comparison.
index_list reverse_double(const std::vector<double>& values) {
  index_list index(values.size(), 99);
  hpsort_reverse_index_of_double_array(static_cast<int>(values.size()), values, index);
  return index;
}

index_list ascending_double(const std::vector<double>& values) {
  index_list index(values.size(), 99);
  hpsort_index_of_double_array(static_cast<int>(values.size()), values, index);
  return index;
}

index_list ascending_int(const std::vector<std::uint32_t>& values) {
  index_list index(values.size(), 99);
  hpsort_index_of_int_array(static_cast<int>(values.size()), values, index);
  return index;
}

// The order of ties is the one the heap procedure gives; the result texts depend on it.
TEST(IndexHeapSort, TieOrders) {
  // The two 0.2 values at positions 1 and 2 come out as 2 before 1 in both directions, so ties do
  // not keep input order.
  const std::vector<double> values = {0.5, 0.2, 0.2, 0.1};
  EXPECT_EQ(reverse_double(values), (index_list{0, 2, 1, 3}));
  EXPECT_EQ(ascending_double(values), (index_list{3, 2, 1, 0}));
  EXPECT_EQ(ascending_int({5, 2, 2, 1}), (index_list{3, 2, 1, 0}));

  // For n equal values the procedure gives 1, 2, ..., n - 1 and then 0; n = 1 gives just {0}.
  for (std::size_t n = 1; n <= 9; ++n) {
    index_list expected;  // 1, 2, ..., n - 1, 0
    for (std::size_t k = 1; k < n; ++k) expected.push_back(static_cast<std::uint32_t>(k));
    expected.push_back(0);
    EXPECT_EQ(reverse_double(std::vector<double>(n, 0.25)), expected) << "n=" << n;
    EXPECT_EQ(ascending_double(std::vector<double>(n, 0.25)), expected) << "n=" << n;
    EXPECT_EQ(ascending_int(std::vector<std::uint32_t>(n, 7)), expected) << "n=" << n;
  }
}

TEST(IndexHeapSort, OrdersByValue) {
  // A fixed seed keeps the random inputs, and any failure, the same on every run.
  std::mt19937 engine(20240611);
  std::uniform_int_distribution<int> small(0, 40);  // plenty of ties
  for (const int n : {2, 3, 5, 16, 101, 1000}) {
    std::vector<double> values(n);
    std::vector<std::uint32_t> words(n);
    for (int k = 0; k < n; ++k) {
      values[k] = small(engine) * 0.125;
      words[k] = engine();  // the whole unsigned range, above 2^31 too
    }
    // Sorting a copy and comparing it with 0..n-1 proves every position appears exactly once. The
    // order test is non-strict because ties are allowed next to each other.
    const auto check = [n](const index_list& index, auto&& in_order) {
      index_list sorted_index = index;
      std::sort(sorted_index.begin(), sorted_index.end());
      for (int k = 0; k < n; ++k) ASSERT_EQ(sorted_index[k], static_cast<std::uint32_t>(k));
      for (int k = 1; k < n; ++k) ASSERT_TRUE(in_order(index[k - 1], index[k])) << "n=" << n;
    };
    check(reverse_double(values), [&](auto i, auto j) { return values[i] >= values[j]; });
    check(ascending_double(values), [&](auto i, auto j) { return values[i] <= values[j]; });
    check(ascending_int(words), [&](auto i, auto j) { return words[i] <= words[j]; });
  }
}

// A count of 0 leaves the index untouched; a count of 1 writes only index[0], which must be 0.
TEST(IndexHeapSort, EmptyAndInvalidCounts) {
  const std::vector<double> values = {0.3, 0.1};
  index_list index = {42, 43};
  hpsort_reverse_index_of_double_array(0, values, index);
  EXPECT_EQ(index, (index_list{42, 43}));
  hpsort_index_of_double_array(1, values, index);
  EXPECT_EQ(index, (index_list{0, 43}));

  // A negative count, a count beyond the values (3 of 2), and an index shorter than the count all
  // raise numeric_error.
  EXPECT_THROW(hpsort_reverse_index_of_double_array(-1, values, index), numeric_error);
  EXPECT_THROW(hpsort_index_of_double_array(3, values, index), numeric_error);
  index_list short_index(1);
  EXPECT_THROW(hpsort_index_of_double_array(2, values, short_index), numeric_error);
}

}  // namespace
