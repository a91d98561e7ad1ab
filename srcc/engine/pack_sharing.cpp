#include "engine/pack_sharing.h"

#include <system_error>

namespace velmora {

namespace {

// Chunks the packs are cut into: small enough that the two threads end close together, large
// enough that taking one costs nothing against its work. They are cut by the full lists; left-out
// diplotypes make some chunks lighter later, and small chunks keep that even.
constexpr std::size_t chunks_per_step = 128;

}  // namespace

pack_sharing::pack_sharing(const pack_lists& lists, std::size_t H, bool two_threads) : H_(H) {
  // A pack's work: a pass over its diplotypes and one over its listed haplotypes.
  const auto work_of = [](const pack_entry& pack) { return pack.number_of_pairs() + pack.number_of_haplotypes(); };
  std::size_t work = 0;
  for (const pack_entry& pack : lists.packs) work += work_of(pack);
  std::size_t done = 0, later_half = lists.packs.size();
  for (std::size_t p = 0; p < lists.packs.size(); ++p) {
    if (done * chunks_per_step >= chunk_begin_.size() * work)
      chunk_begin_.push_back(static_cast<std::uint32_t>(p));
    if (2 * done < work) later_half = p + 1;
    done += work_of(lists.packs[p]);
  }
  chunk_begin_.push_back(static_cast<std::uint32_t>(lists.packs.size()));
  // The cut: half the haplotypes listed by the later half of the work (which the second thread
  // takes when the two keep pace) below it.
  std::vector<std::size_t> listings(H, 0);
  std::size_t listed = 0;
  for (std::size_t p = later_half; p < lists.packs.size(); ++p)
    for (std::uint32_t k = lists.packs[p].haplotypes_begin; k < lists.packs[p].haplotypes_end; ++k) {
      ++listings[lists.haplotypes[k]];
      ++listed;
    }
  for (std::size_t below = 0; haplotype_cut_ < H && 2 * below < listed; ++haplotype_cut_)
    below += listings[haplotype_cut_];
  if (!two_threads) return;
  try {
    second_ = std::make_unique<second_thread>();
  } catch (const std::system_error&) {
  }
}

}  // namespace velmora
