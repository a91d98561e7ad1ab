/*
 * Turns haplotype bit patterns into text, walking from the highest bit in use down to bit 0, with
 * "*" wherever the mask has a bit set.
 */
#include "input/haplotype_texts.h"

#include <cstddef>

#include "base/c_format.h"

namespace velmora {

namespace {

// Bits at 32 and above read as 0, so an n over 32 pads with 0 instead of shifting past the word's
// width.
int bit_of(std::uint32_t value, int i) { return i < 32 ? static_cast<int>((value >> i) & 1u) : 0; }

}  // namespace

std::string ck_binary(int n, std::uint32_t code) { return int2binary(n, code, 0); }

std::string int2binary(int n, std::uint32_t code1, std::uint32_t code2) {
  std::string text;
  for (int i = n - 1; i >= 0; --i) {
    if (bit_of(code2, i) != 0) text += '*';
    else append_format(text, "%1d", bit_of(code1, i));
  }
  return text;
}

std::string haplotype_text(std::uint32_t haplo, std::span<const locus_data> loci,
                           std::uint32_t mask) {
  std::string text;
  const int n = static_cast<int>(loci.size());
  for (int i = 0; i < n; ++i) {
    const int bit = n - 1 - i;
    if (bit_of(mask, bit) != 0) text += '*';
    else text += loci[static_cast<std::size_t>(i)].Allele_Name[static_cast<std::size_t>(bit_of(haplo, bit))];
  }
  return text;
}

}  // namespace velmora
