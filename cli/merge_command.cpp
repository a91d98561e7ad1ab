// velmora-cli merge SHARD... : the shard tables of one sharded batch joined into the results table
// that the batch writes unsharded, byte for byte.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "command_files.h"
#include "messages.h"
#include "shard_table.h"

namespace {

// Filled in by CLI11 through the shared pointer during parse, then read once by the callback.
// `out` stays empty unless --out is given.
struct merge_options {
  std::vector<std::string> shards;
  std::string out;
};

// Every shard is read before the merge, so a refusal from any shard stops the run before
// write_table touches the output. Every exception is caught, described on standard error and
// turned into exit_data_error.
int run_merge(const merge_options& o) {
  try {
    std::vector<shard_file> shards;
    for (const std::string& path : o.shards)
      shards.push_back(read_shard_table(read_input_bytes(path), path));
    const std::string table = merge_shard_tables(shards);
    write_table(o.out, table);
    return exit_ok;
  } catch (...) {
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_merge_command(CLI::App& app, int& exit_status) {
  // The shared_ptr keeps the options alive after this function returns, since the callback runs
  // later, during parse.
  auto options = std::make_shared<merge_options>();
  CLI::App* cmd = app.add_subcommand(
      "merge", "Join the shard tables of one batch --shard run into its results table");
  cmd->add_option("SHARD", options->shards, "Shard tables, all N of one run, in any order")
      ->required();
  cmd->add_option("--out", options->out, "Results table to write (UTF-8 TSV) instead of stdout");
  cmd->footer(
      "The result equals, byte for byte, the table of the same batch run without --shard.\n"
      "Refused, naming the shard: a file that is no shard table or is cut short, a shard of\n"
      "another run (other phenotype, data file, sheet or shard count), a shard given twice, a\n"
      "shard missing. Nothing is written then.\n"
      "Exit status: 0 written, 2 usage error, 3 refused or unreadable.");
  cmd->callback([options, &exit_status] { exit_status = run_merge(*options); });
}
