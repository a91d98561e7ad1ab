// velmora-cli loci DATAFILE: the locus and subject counts of a genotype data file and the name and
// genotype choices of each locus, as the window lists them when the phenotype is chosen.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/c_format.h"
#include "commands.h"
#include "text/cp932.h"
#include "records/faults.h"
#include "input/genotype_choices.h"
#include "messages.h"

using namespace velmora;

namespace {

int list_loci(const std::string& data_file) {
  std::int32_t loci = 0;
  std::int32_t subjects = 0;
  std::vector<data_file_locus> listed;
  try {
    read_dat(data_file, loci, subjects);
    listed = read_loci(data_file);
  } catch (const input_error& e) {
    std::cerr << error_line(describe(e));
    return exit_data_error;
  }
  std::string out = c_format("loci: %d\nsubjects: %d\n", loci, subjects);
  for (std::size_t k = 1; k <= listed.size(); ++k) {
    append_format(out, "locus %2zu %s:", k, cp932_to_utf8(listed[k - 1].name).c_str());
    for (const std::string& choice : choice_texts(listed[k - 1].alleles)) out += "  " + cp932_to_utf8(choice);
    out += "\n";
  }
  std::cout << out << std::flush;
  return std::cout ? exit_ok : exit_data_error;
}

}  // namespace

void add_loci_command(CLI::App& app, int& exit_status) {
  CLI::App* loci = app.add_subcommand("loci", "Show the loci, the subject count and the genotype choices of a data file");
  auto data_file = std::make_shared<std::string>();
  loci->add_option("DATAFILE", *data_file, "Genotype data file")->required();
  loci->callback([data_file, &exit_status] { exit_status = list_loci(*data_file); });
}
