// The closing line of a batch on standard error, and the scope that begins it.
#pragma once

#include <cstddef>
#include <string>

#include "batch/cohort_sheet.h"

// `scope` says of which part of a run the line speaks (empty for the whole of one phenotype).
std::string batch_summary(const std::string& scope, std::size_t samples, std::size_t genotypes,
                          std::size_t bad, std::size_t failed);
// "NAME: ", "shard K/N: " or "NAME, shard K/N: "; `phenotype` empty when it goes without saying,
// `shards` 0 for an unsharded run.
std::string batch_scope(const std::string& phenotype, std::size_t shard, std::size_t shards);

// The lines of a batch from a cohort file on standard error that name the loci found by position
// and, with --absent-loci unknown, warn of those taken as unknown.
std::string loci_found_otherwise(const std::string& scope, const velmora::cohort_rows& rows,
                                 bool absent_as_unknown);
