#include "engine/pack_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <thread>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// Packs of the given diplotype counts (one listed haplotype per diplotype).
pack_lists packs_of(const std::vector<std::uint32_t>& sizes) {
  pack_lists lists;
  std::uint32_t at = 0;
  for (const std::uint32_t n : sizes) {
    lists.packs.push_back({1.0, at, at + n, at, at + n, q_dummy, mixed_classes});
    at += n;
  }
  return lists;
}

std::vector<std::vector<std::uint32_t>> shapes() {
  std::vector<std::uint32_t> uneven;
  for (std::uint32_t p = 0; p < 1000; ++p) uneven.push_back(1 + (p * 7919) % 300);
  return {{5}, {3, 1, 2}, uneven};
}

// What the calls of one share did to each pack, in the order they did it.
struct record {
  std::mutex lock;
  std::vector<int> expected, kept;  // per pack: times expected; expected with keep
  std::vector<std::size_t> added;   // packs added into the sums (expected without keep, or folded)
  bool misplaced = false;           // a direct expectation off this thread, a fold before its expectation
  explicit record(std::size_t packs) : expected(packs, 0), kept(packs, 0) {}
};

}  // namespace

// Every pack once, on either thread, whichever is faster.
TEST(PackSharing, ShareCoversEveryPackOnce) {
  for (const std::vector<std::uint32_t>& shape : shapes()) {
    SCOPED_TRACE(std::to_string(shape.size()) + " packs");
    const pack_lists lists = packs_of(shape);
    for (const bool two : {false, true}) {
      pack_sharing sharing(lists, two);
      ASSERT_EQ(sharing.two_threads(), two);
      for (int round = 0; round < 50; ++round) {
        record r(shape.size());
        sharing.share([&](std::size_t, std::size_t first, std::size_t last) {
          const std::lock_guard<std::mutex> hold(r.lock);
          for (std::size_t p = first; p < last; ++p) ++r.expected[p];
        });
        EXPECT_EQ(r.expected, std::vector<int>(shape.size(), 1));
      }
    }
  }
}

// Every pack expected once; the packs expected without keep (on the caller's thread) and those
// folded (each after its expectation) come in pack order, over many steps as the start moves.
TEST(PackSharing, ShareInPackOrderAddsEveryPackOnceInOrder) {
  for (const std::vector<std::uint32_t>& shape : shapes()) {
    SCOPED_TRACE(std::to_string(shape.size()) + " packs");
    const pack_lists lists = packs_of(shape);
    std::vector<std::size_t> in_order(shape.size());
    std::iota(in_order.begin(), in_order.end(), std::size_t{0});
    for (const bool two : {false, true}) {
      pack_sharing sharing(lists, two);
      int kept_steps = 0;
      for (int round = 0; round < 200; ++round) {
        record r(shape.size());
        const std::thread::id caller = std::this_thread::get_id();
        sharing.share_in_pack_order(
            [&](std::size_t part, std::size_t first, std::size_t last, bool keep) {
              const std::lock_guard<std::mutex> hold(r.lock);
              r.misplaced = r.misplaced || (part == 0) != (std::this_thread::get_id() == caller) ||
                            (!keep && part != 0);
              for (std::size_t p = first; p < last; ++p) {
                ++r.expected[p];
                if (keep) ++r.kept[p];
                else r.added.push_back(p);
              }
            },
            [&](std::size_t first, std::size_t last) {
              const std::lock_guard<std::mutex> hold(r.lock);
              r.misplaced = r.misplaced || std::this_thread::get_id() != caller;
              for (std::size_t p = first; p < last; ++p) {
                r.misplaced = r.misplaced || r.kept[p] != 1;
                r.added.push_back(p);
              }
            });
        EXPECT_FALSE(r.misplaced);
        EXPECT_EQ(r.expected, std::vector<int>(shape.size(), 1));
        EXPECT_EQ(r.added, in_order);
        kept_steps += std::count(r.kept.begin(), r.kept.end(), 1) > 0;
      }
      if (two) EXPECT_GT(kept_steps, 0);
      else EXPECT_EQ(kept_steps, 0);
    }
  }
}
