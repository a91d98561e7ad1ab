/*
 * Sizes the population's locus list, subject slots and one shared code block, then fills slot 0
 * with the keyed-in genotype. allocate must run first, since set_keyin_genotype writes through
 * slot 0's row.
 */
#include "records/genotype_records.h"

#include <algorithm>
#include <cstddef>

namespace velmora {

void genotype_data::allocate(std::int32_t loci, std::int32_t subjects) {
  Number_of_Loci = loci;
  Number_of_Subjects = subjects;
  const auto row = static_cast<std::size_t>(loci);
  Locus_List.assign(row, locus_data{});
  Subjects.assign(static_cast<std::size_t>(subjects), subject_genotype{});
  // One block of loci x subjects codes: with 3 loci and 4 subjects it holds 12, and subject 2's
  // row is codes 6 to 8.
  codes_.assign(row * static_cast<std::size_t>(subjects), locus_code{});
  for (std::size_t s = 0; s < Subjects.size(); ++s)
    Subjects[s].Locus = std::span<locus_code>(codes_.data() + s * row, row);
}

void genotype_data::set_keyin_genotype(std::span<const std::uint8_t> codes) {
  // at throws std::out_of_range when no slot was allocated.
  subject_genotype& keyin = Subjects.at(0);
  keyin.phenotype = keyin_phenotype;
  keyin.Name = keyin_genotype_name;
  // Codes beyond the locus count are dropped, and loci without a code keep 0.
  const std::size_t n = std::min(codes.size(), keyin.Locus.size());
  for (std::size_t k = 0; k < n; ++k) keyin.Locus[k].allele_code = codes[k];
}

}  // namespace velmora
