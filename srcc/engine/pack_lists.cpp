/*
 * Builds the pack lists in two passes. The first gathers each pack's distinct haplotypes, dropping
 * repeats by stamping each haplotype with its pack, then sorts every list at once. The second
 * writes each diplotype as two 16-bit positions in its pack's list, copies its class and notes
 * whether the pack has one class throughout. The class arrays are read, so the inheritance model
 * must already have run.
 */
#include "engine/pack_lists.h"

#include <span>
#include <stdexcept>

namespace velmora {

namespace {

std::uint8_t q_kind_of(std::int32_t phenotype) {
  // Any phenotype but 1 or 0 gets q_dummy.
  if (phenotype == 1) return q_penetrance;
  if (phenotype == 0) return q_non_penetrance;
  return q_dummy;
}

// Sorts every pack's haplotype list by one counting sort over all of them: the packs listing
// haplotype h, in pack order, take h in turn.
void sort_pack_haplotypes(pack_lists& lists, std::size_t H) {
  std::vector<std::uint32_t> packs_before(H + 1, 0), by_haplotype(lists.haplotypes.size()),
      next_slot(lists.packs.size());
  // Counts at h + 1 the list entries naming h; the prefix sums then make packs_before[h] the start
  // of h's run. Example: counts 2, 0, 1 for H = 3 give 0, 2, 2, 3.
  for (const std::uint32_t h : lists.haplotypes) ++packs_before[h + 1];
  for (std::size_t h = 0; h < H; ++h) packs_before[h + 1] += packs_before[h];
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    next_slot[p] = lists.packs[p].haplotypes_begin;
    // Packs go in order, so each run holds its packs in pack order, and packs_before[h] ends at
    // the end of h's run.
    for (std::uint32_t k = lists.packs[p].haplotypes_begin; k < lists.packs[p].haplotypes_end; ++k)
      by_haplotype[packs_before[lists.haplotypes[k]]++] = static_cast<std::uint32_t>(p);
  }
  // k carries on across h. Each pack rewrites its own slice in place through next_slot, and since
  // h rises, the slice comes out ascending.
  for (std::size_t h = 0, k = 0; h < H; ++h)
    for (; k < packs_before[h]; ++k) lists.haplotypes[next_slot[by_haplotype[k]]++] = static_cast<std::uint32_t>(h);
}

}  // namespace

pack_lists make_pack_lists(const estimate_set& table) {
  const auto H = static_cast<std::size_t>(table.number_of_haplotypes);
  // Positions must fit in 16 bits; a list holds at most H haplotypes, so H = 65536 still fits.
  if (H > std::size_t{1} << position_bits) throw std::invalid_argument("pack lists: too many haplotypes");
  pack_lists lists;
  std::size_t total = 0;
  for (const genotype_pack& pack : table.geno_info) total += static_cast<std::size_t>(pack.number_of_combi);
  lists.packs.reserve(table.geno_info.size());
  lists.pairs.reserve(total);
  lists.classes.reserve(total);
  // At most two haplotypes per diplotype: pages reserved but not written cost nothing, a
  // reallocation costs a copy.
  lists.haplotypes.reserve(2 * total);
  // First each pack's distinct haplotypes, by the pack that last listed each (numbered from 1).
  std::vector<std::uint32_t> listed_by(H, 0);
  for (std::size_t p = 0; p < table.geno_info.size(); ++p) {
    const genotype_pack& pack = table.geno_info[p];
    const std::span<const diplotype> combi = table.combi_of(p);
    if (pack.dclass.size() != combi.size())
      throw std::invalid_argument("pack lists: a pack without its class array");
    pack_entry entry{pack.count, 0, 0, static_cast<std::uint32_t>(lists.haplotypes.size()), 0,
                     q_kind_of(pack.phenotype), mixed_classes};
    // Using p + 1 keeps pack 0 apart from the zero fill, so listed_by needs no reset between
    // packs.
    const auto mark = static_cast<std::uint32_t>(p + 1);
    for (const diplotype& d : combi)
      for (const std::int32_t h : {d.first, d.second}) {
        if (h < 0 || static_cast<std::size_t>(h) >= H)
          throw std::invalid_argument("pack lists: haplotype index out of range");
        if (listed_by[static_cast<std::size_t>(h)] == mark) continue;
        listed_by[static_cast<std::size_t>(h)] = mark;
        lists.haplotypes.push_back(static_cast<std::uint32_t>(h));
      }
    entry.haplotypes_end = static_cast<std::uint32_t>(lists.haplotypes.size());
    lists.packs.push_back(entry);
  }
  sort_pack_haplotypes(lists, H);
  // Then the diplotypes as positions in their pack's list.
  std::vector<std::uint32_t>& position = listed_by;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    const std::span<const diplotype> combi = table.combi_of(p);
    const std::vector<diploclass>& dclass = table.geno_info[p].dclass;
    pack_entry& entry = lists.packs[p];
    for (std::uint32_t k = entry.haplotypes_begin; k < entry.haplotypes_end; ++k)
      position[lists.haplotypes[k]] = k - entry.haplotypes_begin;
    entry.pairs_begin = static_cast<std::uint32_t>(lists.pairs.size());
    for (std::size_t d = 0; d < combi.size(); ++d) {
      // Example: positions 3 and 5 pack to 3 | 5 << 16 = 327683.
      lists.pairs.push_back(position[static_cast<std::size_t>(combi[d].first)] |
                            (position[static_cast<std::size_t>(combi[d].second)] << position_bits));
      lists.classes.push_back(dclass[d].penetrance_class);
      // The first class becomes the candidate. A different one sets mixed_classes, which no class
      // equals, so the pack stays mixed from then on. A pack without diplotypes keeps
      // mixed_classes.
      if (d == 0) entry.one_class = dclass[d].penetrance_class;
      if (dclass[d].penetrance_class != entry.one_class) entry.one_class = mixed_classes;
    }
    entry.pairs_end = static_cast<std::uint32_t>(lists.pairs.size());
  }
  lists.pairs_used = lists.pairs.size();
  return lists;
}

}  // namespace velmora
