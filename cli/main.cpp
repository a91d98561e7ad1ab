/*
 * Entry point of velmora-cli. It sets up process-wide handling of the file-size signal and
 * huge-page heap use, then checks that code page 932 conversion works. It registers every
 * subcommand on one CLI11 app and lets parse both read the arguments and run the chosen
 * subcommand's callback. Each callback stores its result in the shared `exit_status`, which main
 * returns.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <stdexcept>

#include "commands.h"
#include "text/cp932.h"
#include "base/large_blocks.h"
#include "messages.h"
#include "text/text_file.h"

using namespace velmora;

int main(int argc, char** argv) {
  ignore_file_size_signal();
  reserve_heap_in_huge_pages();
  try {
    // Without code page 932 conversion no command can run, so main stops with exit_environment
    // before it parses anything.
    check_cp932_available();
  } catch (const std::runtime_error& e) {
    std::cerr << error_line(e.what());
    return exit_environment;
  }
  CLI::App app{"Velmora: haplotype-based genetic risk estimation"};
  // Exactly one subcommand is required; giving none or more than one makes parse throw.
  app.require_subcommand(1);
  int exit_status = exit_ok;
  add_loci_command(app, exit_status);
  add_run_command(app, exit_status);
  add_batch_command(app, exit_status);
  add_merge_command(app, exit_status);
  add_sites_command(app, exit_status);
  add_import_command(app, exit_status);
  add_phenotypes_command(app, exit_status);
  add_scan_command(app, exit_status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the error. A zero status, as for --help, maps to exit_ok and any
    // other status to exit_usage.
    const int status = app.exit(e);
    return status == 0 ? exit_ok : exit_usage;
  }
  return exit_status;
}
