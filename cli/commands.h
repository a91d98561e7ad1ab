// Subcommands of velmora-cli. Each registers itself on the application; its callback sets the
// process exit status: 0 success, 1 the system lacks the CP932 converter, 2 usage error, 3 data
// or estimation error.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>

inline constexpr int exit_ok = 0;
inline constexpr int exit_environment = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_data_error = 3;

void add_loci_command(CLI::App& app, int& exit_status);
void add_run_command(CLI::App& app, int& exit_status);
void add_batch_command(CLI::App& app, int& exit_status);
void add_merge_command(CLI::App& app, int& exit_status);
void add_import_command(CLI::App& app, int& exit_status);
void add_phenotypes_command(CLI::App& app, int& exit_status);
void add_scan_command(CLI::App& app, int& exit_status);
void add_sites_command(CLI::App& app, int& exit_status);

// --memory-limit of the commands that estimate: bytes, with an optional unit (8G, 512M; K, M, G
// are 1024-fold); `bytes` stays 0, the library's default, when it is not given.
inline void add_memory_limit_option(CLI::App* cmd, std::int64_t& bytes) {
  cmd->add_option("--memory-limit", bytes,
                  "Memory the diplotypes of one calculation may take, e.g. 8G or 512M (default: "
                  "half the physical memory); a more ambiguous cohort is refused")
      ->transform(CLI::AsSizeValue(false))
      ->check(CLI::PositiveNumber);
}
