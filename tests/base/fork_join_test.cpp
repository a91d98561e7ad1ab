#include "base/fork_join.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

// Every part runs once per job, part 0 on the caller's thread and each other on a thread of its
// own, and what the parts write is there when run returns, job after job.
TEST(ForkJoin, EachPartRunsOnceOnItsOwnThreadPerJob) {
  for (const std::size_t parts : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    SCOPED_TRACE(parts);
    fork_join group(parts);
    EXPECT_EQ(group.parts(), parts);
    std::vector<std::thread::id> ran_on(parts);
    std::vector<long> sums(parts, 0);
    for (long job = 1; job <= 1000; ++job) {
      auto add = [&](std::size_t part) {
        ran_on[part] = std::this_thread::get_id();
        sums[part] += job * static_cast<long>(part + 1);
      };
      group.run(add);
    }
    EXPECT_EQ(ran_on[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(ran_on.begin(), ran_on.end()).size(), parts);
    for (std::size_t part = 0; part < parts; ++part)
      EXPECT_EQ(sums[part], 500500 * static_cast<long>(part + 1)) << "part " << part;
  }
}

}  // namespace
