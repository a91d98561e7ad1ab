/*
 * Hands out item indices from one atomic counter to the caller and extra jthreads, and rethrows
 * the first captured failure once all have joined.
 */
#include "base/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

void for_each_index(std::size_t count, std::size_t threads,
                    const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  const auto take = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        work(i);
      } catch (...) {
        // Later fetches then start past count, so each thread stops after its current item.
        next = count;  // no further item begins
        const std::lock_guard lock(failing);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // With count 0 this is 0: no thread starts and take() does nothing.
  threads = std::min(std::max<std::size_t>(threads, 1), count);
  {
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(take);
    take();
  }
  if (failure) std::rethrow_exception(failure);
}

unsigned threads_per_calculation(unsigned jobs, std::size_t side_by_side) {
  return side_by_side <= 1 && jobs >= 2 ? 0 : 1;
}

}  // namespace velmora
