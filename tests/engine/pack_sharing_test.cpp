#include "engine/pack_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace velmora;

namespace {

// Packs of the given diplotype counts, each listing haplotypes 0 .. count - 1.
pack_lists packs_of(const std::vector<std::uint32_t>& sizes) {
  pack_lists lists;
  std::uint32_t at = 0;
  for (const std::uint32_t n : sizes) {
    lists.packs.push_back({1.0, at, at + n, at, at + n, q_dummy, mixed_classes});
    for (std::uint32_t h = 0; h < n; ++h) lists.haplotypes.push_back(h);
    at += n;
  }
  return lists;
}

std::size_t haplotypes_of(const std::vector<std::uint32_t>& sizes) {
  return *std::max_element(sizes.begin(), sizes.end());
}

// The ranges of one fold_by_haplotype must cut [0, H) in two.
void expect_fold_cuts_all(pack_sharing& sharing, std::size_t H) {
  std::mutex lock;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  sharing.fold_by_haplotype([&](std::size_t h_begin, std::size_t h_end) {
    const std::lock_guard<std::mutex> hold(lock);
    ranges.emplace_back(h_begin, h_end);
  });
  std::sort(ranges.begin(), ranges.end());
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].first, 0u);
  EXPECT_EQ(ranges[0].second, ranges[1].first);
  EXPECT_EQ(ranges[1].second, H);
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
TEST(PackSharing, PartsSplitThePacksInTwoInPackOrderAndTheHaplotypesInTwo) {
  std::vector<std::uint32_t> uneven;
  for (std::uint32_t p = 0; p < 1000; ++p) uneven.push_back(1 + (p * 7919) % 300);
  const std::vector<std::vector<std::uint32_t>> shapes{{5}, {3, 1, 2}, uneven};
  for (const std::vector<std::uint32_t>& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.size()) + " packs");
    const pack_lists lists = packs_of(shape);
    pack_sharing sharing(lists, haplotypes_of(shape), true);
    ASSERT_TRUE(sharing.two_threads());
    expect_fold_cuts_all(sharing, haplotypes_of(shape));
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
  pack_sharing sharing(lists, 9, false);
  EXPECT_FALSE(sharing.two_threads());
  expect_fold_cuts_all(sharing, 9);
  std::size_t kept_from = 0;
  const std::vector<taken> runs = runs_of_one_share(sharing, kept_from);
  EXPECT_EQ(kept_from, 3u);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].part, 0u);
  EXPECT_EQ(runs[0].first, 0u);
  EXPECT_EQ(runs[0].last, 3u);
}
