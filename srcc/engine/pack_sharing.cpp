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
  // Half and half to begin with; a few steps find the balance.
  start_chunk_ = (chunk_begin_.size() - 1) / 2;
  if (!two_threads) return;
  try {
    second_ = std::make_unique<second_thread>();
  } catch (const std::system_error&) {
  }
}

std::optional<std::size_t> pack_sharing::untaken::take_front() {
  std::uint64_t now = ends_.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t front = now & 0xffffffffu, back = now >> 32;
    if (front >= back) return std::nullopt;
    if (ends_.compare_exchange_weak(now, now + 1, std::memory_order_relaxed)) return front;
  }
}

std::optional<std::size_t> pack_sharing::untaken::take_back() {
  std::uint64_t now = ends_.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t front = now & 0xffffffffu, back = now >> 32;
    if (front >= back) return std::nullopt;
    if (ends_.compare_exchange_weak(now, now - (std::uint64_t{1} << 32), std::memory_order_relaxed))
      return back - 1;
  }
}

}  // namespace velmora
