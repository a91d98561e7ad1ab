// Heap sorts of an index array by the values of another array. Not stable: the tie order of this
// exact procedure decides the order of equal rows in the result texts.
#pragma once

#include <cstdint>
#include <span>

namespace velmora {

// index[0..n) such that array[index[0]] >= array[index[1]] >= ...
void hpsort_reverse_index_of_double_array(int n, std::span<const double> array,
                                          std::span<std::uint32_t> index);
// smallest first
void hpsort_index_of_double_array(int n, std::span<const double> array,
                                  std::span<std::uint32_t> index);
void hpsort_index_of_int_array(int n, std::span<const std::uint32_t> array,
                               std::span<std::uint32_t> index);

}  // namespace velmora
