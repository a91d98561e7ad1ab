// Inheritance models: every diplotype gets its target flags and its penetrance class, and each
// pack's phenotype selects the probability vector that weights its diplotypes.
#pragma once

#include <array>

#include "records/estimation_records.h"

namespace velmora {

// All 1.0: the weights of a pack whose phenotype is neither 1 nor 0 (the keyed-in individual).
inline constexpr std::array<double, 3> dummy_penetrance{1.0, 1.0, 1.0};

void alloc_diplotype_class(estimate_set& table);
int set_diplotype_class(estimate_set& table);
// Applies the model of `mode`; returns its number of free parameters (0, 1, 1, 2 for modes 0-3).
int trait_inheritance_model(estimate_set& table, int mode);
// Every diplotype's classes under the record's mode, with the model's parameter count: what each
// fit does first.
void apply_inheritance_model(estimate_set& table);
void no_association_model(estimate_set& table);
void dominant_model(estimate_set& table);
void recessive_model(estimate_set& table);
void genotype_model(estimate_set& table);

// `penetrance` for phenotype 1, `non_penetrance` for 0, dummy_penetrance otherwise.
const std::array<double, 3>& penetrance_vector(const estimate_set& table, int phenotype);

}  // namespace velmora
