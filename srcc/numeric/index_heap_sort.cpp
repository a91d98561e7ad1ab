// Heap sort of an index array: the values never move, the indices are ordered by them.

#include "numeric/index_heap_sort.h"

#include <cstddef>
#include <functional>

#include "base/failures.h"

namespace velmora {

namespace {

// The heap is built and taken apart in place on idx[1..n] (a 1-based view of `index`). `before`
// is the order of the result: the sift keeps the element that must come last on top of the heap,
// and each pass moves the top to the end of the unsorted part. Every comparison is strict, so the
// order of equal values is exactly the one this procedure gives (the texts depend on it).
template <class Value, class Before>
void index_heap_sort(int n, std::span<const Value> array, std::span<std::uint32_t> index,
                     Before before) {
  if (n < 0 || static_cast<std::size_t>(n) > array.size() ||
      static_cast<std::size_t>(n) > index.size()) {
    numeric_failure("hpsort: n outside the arrays", n);
  }
  for (int k = 0; k < n; ++k) index[k] = static_cast<std::uint32_t>(k);
  if (n < 2) return;

  auto idx = [&index](unsigned k) -> std::uint32_t& { return index[k - 1]; };
  auto value = [&array](std::uint32_t k) { return array[k]; };

  unsigned l = (static_cast<unsigned>(n) >> 1) + 1;
  unsigned ir = static_cast<unsigned>(n);
  for (;;) {
    std::uint32_t r;
    if (l > 1) {
      // Building the heap: sift the next element of the lower half.
      r = idx(--l);
    } else {
      // Taking it apart: the top goes to the end, the last element is sifted from the top.
      r = idx(ir);
      idx(ir) = idx(1);
      if (--ir == 1) {
        idx(1) = r;
        return;
      }
    }
    unsigned i = l;
    unsigned j = l + l;
    while (j <= ir) {
      if (j < ir && before(value(idx(j)), value(idx(j + 1)))) ++j;
      if (!before(value(r), value(idx(j)))) break;
      idx(i) = idx(j);
      i = j;
      j += j;
    }
    idx(i) = r;
  }
}

}  // namespace

void hpsort_reverse_index_of_double_array(int n, std::span<const double> array,
                                          std::span<std::uint32_t> index) {
  index_heap_sort(n, array, index, std::greater<double>());
}

void hpsort_index_of_double_array(int n, std::span<const double> array,
                                  std::span<std::uint32_t> index) {
  index_heap_sort(n, array, index, std::less<double>());
}

void hpsort_index_of_int_array(int n, std::span<const std::uint32_t> array,
                               std::span<std::uint32_t> index) {
  index_heap_sort(n, array, index, std::less<std::uint32_t>());
}

}  // namespace velmora
