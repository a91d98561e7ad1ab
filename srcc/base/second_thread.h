// A second thread for work cut in two: run(job) calls job(0) on the caller's thread and job(1) on
// the second one, and returns when both have returned. The thread is started once and waits
// between jobs, polling for a while before it sleeps: the gap between two jobs of an EM run is a
// few tens of microseconds, shorter than a sleep and a wake-up take.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace velmora {

// A hint to the processor that this thread is waiting on another (a pause where it has one).
void cpu_pause();

class second_thread {
 public:
  // Throws std::system_error when no thread can be started.
  second_thread();
  ~second_thread();
  second_thread(const second_thread&) = delete;
  second_thread& operator=(const second_thread&) = delete;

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
  void serve();

  job_function function_ = nullptr;
  void* job_ = nullptr;
  std::atomic<std::uint32_t> started_{0};   // jobs handed over
  std::atomic<std::uint32_t> finished_{0};  // jobs whose part 1 has returned
  std::atomic<bool> stopping_{false};
  std::thread thread_;  // last: it starts once the members above are set
};

}  // namespace velmora
