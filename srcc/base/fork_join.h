// A fixed group of threads that run the parts of one job at a time: part 0 on the caller's
// thread, parts 1 .. parts() - 1 on threads started once, which wait between jobs. A job costs two
// barrier phases, no thread start and no allocation.
#pragma once

#include <barrier>
#include <cstddef>
#include <thread>
#include <vector>

namespace velmora {

class fork_join {
 public:
  // Throws std::system_error when a thread cannot be started.
  explicit fork_join(std::size_t parts);
  ~fork_join();
  fork_join(const fork_join&) = delete;
  fork_join& operator=(const fork_join&) = delete;

  std::size_t parts() const { return workers_.size() + 1; }

  // Calls job(part) once for every part, each on its own thread; returns when all have returned.
  // The job must not throw.
  template <class Job>
  void run(Job& job) {
    run(&call<Job>, &job);
  }

 private:
  using job_function = void (*)(void*, std::size_t);
  template <class Job>
  static void call(void* job, std::size_t part) {
    (*static_cast<Job*>(job))(part);
  }
  void run(job_function function, void* job);
  void serve(std::size_t part);

  // Set before a phase of `start_` completes, read after it: the barrier orders them.
  job_function function_ = nullptr;
  void* job_ = nullptr;
  bool stopping_ = false;
  std::barrier<> start_, done_;
  std::vector<std::jthread> workers_;  // last: joined before the barriers go
};

}  // namespace velmora
