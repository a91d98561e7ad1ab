#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

using namespace velmora;

namespace {

// Every item runs once, whatever the threads; a throwing item stops the items not yet begun and
// its exception reaches the caller after every thread has returned.
TEST(WorkerPool, EachItemOnceAndTheFirstFailureThrown) {
  for (const std::size_t threads : {1u, 2u, 5u}) {
    std::vector<int> runs(40, 0);
    for_each_index(runs.size(), threads, [&](std::size_t i) { ++runs[i]; });
    EXPECT_EQ(runs, std::vector<int>(40, 1)) << threads << " threads";

    std::atomic<int> begun{0};
    EXPECT_THROW(for_each_index(1000, threads,
                                [&](std::size_t i) {
                                  ++begun;
                                  if (i == 3) throw std::runtime_error("item 3");
                                }),
                 std::runtime_error);
    EXPECT_LT(begun.load(), 1000) << threads << " threads";
  }
}

}  // namespace
