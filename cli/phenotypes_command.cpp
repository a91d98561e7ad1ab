// velmora-cli phenotypes --control C: the phenotypes of a control table as a workflow needs them,
// each with the data file batch reads and the file-name stem batch gives its table.
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "control_request.h"
#include "messages.h"
#include "text_file_names.h"

namespace {

// phenotypes starts as every_phenotype, so leaving out --phenotype lists the whole table.
struct phenotypes_options {
  std::string control_file;
  std::vector<std::string> phenotypes{every_phenotype};
};

int list_phenotypes(const phenotypes_options& o) {
  try {
    const std::optional<std::vector<phenotype_request>> requests =
        requests_from_control(o.control_file, o.phenotypes);
    // An empty optional from requests_from_control means a usage error.
    if (!requests) return exit_usage;
    // A name the table repeats is listed once, with its first entry: the one that
    // `batch --phenotype NAME` runs.
    std::vector<const phenotype_request*> listed;
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const phenotype_request& p : *requests) {
      // Duplicates are skipped before the name check, so only the first entry of a repeated empty
      // name throws.
      if (!seen.insert(p.name).second) continue;
      if (p.name.empty()) throw std::runtime_error(unnamed_phenotype(o.control_file));
      listed.push_back(&p);
      names.push_back(p.name);
    }
    if (listed.empty()) throw std::runtime_error(no_phenotypes(o.control_file));
    // The stems are made from the whole list at once, as batch makes them for the same list, so
    // one name's stem can depend on the others.
    const std::vector<std::string> stems = safe_file_stems(names);
    std::string out = "phenotype\tdata_file\tstem\n";
    for (std::size_t i = 0; i < listed.size(); ++i)
      out += names[i] + '\t' + listed[i]->request.data_file + '\t' + stems[i] + '\n';
    std::cout << out << std::flush;
    // A failed write to standard output, such as a closed pipe, gives exit_data_error after the
    // table was built.
    return std::cout ? exit_ok : exit_data_error;
  } catch (...) {
    // Every failure, including the runtime_errors thrown above, is printed as one error line and
    // ends with exit_data_error.
    std::cerr << error_line(describe_failure(std::current_exception()));
  }
  return exit_data_error;
}

}  // namespace

void add_phenotypes_command(CLI::App& app, int& exit_status) {
  // The options sit in a shared_ptr that the callback holds, because parsing and the callback run
  // after this function has returned.
  auto options = std::make_shared<phenotypes_options>();
  CLI::App* cmd = app.add_subcommand(
      "phenotypes", "List phenotypes of a control table with their data files and file-name stems");
  cmd->add_option("--control", options->control_file, "Control table")->required();
  cmd->add_option("--phenotype", options->phenotypes,
                  "Phenotype names of the control table (UTF-8), or all (the default)");
  cmd->footer(
      "Prints a TAB-separated table (UTF-8) with the header phenotype, data_file, stem and one\n"
      "line per phenotype, in the table's order (with --phenotype, in the order given):\n"
      "  phenotype  the name as in the control table (the --phenotype of batch)\n"
      "  data_file  its genotype data file, relative names taken from the control table's folder\n"
      "  stem       what {phenotype} in batch --out becomes for it when batch runs the same list\n"
      "A name the table repeats is listed once, with its first entry.\n"
      "Exit status: 0 listed, 2 usage error or unknown phenotype, 3 an unreadable control table,\n"
      "one without phenotypes, or a phenotype without a name.");
  cmd->callback([options, &exit_status] { exit_status = list_phenotypes(*options); });
}
