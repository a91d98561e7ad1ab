/*
 * Gives every diplotype a penetrance class from whether its two haplotypes match the target.
 * alloc_diplotype_class sizes each pack's class array to its combination count, and
 * set_diplotype_class fills the two target flags. The chosen model then folds the flags into
 * penetrance_class. apply_inheritance_model runs these in that order, since the flags are written
 * by index into the sized arrays, and it stores the model's parameter count.
 */
#include "engine/inheritance.h"

#include <cstddef>

namespace velmora {

namespace {

// Calls `apply(class_entry)` for every class entry of every pack, in pack and list order.
template <class Apply>
void for_each_class(estimate_set& table, Apply apply) {
  for (genotype_pack& pack : table.geno_info)
    for (diploclass& dc : pack.dclass) apply(dc);
}

bool is_target(const estimate_set& table, std::int32_t h) {
  // Bits set in target_mask are cleared before the comparison, so a haplotype matches when every
  // other bit equals target_haplotype.
  return (table.haplotype[static_cast<std::size_t>(h)] & ~table.target_mask) ==
         table.target_haplotype;
}

}  // namespace

void alloc_diplotype_class(estimate_set& table) {
  for (genotype_pack& pack : table.geno_info)
    pack.dclass.assign(static_cast<std::size_t>(pack.number_of_combi), diploclass{});
}

int set_diplotype_class(estimate_set& table) {
  for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
    const std::span<const diplotype> combi = table.combi_of(p);
    std::vector<diploclass>& dclass = table.geno_info[p].dclass;
    for (std::size_t d = 0; d < combi.size(); ++d) {
      // dclass is indexed by combination, so alloc_diplotype_class must have sized it first.
      dclass[d].first_is_target = is_target(table, combi[d].first) ? 1 : 0;
      dclass[d].second_is_target = is_target(table, combi[d].second) ? 1 : 0;
    }
  }
  return 0;
}

void no_association_model(estimate_set& table) {
  for_each_class(table, [](diploclass& dc) { dc.penetrance_class = 0; });
}

void dominant_model(estimate_set& table) {
  for_each_class(table, [](diploclass& dc) {
    dc.penetrance_class = (dc.first_is_target | dc.second_is_target) ? 1 : 0;
  });
}

void recessive_model(estimate_set& table) {
  for_each_class(table, [](diploclass& dc) {
    dc.penetrance_class = (dc.first_is_target & dc.second_is_target) ? 1 : 0;
  });
}

void genotype_model(estimate_set& table) {
  for_each_class(table, [](diploclass& dc) {
    // The flags are 0 or 1, so the class is the number of target haplotypes in the pair: 0, 1 or
    // 2.
    dc.penetrance_class = static_cast<std::uint8_t>(dc.first_is_target + dc.second_is_target);
  });
}

// Free parameters = classes in use - 1. A mode outside 1..3 is "no association".
int trait_inheritance_model(estimate_set& table, int mode) {
  switch (mode) {
    case mode_dominant:
      dominant_model(table);
      return 1;
    case mode_recessive:
      recessive_model(table);
      return 1;
    case mode_genotype:
      genotype_model(table);
      return 2;
    default:
      no_association_model(table);
      return 0;
  }
}

void apply_inheritance_model(estimate_set& table) {
  alloc_diplotype_class(table);
  set_diplotype_class(table);
  // This parameter count later sets the chi-square cut-off of the penetrance intervals.
  table.number_of_parameters = trait_inheritance_model(table, table.mode);
}

const std::array<double, 3>& penetrance_vector(const estimate_set& table, int phenotype) {
  if (phenotype == 1) return table.penetrance;
  if (phenotype == 0) return table.non_penetrance;
  return dummy_penetrance;
}

}  // namespace velmora
