// Everything one estimation run computes: mode and target from the data file, genotype packs with
// their diplotype lists, the distinct haplotypes with frequencies and order, the penetrances with
// their confidence bounds and the keyed-in individual's risk. One record per run; it owns all of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/faults.h"
#include "base/large_blocks.h"
#include "base/stop_request.h"

namespace velmora {

// An unordered pair of haplotypes. While the enumeration builds a list both fields hold bit
// patterns (first <= second); afterwards they are indices into estimate_set::haplotype.
struct diplotype {
  std::int32_t first = 0;
  std::int32_t second = 0;
};
// The diplotype lists of a run: the largest array of a calculation.
using diplotype_list = std::vector<diplotype, large_block_allocator<diplotype>>;

// What the inheritance model makes of one diplotype.
struct diploclass {
  std::uint8_t first_is_target = 0;
  std::uint8_t second_is_target = 0;
  std::uint8_t penetrance_class = 0;  // index into penetrance / non_penetrance
};

// The subjects that share one multi-locus genotype and one phenotype.
struct genotype_pack {
  std::int32_t phenotype = 0;  // 1 uses penetrance, 0 non_penetrance, others dummy_penetrance
  double count = 0.0;          // number of subjects in the pack
  std::int32_t number_of_combi = 0;
  // Offset of the pack's list in estimate_set::diplotype_block. Packs of the same genotype and
  // different phenotypes share one list (equal offsets).
  std::size_t combi = 0;
  std::vector<diploclass> dclass;  // one per diplotype of the list, the pack's own
};

// Inheritance modes as the data file's mode word gives them.
enum inheritance_mode : std::int32_t {
  mode_no_association = 0,
  mode_dominant = 1,
  mode_recessive = 2,
  mode_genotype = 3,
};

// The words that name the modes on the data file's target line and the estimates file's model
// line, by mode; the no-association mode has none.
inline constexpr std::array<std::string_view, 4> mode_words{"", "DOMINANT", "RECESSIVE", "GENOTYPE"};

// The mode that `word` names; mode_no_association for any other word.
inline std::int32_t mode_of_word(std::string_view word) {
  for (std::int32_t mode = mode_dominant; mode <= mode_genotype; ++mode)
    if (word == mode_words[static_cast<std::size_t>(mode)]) return mode;
  return mode_no_association;
}

// The modes that name a model, in the order the scan's rows and choosers list them.
inline constexpr std::array<std::int32_t, 3> model_modes{mode_dominant, mode_recessive, mode_genotype};

// Whether `mode` names a model (dominant, recessive or genotype).
inline bool is_model_mode(std::int32_t mode) {
  return mode == mode_dominant || mode == mode_recessive || mode == mode_genotype;
}

// Penetrance classes of `mode`: 3 under the genotype model, 2 under the other two, 1 without a
// model.
inline std::size_t model_class_count(std::int32_t mode) {
  if (mode == mode_genotype) return 3;
  return is_model_mode(mode) ? 2 : 1;
}

// The word of `mode`; empty for the no-association mode and any value outside the modes.
inline std::string_view mode_word(std::int32_t mode) {
  return mode >= 0 && mode < static_cast<std::int32_t>(mode_words.size())
             ? mode_words[static_cast<std::size_t>(mode)]
             : std::string_view();
}

// The stages of a run that report their progress.
enum class run_stage { em_steps, intervals };

// Told the stage and the steps taken in it so far (EM steps; likelihood trials of the interval
// search), on the thread that runs the calculation.
using progress_function = std::function<void(run_stage stage, int step)>;

struct estimate_set {
  std::int32_t mode = 0;
  std::uint32_t target_haplotype = 0;
  std::uint32_t target_mask = 0;  // loci ignored when a haplotype is compared with the target
  std::int32_t number_of_parameters = 0;
  std::array<double, 3> penetrance{};
  std::array<double, 3> non_penetrance{};
  std::array<std::array<double, 2>, 3> penetrance_ci{};  // [class][0 lower, 1 upper]
  double subject_risk = 0.0;
  std::array<double, 2> subject_risk_ci{};
  std::int32_t tot_combi = 0;
  std::int32_t tot_group = 0;
  std::int32_t number_of_haplotypes = 0;
  std::int32_t number_of_reported_haplotypes = 0;
  std::vector<genotype_pack> geno_info;    // pack 0 is always the keyed-in individual's
  diplotype_list diplotype_block;          // all lists back to back; tot_combi entries used
  std::vector<std::uint32_t> haplotype;    // distinct patterns in order of first appearance
  std::vector<std::uint32_t> order;        // haplotype indices by decreasing frequency
  std::vector<double> frequency;           // indexed like haplotype
  std::string* result = nullptr;           // the text being appended to; borrowed, never owned
  // Bytes the diplotypes of the run may take (lists, classes and the EM kernel's lists); 0: half
  // the physical memory (default_memory_limit).
  std::int64_t memory_limit = 0;
  // Threads of the run's EM (em_kernel's `threads`): 0 lets the kernel choose; work that runs
  // calculations side by side on the cores (the batch, the scan) gives 1.
  unsigned threads = 0;
  progress_function progress;  // none: the run is not watched
  const stop_request* stop = nullptr;  // borrowed; none: the run is never stopped

  // Tells `progress` how far the run is, then throws run_cancelled once `stop` is requested (a
  // request made by `progress` itself too). Consulted between steps only, so it changes nothing
  // of the arithmetic.
  void report_progress(run_stage stage, int step) const {
    if (progress) progress(stage, step);
    check_stop(stop);
  }

  // The diplotype list of pack p.
  std::span<const diplotype> combi_of(std::size_t p) const {
    const genotype_pack& pack = geno_info[p];
    return {diplotype_block.data() + pack.combi, static_cast<std::size_t>(pack.number_of_combi)};
  }
};

}  // namespace velmora
