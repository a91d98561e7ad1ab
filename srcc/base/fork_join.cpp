/*
 * Runs a job on a fixed set of threads with two barriers. run stores the job, and all parts meet
 * at start_. Each part then runs, and all meet at done_ before run returns. The destructor sets
 * stopping_ and passes start_ once more, so the workers return instead of running a job.
 */
#include "base/fork_join.h"

namespace velmora {

fork_join::fork_join(std::size_t parts)
    : start_(static_cast<std::ptrdiff_t>(parts)), done_(static_cast<std::ptrdiff_t>(parts)) {
  try {
    // Worker thread number part serves that part; part 0 belongs to the caller.
    for (std::size_t part = 1; part < parts; ++part) workers_.emplace_back([this, part] { serve(part); });
  } catch (...) {
    // The threads started wait for all parts: arrive for the caller and the missing ones.
    stopping_ = true;
    (void)start_.arrive(static_cast<std::ptrdiff_t>(parts - workers_.size()));
    // Once the phase completes, the started workers see stopping_ and return, and destroying
    // workers_ joins them.
    throw;
  }
}

fork_join::~fork_join() {
  stopping_ = true;
  // The caller's arrival completes the phase the workers wait on.
  start_.arrive_and_wait();
}

void fork_join::run(job_function function, void* job) {
  function_ = function;
  job_ = job;
  start_.arrive_and_wait();
  // Part 0 runs on the caller's thread between the two barriers.
  function(job, 0);
  done_.arrive_and_wait();
}

void fork_join::serve(std::size_t part) {
  for (;;) {
    start_.arrive_and_wait();
    if (stopping_) return;
    function_(job_, part);
    done_.arrive_and_wait();
  }
}

}  // namespace velmora
