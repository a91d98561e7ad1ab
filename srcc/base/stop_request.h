// A request to stop long work early: the window's Cancel and the command line's SIGINT and SIGTERM
// set it; the cohort readers (per record or line), the EM (per step), the interval search (per
// trial) and the scan (per row) look at it and throw run_cancelled. Both are one relaxed atomic
// access: safe in a signal handler, cheap at every step, and nothing of the arithmetic waits on it.
#pragma once

#include <atomic>

#include "base/failures.h"

namespace velmora {

class stop_request {
 public:
  void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
  std::atomic<bool> requested_{false};
};

// Whether `stop` has been requested; nullptr is work that is never stopped.
inline bool stop_requested(const stop_request* stop) { return stop != nullptr && stop->requested(); }

// Throws run_cancelled once `stop` has been requested.
inline void check_stop(const stop_request* stop) {
  if (stop_requested(stop)) throw run_cancelled();
}

}  // namespace velmora
