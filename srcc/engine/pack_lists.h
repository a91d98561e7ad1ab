// The packs of a run as the EM kernel reads them: each pack lists its distinct haplotypes
// (ascending index order) and its diplotypes as two positions in that list plus a class, so that
// a step visits only the pack's own haplotypes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/estimation_records.h"

namespace velmora {

// Which penetrance vector weights a pack's diplotypes (em_kernel::penetrance_vectors).
inline constexpr std::uint8_t q_non_penetrance = 0;  // phenotype 0
inline constexpr std::uint8_t q_penetrance = 1;      // phenotype 1
inline constexpr std::uint8_t q_dummy = 2;           // any other phenotype: all weights 1

// A diplotype is two 16-bit positions in a list: the first in the low half.
inline constexpr std::uint32_t position_bits = 16;
inline constexpr std::uint32_t position_mask = (std::uint32_t{1} << position_bits) - 1;
inline std::uint32_t first_position(std::uint32_t pair) { return pair & position_mask; }
inline std::uint32_t second_position(std::uint32_t pair) { return pair >> position_bits; }

// A pack whose diplotypes do not all have one class.
inline constexpr std::uint8_t mixed_classes = 3;

struct pack_entry {
  double count;
  std::uint32_t pairs_begin, pairs_end;
  std::uint32_t haplotypes_begin, haplotypes_end;
  std::uint8_t q_kind;
  std::uint8_t one_class;  // the class of all its diplotypes, or mixed_classes

  std::size_t number_of_pairs() const { return pairs_end - pairs_begin; }
  std::size_t number_of_haplotypes() const { return haplotypes_end - haplotypes_begin; }
};

// Diplotype d of pack p (pairs_begin <= d < pairs_end): the haplotypes
// haplotypes[haplotypes_begin + first_position(pairs[d])] and the same of second_position, with
// class classes[d].
struct pack_lists {
  std::vector<pack_entry> packs;
  std::vector<std::uint32_t> pairs;
  std::vector<std::uint8_t> classes;
  std::vector<std::uint32_t> haplotypes;
  std::size_t pairs_used = 0;  // of all packs (a pack's list may stop short of the next one's start)
};

// What the lists hold: per diplotype (its pair and class) and per listed haplotype.
inline constexpr std::size_t pack_list_bytes_per_pair = sizeof(std::uint32_t) + sizeof(std::uint8_t);
inline constexpr std::size_t pack_list_bytes_per_haplotype = sizeof(std::uint32_t);

// The lists of every pack of `table` (after the inheritance model: the class arrays are read).
// Throws std::invalid_argument for more than 2^16 haplotypes, an index out of range or a pack
// without its class array.
pack_lists make_pack_lists(const estimate_set& table);

}  // namespace velmora
