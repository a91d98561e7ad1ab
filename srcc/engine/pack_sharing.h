// The packs of an EM step shared by two threads. They are cut once into chunks of about equal
// work; the caller's thread takes chunks from the front, in pack order, and the second thread
// from the back, until the two meet. Each thread thus does as much as its core allows, and the
// caller's packs are always the first ones: it can add them into the sums across packs as it goes,
// the second thread's packs after them, which keeps every sum in pack order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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
  // of the lists once: part 0 on this thread, part 1 on the second. Returns the first pack of
  // part 1, which took every pack from there on (the number of packs when there is no second
  // thread; with one, part 1 always takes at least the last chunk).
  template <class Job>
  std::size_t share(Job&& job);

 private:
  std::vector<std::uint32_t> chunk_begin_;  // the first pack of each chunk, then the number of packs
  std::unique_ptr<second_thread> second_;
};

template <class Job>
std::size_t pack_sharing::share(Job&& job) {
  const std::size_t packs = chunk_begin_.back();
  const std::size_t chunks = chunk_begin_.size() - 1;
  if (!second_ || chunks == 0) {
    job(std::size_t{0}, std::size_t{0}, packs);
    return packs;
  }
  // The next chunk from the front (low half) and the end of the chunks not yet taken (high half),
  // in one word, so that a take is one compare-and-swap. The last chunk is set aside for the
  // second thread, which starts with it: whatever the caller's thread has done by the time it
  // wakes, both threads always take part, and so both paths of the arithmetic run.
  constexpr std::uint64_t back_one = std::uint64_t{1} << 32;
  std::atomic<std::uint64_t> ends{(chunks - 1) * back_one};
  auto take = [&](std::size_t part) {
    if (part == 1) job(part, std::size_t{chunk_begin_[chunks - 1]}, packs);
    std::uint64_t now = ends.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint64_t front = now & (back_one - 1), back = now / back_one;
      if (front >= back) return;
      const std::uint64_t next = part == 0 ? now + 1 : now - back_one;
      if (!ends.compare_exchange_weak(now, next, std::memory_order_relaxed)) continue;
      const std::size_t c = part == 0 ? front : back - 1;
      job(part, std::size_t{chunk_begin_[c]}, std::size_t{chunk_begin_[c + 1]});
      now = ends.load(std::memory_order_relaxed);
    }
  };
  second_->run(take);
  return chunk_begin_[ends.load(std::memory_order_relaxed) / back_one];
}

}  // namespace velmora
