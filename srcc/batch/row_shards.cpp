#include "batch/row_shards.h"

#include <stdexcept>

namespace velmora {

namespace {

// floor(rows k / shards) without overflow for any row count and shard number.
std::size_t cut(std::size_t rows, std::size_t k, std::size_t shards) {
  return rows / shards * k + rows % shards * k / shards;
}

}  // namespace

row_range rows_of_shard(std::size_t rows, std::size_t shard, std::size_t shards) {
  if (shard < 1 || shard > shards) throw std::invalid_argument("shard outside 1..shards");
  return {cut(rows, shard - 1, shards), cut(rows, shard, shards)};
}

}  // namespace velmora
