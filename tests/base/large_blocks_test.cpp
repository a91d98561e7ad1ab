#include "base/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace velmora;

namespace {

// Sizes on both sides of the point where blocks leave the heap, and one past a huge page: every
// byte is usable, a grown vector keeps its contents, and blocks are given back without fault.
TEST(LargeBlocks, BlocksOfEverySizeHoldTheirContents) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, (std::size_t{1} << 17) - 1,
                              std::size_t{1} << 17, (std::size_t{5} << 18) + 3}) {
    std::vector<std::uint64_t, large_block_allocator<std::uint64_t>> v(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = k * 2654435761u;
    v.resize(n + n / 2 + 1, 7);
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(v[k], k * 2654435761u) << "size " << n;
    EXPECT_EQ(v.back(), 7u);
  }
}

}  // namespace
