#include "base/second_thread.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

// Polls before a wait sleeps. A pause takes from a few to some 40 nanoseconds depending on the
// processor, so this outlasts the gap between two jobs of a run, and a thread whose run has ended
// soon sleeps.
constexpr int polls_before_sleep = 20000;

// Returns once `counter` differs from `seen`.
void wait_for_change(const std::atomic<std::uint32_t>& counter, std::uint32_t seen) {
  for (int i = 0; i < polls_before_sleep; ++i) {
    if (counter.load(std::memory_order_acquire) != seen) return;
    cpu_pause();
  }
  while (counter.load(std::memory_order_acquire) == seen) counter.wait(seen, std::memory_order_acquire);
}

}  // namespace

void cpu_pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

second_thread::second_thread() : thread_([this] { serve(); }) {}

second_thread::~second_thread() {
  stopping_.store(true, std::memory_order_relaxed);
  started_.fetch_add(1, std::memory_order_release);
  started_.notify_one();
  thread_.join();
}

void second_thread::run(job_function function, void* job) {
  function_ = function;
  job_ = job;
  const std::uint32_t before = started_.fetch_add(1, std::memory_order_release);
  started_.notify_one();
  function(job, 0);
  wait_for_change(finished_, before);
}

void second_thread::serve() {
  std::uint32_t seen = 0;
  for (;;) {
    wait_for_change(started_, seen);
    ++seen;
    if (stopping_.load(std::memory_order_relaxed)) return;
    function_(job_, 1);
    finished_.store(seen, std::memory_order_release);
    finished_.notify_one();
  }
}

}  // namespace velmora
