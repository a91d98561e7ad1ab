#include "base/large_blocks.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

// Under AddressSanitizer every block comes from the heap, where overruns are caught.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_HEAP_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_HEAP_BLOCKS 1
#endif
#endif

namespace velmora {

namespace {

constexpr std::size_t large_block = std::size_t{1} << 20;
constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t mapped_size(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

}  // namespace

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(VELMORA_HEAP_BLOCKS)

// The heap grows by 64 MiB at a time, and the pages of the growth are offered as huge pages; the
// heap keeps that much when blocks are given back, so that a calculation and the next fault once
// per 2 MiB. Blocks up to 32 MiB come from the heap (not from mappings of their own in 4 KiB
// pages); when the first growth is used up, the heap goes on in ordinary pages.
void reserve_heap_in_huge_pages() {
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0 || mallopt(M_TOP_PAD, 64 << 20) == 0) return;
  // A block larger than the heap has free makes it grow by the pad now.
  void* probe = std::malloc(large_block / 2);
  if (probe == nullptr) return;
  *static_cast<volatile char*>(probe) = 0;  // the pair malloc/free is not optimised away
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t start = (before + huge_page - 1) / huge_page * huge_page;
  if (start < after) madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
  std::free(probe);
}

// The mapping is made one huge page longer and trimmed so that it starts on a huge-page boundary.
void* allocate_large_block(std::size_t bytes) {
  if (bytes < large_block) return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * huge_page) throw std::bad_alloc();
  const std::size_t size = mapped_size(bytes);
  void* mapped = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + huge_page - 1) / huge_page * huge_page;
  if (aligned > start) munmap(mapped, aligned - start);
  if (const std::size_t tail = huge_page - (aligned - start); tail > 0)
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  // Only advice: without huge pages the block works as ordinary memory.
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void release_large_block(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < large_block) {
    ::operator delete(block);
    return;
  }
  munmap(block, mapped_size(bytes));
}

#else

void reserve_heap_in_huge_pages() {}
void* allocate_large_block(std::size_t bytes) { return ::operator new(bytes); }
void release_large_block(void* block, std::size_t) noexcept { ::operator delete(block); }

#endif

}  // namespace velmora
