// make_cohort: writes a synthetic genotype data file (code page 932, LF line ends) for examples,
// tests and benchmarks. Names, description and comments are given in UTF-8 and written in
// code page 932. The same options and seed give the same file everywhere.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

#include "cohort.h"
#include "text/cp932.h"
#include "records/faults.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

// Status 2 covers bad options and any failure while building the file; status 3 is kept for
// failures while writing it out.
constexpr int exit_usage = 2;
constexpr int exit_io = 3;

// The table is read in binary so its bytes reach parse_founder_table unchanged; an unopenable path
// throws cohort_error, which main reports with the usage status.
std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw cohort_error("cannot read the frequency table " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Converts each UTF-8 string to cp932 in order; an empty list gives an empty list.
std::vector<std::string> to_cp932(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& s : utf8) out.push_back(utf8_to_cp932(s));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes a synthetic case/control genotype data file"};
  cohort_settings s;
  std::string frequencies, out;
  app.add_option("--loci", s.loci, "number of loci (2 to 16)")->capture_default_str();
  app.add_option("--subjects", s.subjects, "number of subjects")->capture_default_str();
  app.add_option("--haplotypes", s.haplotypes, "number of distinct founder haplotypes drawn (0: 8 or all possible)")
      ->capture_default_str();
  app.add_option("--frequencies", frequencies,
                 "founder table instead of --haplotypes: lines 'pattern frequency'")
      ->check(CLI::ExistingFile);
  std::vector<double> drift;
  // Exactly four comma-separated numbers are taken, and --drift may not be combined with
  // --frequencies, so at most one of the two founder sources is used.
  app.add_option("--drift", drift,
                 "instead of --haplotypes: founders mutated from ancestors, "
                 "'ancestors,founders,mutation rate,weight ratio' (e.g. 3,400,0.04,0.99)")
      ->delimiter(',')
      ->expected(4)
      ->excludes("--frequencies");
  app.add_option("--unknown-rate", s.unknown_rate, "chance that a genotype code is 3 (unknown)")
      ->capture_default_str();
  app.add_option("--seed", s.seed, "seed of the random generator")->capture_default_str();
  app.add_option("--mode", s.mode, "inheritance model of the phenotype")
      ->check(CLI::IsMember({"DOMINANT", "RECESSIVE", "GENOTYPE"}))
      ->capture_default_str();
  app.add_option("--target", s.target,
                 "target pattern, one of 0/1/* per locus (default: the second founder)");
  app.add_option("--penetrance", s.penetrance, "p0,p1 (p0,p1,p2 for GENOTYPE)")->delimiter(',');
  std::vector<std::string> allele_names, locus_names;
  app.add_option("--allele-names", allele_names, "per locus, e.g. C/T,G/A,...")->delimiter(',');
  app.add_option("--locus-names", locus_names, "per locus, comma separated")->delimiter(',');
  app.add_option("--mask", s.mask, "1-based loci the target ignores ('*')")->delimiter(',');
  app.add_option("--one-allele-locus", s.one_allele_loci, "1-based loci with a single allele")
      ->delimiter(',');
  app.add_option("--description", s.description, "the description line")->capture_default_str();
  std::vector<std::string> comments;
  app.add_option("--comment", comments, "a '#' comment line at the top (repeatable)");
  app.add_option("--out", out, "output file (default: standard output)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : exit_usage;
  }

  std::string text;
  try {
    // Runs first inside the try, so if cp932 conversion cannot work it is reported before any text
    // is converted.
    check_cp932_available();
    if (!frequencies.empty()) s.founders = parse_founder_table(read_whole_file(frequencies));
    // For "3,400,0.04,0.99" this asks for 3 ancestors and 400 founders with mutation rate 0.04 and
    // weight ratio 0.99; the first two values are truncated to int, and the founders are seeded
    // with s.seed so they repeat across runs.
    if (!drift.empty())
      s.founders = drifted_founders(s.loci, {static_cast<int>(drift[0]), static_cast<int>(drift[1]),
                                             drift[2], drift[3]},
                                    s.seed);
    s.allele_names = to_cp932(allele_names);
    s.locus_names = to_cp932(locus_names);
    s.comments = to_cp932(comments);
    // The description is converted in place, so from here on `s` holds only cp932 text.
    s.description = utf8_to_cp932(s.description);
    // The whole file text is built before anything is written, so a failure here leaves no partial
    // output.
    text = format_cohort(generate_cohort(s));
  } catch (const std::exception& e) {
    std::cerr << "make_cohort: " << e.what() << "\n";
    return exit_usage;
  }
  if (out.empty()) {
    std::cout << text << std::flush;
    // The stream is flushed and then tested, so a failed write to standard output also yields
    // exit_io.
    return std::cout ? 0 : exit_io;
  }
  try {
    write_file_atomically(out, text);
  } catch (const std::exception& e) {
    std::cerr << "make_cohort: " << e.what() << "\n";
    return exit_io;
  }
  return 0;
}
