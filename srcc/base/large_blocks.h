// Memory for the large arrays of a calculation (diplotype lists and the EM kernel's lists). Fresh
// memory costs a page fault per 4 KiB page on first use, which on virtual machines can cost more
// than the arithmetic that fills the array; blocks of a megabyte or more are therefore mapped in
// 2 MiB units and offered to the system for huge pages, one fault per 2 MiB. Smaller blocks, and
// systems without such pages, take the ordinary heap.
#pragma once

#include <cstddef>
#include <new>

namespace velmora {

// For a program to call first thing in main: lets the ordinary heap grow in large steps offered
// for huge pages, so that the many smaller arrays of a calculation fault once per 2 MiB as well.
void reserve_heap_in_huge_pages();
void* allocate_large_block(std::size_t bytes);
void release_large_block(void* block, std::size_t bytes) noexcept;

template <class T>
struct large_block_allocator {
  using value_type = T;
  large_block_allocator() = default;
  template <class U>
  large_block_allocator(const large_block_allocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_large_block(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { release_large_block(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const large_block_allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace velmora
