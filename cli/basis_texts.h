// What an onset probability or a penetrance rests on, in the command line's words: the classes of
// the model by name with their expected subjects, whether a class is thinly informed or not
// estimable, and whether the numbers are the cohort's (with its case share) or the population's
// (with the prevalence). Text from the data file is shown in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "risk/onset_basis.h"

// "with two copies of GTT" and the like: class `c` of `mode` for the target `target` (cp932).
std::string class_name(std::int32_t mode, std::size_t c, const std::string& target);

// "subjects with two copies of GTT: 0.31 expected subjects of the data file (0.00 affected),
// fewer than 1": class `c` with its count and the bound it falls below (none when informed).
std::string class_count_text(const velmora::onset_basis& basis, std::size_t c);

// "not estimable: ..." or "thinly informed: ..." for class `c`; empty when it is informed.
std::string class_support_text(const velmora::onset_basis& basis, std::size_t c);

// "cohort values: case share 0.5000 (200 affected, 200 unaffected in the data file)".
std::string cohort_basis_text(std::int32_t affected, std::int32_t unaffected);
// "population values at prevalence 0.05 (the cohort's case share 0.5000 corrected)".
std::string population_basis_text(const velmora::population_values& values);

// A data file whose affected or unaffected subjects are missing cannot take a prevalence.
std::string prevalence_not_applicable(double prevalence, std::int32_t affected,
                                      std::int32_t unaffected);

// The target's estimated frequency is below the reporting cut: the cohort does not carry it.
std::string absent_target_text(const velmora::onset_basis& basis);
