// Subcommands of velmora-cli. Each registers itself on the application; its callback sets the
// process exit status: 0 success, 1 the system lacks the CP932 converter, 2 usage error, 3 data
// or estimation error, 4 (run) a penetrance class of the model that no subject informs; 130 and
// 143 stopped by SIGINT and SIGTERM (stop_signals.h).
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "risk/prevalence.h"

#include "cohort/cohort_genotypes.h"

inline constexpr int exit_ok = 0;
inline constexpr int exit_environment = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_data_error = 3;
inline constexpr int exit_not_estimable = 4;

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

// How import and batch take calls a genotype code cannot hold as written: --haploid, --build and
// --hard-call-threshold.
inline void add_call_reading_options(CLI::App* cmd, velmora::call_reading& reading, bool& haploid_unknown) {
  cmd->add_option_function<std::string>(
         "--haploid", [&haploid_unknown](const std::string& value) { haploid_unknown = value == "unknown"; },
         "Haploid calls (males' chrX outside the pseudo-autosomal regions; with --bfile, sex 1 in the "
         ".fam): refused (refuse, the default) or coded unknown and counted (unknown)")
      ->check(CLI::IsMember({"refuse", "unknown"}));
  cmd->add_option("--build", reading.build,
                  "Genome build of chrX's pseudo-autosomal regions, 37 or 38 (default: by the VCF's chrX "
                  "length; needed where the two builds differ)")
      ->check(CLI::IsMember({37, 38}));
  cmd->add_option_function<double>(
         "--hard-call-threshold", [&reading](double t) { reading.hard_call_threshold = t; },
         "Sites without GT: a call from GP (else DS) where the dosage lies within T of 0, 1 or 2 "
         "(plink2's meaning), else unknown")
      ->check(CLI::Range(0.0, 0.5));
}

// --prevalence of the commands that estimate: the phenotype's prevalence in the population, for
// population values beside the cohort's; `prevalence` stays 0 when it is not given. A value outside
// (0, 1) is a usage error that names it.
inline void add_prevalence_option(CLI::App* cmd, double& prevalence, const std::string& what) {
  cmd->add_option("--prevalence", prevalence,
                  "The phenotype's prevalence K in the population, more than 0 and less than 1: " + what +
                      " also as population values, corrected for the cohort's case share")
      ->check(CLI::Validator(
          [](const std::string& text) {
            char* end = nullptr;
            const double k = std::strtod(text.c_str(), &end);
            const bool number = !text.empty() && *end == '\0';
            return number && velmora::is_prevalence(k)
                       ? std::string()
                       : "the prevalence must be more than 0 and less than 1, not " + text;
          },
          "(0, 1)"));
}
