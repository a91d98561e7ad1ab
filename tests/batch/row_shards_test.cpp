/*
 * Checks rows_of_shard, which splits a row count into shards numbered 1 to the shard count. The
 * ranges must follow one another and cover each row once, with sizes differing by at most one.
 * Counts near half of size_t's maximum must not overflow, and shard 0 or a shard above the count
 * throws std::invalid_argument.
 */
#include "batch/row_shards.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <stdexcept>

using namespace velmora;

namespace {

TEST(RowShards, EveryRowOnceInOrderAndNoShardEmptyWhileRowsLast) {
  for (std::size_t rows : {0u, 1u, 5u, 16u, 100001u})
    for (std::size_t shards : {1u, 3u, 16u, 17u}) {
      std::size_t next = 0;
      for (std::size_t k = 1; k <= shards; ++k) {
        const row_range r = rows_of_shard(rows, k, shards);
        EXPECT_EQ(r.begin, next) << rows << " rows, shard " << k << "/" << shards;
        // Sizes lie between rows / shards and one more: for example, 5 rows in 3 shards give
        // shards of 1 or 2 rows.
        EXPECT_LE(r.end - r.begin, rows / shards + 1);
        EXPECT_GE(r.end - r.begin, rows / shards);
        next = r.end;
      }
      EXPECT_EQ(next, rows) << rows << " rows, " << shards << " shards";
    }
}

TEST(RowShards, LargeCountsDoNotOverflow) {
  const std::size_t rows = std::numeric_limits<std::size_t>::max() / 2;
  const row_range last = rows_of_shard(rows, 7, 7);
  EXPECT_EQ(last.end, rows);
  // At this size, multiplying rows by a shard number would overflow, yet the first of 7 shards
  // must end at rows / 7.
  EXPECT_EQ(rows_of_shard(rows, 1, 7).end, rows / 7);
}

TEST(RowShards, ShardOutsideTheCountIsRefused) {
  EXPECT_THROW(rows_of_shard(10, 0, 3), std::invalid_argument);
  EXPECT_THROW(rows_of_shard(10, 4, 3), std::invalid_argument);
}

}  // namespace
