// Cutting a batch's rows into shards for separate processes (on a cluster, one job each), in the
// rows' order: shards differ by one row at most, so none is empty while there are as many rows as
// shards, whatever the genotypes. A genotype whose rows fall in several shards is estimated in
// each, with the same result.
#pragma once

#include <cstddef>

namespace velmora {

struct row_range {
  std::size_t begin = 0;  // the first row of the shard (0-based)
  std::size_t end = 0;    // one past its last
};

// The rows of shard `shard` (1-based) of `shards` among `rows`: from floor((shard - 1) rows /
// shards) to floor(shard rows / shards). Throws std::invalid_argument unless 1 <= shard <= shards.
row_range rows_of_shard(std::size_t rows, std::size_t shard, std::size_t shards);

}  // namespace velmora
