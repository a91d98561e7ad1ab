// make_vcf: writes a synthetic cohort as a plain VCF (GT only) and its phenotype table, for the
// import tests and benchmark. Sites alternate between chromosomes 1 and 2 by halves; every fifth
// site has no ID ("."), every eleventh only a REF allele; calls mix phased and unphased forms,
// missing calls and half-calls. The same options and seed give the same files everywhere.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "numeric/mt19937.h"

using namespace velmora;

namespace {

struct vcf_settings {
  int samples = 200;
  int sites = 40;
  int seed = 1;
  double missing_rate = 0.02;
  int unphenotyped_every = 13;  // every N-th sample has no row in the table (0: none)
  int strangers = 3;            // table rows of IDs that are no sample
};

bool chance(double p) { return genrand_res53() < p; }

std::string sample_id(int s) { return "ID" + std::to_string(100000 + s); }

std::string site_line(const vcf_settings& v, int i) {
  const bool second_chrom = i >= v.sites / 2;
  const bool one_allele = i % 11 == 10;
  std::string line = second_chrom ? "2\t" : "1\t";
  line += std::to_string(1000 + 100 * i) + '\t';
  line += i % 5 == 4 ? std::string(".") : "rs" + std::to_string(7000 + i);
  line += one_allele ? "\tA\t.\t.\tPASS\t.\tGT" : i % 2 ? "\tC\tT\t.\tPASS\t.\tGT" : "\tG\tA\t.\tPASS\t.\tGT";
  const double alt_frequency = one_allele ? 0.0 : 0.05 + 0.9 * genrand_res53();
  for (int s = 0; s < v.samples; ++s) {
    line += '\t';
    if (chance(v.missing_rate)) {
      line += chance(0.25) ? "0/." : "./.";
      continue;
    }
    line += chance(alt_frequency) ? '1' : '0';
    line += s % 3 == 0 ? '|' : '/';
    line += chance(alt_frequency) ? '1' : '0';
  }
  return line + '\n';
}

bool write_files(const vcf_settings& v, const std::string& vcf, const std::string& phenotypes) {
  init_genrand(static_cast<std::uint32_t>(v.seed));
  std::FILE* out = std::fopen(vcf.c_str(), "wb");
  if (!out) return false;
  std::string header =
      "##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=2>\n"
      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  for (int s = 0; s < v.samples; ++s) header += '\t' + sample_id(s);
  header += '\n';
  bool ok = std::fputs(header.c_str(), out) >= 0;
  for (int i = 0; i < v.sites && ok; ++i) ok = std::fputs(site_line(v, i).c_str(), out) >= 0;
  ok = std::fclose(out) == 0 && ok;
  if (phenotypes.empty() || !ok) return ok;
  std::string table = "sample\tstatus\n";
  for (int s = 0; s < v.samples; ++s)
    if (v.unphenotyped_every == 0 || s % v.unphenotyped_every != v.unphenotyped_every - 1)
      table += sample_id(s) + (s % 17 == 16 ? "\tNA\n" : chance(0.3) ? "\t1\n" : "\t0\n");
  for (int k = 0; k < v.strangers; ++k) table += "OTHER" + std::to_string(k) + "\t1\n";
  out = std::fopen(phenotypes.c_str(), "wb");
  if (!out) return false;
  ok = std::fputs(table.c_str(), out) >= 0;
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes a synthetic cohort as a VCF and its phenotype table"};
  vcf_settings v;
  std::string vcf, phenotypes;
  app.add_option("--samples", v.samples, "number of samples")->check(CLI::Range(1, 10000000));
  app.add_option("--sites", v.sites, "number of sites")->check(CLI::Range(2, 10000000));
  app.add_option("--seed", v.seed, "random seed")->check(CLI::Range(1, 2147483647));
  app.add_option("--missing-rate", v.missing_rate, "share of missing calls")->check(CLI::Range(0.0, 1.0));
  app.add_option("--unphenotyped-every", v.unphenotyped_every, "every N-th sample lacks a table row (0: none)");
  app.add_option("--strangers", v.strangers, "table rows naming no sample");
  app.add_option("--out", vcf, "VCF to write")->required();
  app.add_option("--phenotypes", phenotypes, "phenotype table to write (TAB-separated)");
  CLI11_PARSE(app, argc, argv);
  if (!write_files(v, vcf, phenotypes)) {
    std::cerr << "make_vcf: cannot write " << vcf << "\n";
    return 3;
  }
  return 0;
}
