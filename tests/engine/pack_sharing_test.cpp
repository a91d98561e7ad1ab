#include "engine/pack_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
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

struct taken {
  std::size_t part, first, last;
};

// One share over `lists`: the runs each part took, in the order it took them.
std::vector<taken> runs_of_one_share(pack_sharing& sharing, std::size_t& kept_from) {
  std::mutex lock;
  std::vector<taken> runs;
  kept_from = sharing.share([&](std::size_t part, std::size_t first, std::size_t last) {
    const std::lock_guard<std::mutex> hold(lock);
    runs.push_back({part, first, last});
  });
  return runs;
}

}  // namespace

// Every pack once; the caller's thread takes the packs before `kept_from`, in order, and the
// second thread those from there on, always the last one among them.
TEST(PackSharing, PartsSplitThePacksInTwoInPackOrder) {
  std::vector<std::uint32_t> uneven;
  for (std::uint32_t p = 0; p < 1000; ++p) uneven.push_back(1 + (p * 7919) % 300);
  const std::vector<std::vector<std::uint32_t>> shapes{{5}, {3, 1, 2}, uneven};
  for (const std::vector<std::uint32_t>& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.size()) + " packs");
    const pack_lists lists = packs_of(shape);
    pack_sharing sharing(lists, true);
    ASSERT_TRUE(sharing.two_threads());
    for (int round = 0; round < 200; ++round) {
      std::size_t kept_from = 0;
      const std::vector<taken> runs = runs_of_one_share(sharing, kept_from);
      ASSERT_LT(kept_from, shape.size());
      std::vector<int> times(shape.size(), 0);
      std::size_t next_front = 0;
      bool last_taken_by_second = false;
      for (const taken& run : runs) {
        for (std::size_t p = run.first; p < run.last; ++p) ++times[p];
        if (run.part == 0) {
          ASSERT_EQ(run.first, next_front);
          next_front = run.last;
        } else {
          ASSERT_GE(run.first, kept_from);
          last_taken_by_second = last_taken_by_second || run.last == shape.size();
        }
      }
      EXPECT_EQ(next_front, kept_from);
      EXPECT_TRUE(last_taken_by_second);
      EXPECT_EQ(std::count(times.begin(), times.end(), 1), static_cast<long>(shape.size()));
    }
  }
}

TEST(PackSharing, OneThreadTakesAllPacksAtOnce) {
  const pack_lists lists = packs_of({4, 2, 9});
  pack_sharing sharing(lists, false);
  EXPECT_FALSE(sharing.two_threads());
  std::size_t kept_from = 0;
  const std::vector<taken> runs = runs_of_one_share(sharing, kept_from);
  EXPECT_EQ(kept_from, 3u);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].part, 0u);
  EXPECT_EQ(runs[0].first, 0u);
  EXPECT_EQ(runs[0].last, 3u);
}
