#include "batch_summary.h"

#include "base/c_format.h"

using namespace velmora;

std::string batch_summary(const std::string& scope, std::size_t samples, std::size_t genotypes,
                          std::size_t bad, std::size_t failed) {
  return scope + c_format("%zu samples, %zu distinct genotypes estimated, %zu bad rows, %zu failed\n",
                          samples, genotypes, bad, failed);
}

std::string batch_scope(const std::string& phenotype, std::size_t shard, std::size_t shards) {
  std::string scope = phenotype;
  if (shards > 0) scope += c_format("%sshard %zu/%zu", scope.empty() ? "" : ", ", shard, shards);
  return scope.empty() ? scope : scope + ": ";
}
