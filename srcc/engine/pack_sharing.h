// The packs of a run shared by two threads. They are cut once into chunks of about equal work,
// and each thread takes chunks as it goes, so that each does as much as its core allows.
//
// An EM step adds every pack's shares into sums by haplotype, in pack order. The caller's thread
// adds the first chunks as it expects them; the second thread expects the chunks from a start
// chunk on, in order, and keeps their shares, which the caller's thread adds, in order, as they
// are done. Once the caller has nothing left to add it takes chunks from the back and keeps them
// too, and adds them last. The start moves a chunk a step towards where neither thread waits for
// the other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/second_thread.h"
#include "engine/pack_lists.h"

namespace velmora {

class pack_sharing {
 public:
  // With `two_threads` the second thread is started here; when it cannot be, all packs stay on
  // the caller's thread.
  pack_sharing(const pack_lists& lists, bool two_threads);

  bool two_threads() const { return second_ != nullptr; }

  // Calls job(part, first, last) for runs of packs [first, last) that together cover every pack
  // of the lists once, in any order: part 0 on this thread, part 1 on the second.
  template <class Job>
  void share(Job&& job);

  // Calls expect(part, first, last, keep) for runs of packs that together cover every pack once,
  // and fold(first, last) on this thread for the runs expected with `keep`, so that the packs
  // expected without `keep` (on this thread) and those folded come in pack order. Without a second
  // thread: expect(0, 0, packs, false).
  template <class Expect, class Fold>
  void share_in_pack_order(Expect&& expect, Fold&& fold);

 private:
  // The chunks [front, back) not yet taken, in one word, so that a take is one compare-and-swap.
  class untaken {
   public:
    untaken(std::size_t front, std::size_t back) : ends_(front | (std::uint64_t{back} << 32)) {}
    std::optional<std::size_t> take_front();
    std::optional<std::size_t> take_back();
    std::size_t front() const { return ends_.load(std::memory_order_relaxed) & 0xffffffffu; }

   private:
    std::atomic<std::uint64_t> ends_;
  };

  std::size_t first_of(std::size_t chunk) const { return chunk_begin_[chunk]; }

  std::vector<std::uint32_t> chunk_begin_;  // the first pack of each chunk, then the number of packs
  std::size_t start_chunk_ = 0;             // where the second thread starts in pack order
  std::unique_ptr<second_thread> second_;
};

template <class Job>
void pack_sharing::share(Job&& job) {
  const std::size_t chunks = chunk_begin_.size() - 1;
  if (!second_) {
    job(std::size_t{0}, std::size_t{0}, first_of(chunks));
    return;
  }
  untaken chunks_left(0, chunks);
  auto take = [&](std::size_t part) {
    while (const std::optional<std::size_t> c = part == 0 ? chunks_left.take_front() : chunks_left.take_back())
      job(part, first_of(*c), first_of(*c + 1));
  };
  second_->run(take);
}

template <class Expect, class Fold>
void pack_sharing::share_in_pack_order(Expect&& expect, Fold&& fold) {
  const std::size_t chunks = chunk_begin_.size() - 1;
  if (!second_ || chunks == 0) {
    expect(std::size_t{0}, std::size_t{0}, first_of(chunks), false);
    return;
  }
  const std::size_t start = start_chunk_;
  untaken chunks_left(start, chunks);
  std::atomic<std::size_t> done{start};  // the second thread's chunks are done up to here
  bool took_back = false;
  auto work = [&](std::size_t part) {
    if (part == 1) {
      while (const std::optional<std::size_t> c = chunks_left.take_front()) {
        expect(part, first_of(*c), first_of(*c + 1), true);
        done.store(*c + 1, std::memory_order_release);
      }
      return;
    }
    expect(part, std::size_t{0}, first_of(start), false);
    std::size_t folded = start;
    // Adds the second thread's chunks done since the last call; false when there were none.
    const auto fold_done = [&] {
      const std::size_t now_done = done.load(std::memory_order_acquire);
      if (folded == now_done) return false;
      fold(first_of(folded), first_of(now_done));
      folded = now_done;
      return true;
    };
    // The second thread's chunks as they are done; when none is, one from the back.
    for (;;) {
      if (fold_done()) continue;
      const std::optional<std::size_t> c = chunks_left.take_back();
      if (!c) break;
      expect(part, first_of(*c), first_of(*c + 1), true);
      took_back = true;
    }
    // The chunks the second thread still works on, then those taken from the back.
    const std::size_t met = chunks_left.front();
    while (folded < met)
      if (!fold_done()) cpu_pause();
    if (met < chunks) fold(first_of(met), first_of(chunks));
  };
  second_->run(work);
  // Taking from the back means this thread had time to spare: it adds more itself next time.
  if (took_back) start_chunk_ = std::min(start + 1, chunks - 1);
  else if (start > 0) start_chunk_ = start - 1;
}

}  // namespace velmora
