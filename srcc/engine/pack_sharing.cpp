#include "engine/pack_sharing.h"

#include <system_error>

namespace velmora {

namespace {

// Chunks the packs are cut into: small enough that the two threads end close together, large
// enough that taking one costs nothing against its work. They are cut by the full lists; left-out
// diplotypes make some chunks lighter later, and small chunks keep that even.
constexpr std::size_t chunks_per_step = 128;

}  // namespace

pack_sharing::pack_sharing(const pack_lists& lists, bool two_threads) {
  // A pack's work: a pass over its diplotypes and one over its listed haplotypes.
  std::size_t work = 0;
  for (const pack_entry& pack : lists.packs) work += pack.number_of_pairs() + pack.number_of_haplotypes();
  std::size_t done = 0;
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    if (done * chunks_per_step >= chunk_begin_.size() * work)
      chunk_begin_.push_back(static_cast<std::uint32_t>(p));
    done += lists.packs[p].number_of_pairs() + lists.packs[p].number_of_haplotypes();
  }
  chunk_begin_.push_back(static_cast<std::uint32_t>(lists.packs.size()));
  if (!two_threads) return;
  try {
    second_ = std::make_unique<second_thread>();
  } catch (const std::system_error&) {
  }
}

}  // namespace velmora
