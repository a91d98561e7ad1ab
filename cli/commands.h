// Subcommands of velmora-cli. Each registers itself on the application; its callback sets the
// process exit status: 0 success, 1 the system lacks the CP932 converter, 2 usage error, 3 data
// or estimation error.
#pragma once

#include <CLI/CLI.hpp>

inline constexpr int exit_ok = 0;
inline constexpr int exit_environment = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_data_error = 3;

void add_loci_command(CLI::App& app, int& exit_status);
void add_run_command(CLI::App& app, int& exit_status);
void add_batch_command(CLI::App& app, int& exit_status);
void add_merge_command(CLI::App& app, int& exit_status);
void add_import_command(CLI::App& app, int& exit_status);
