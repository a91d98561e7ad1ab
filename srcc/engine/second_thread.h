// A second thread that runs part 1 of a job while the caller runs part 0: the EM step splits its
// packs, then its haplotypes, between the two. The thread is started once and waits between jobs
// (spinning briefly, then asleep), so a job costs no thread start and no allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

class second_thread {
 public:
  // Throws std::system_error when no thread can be started.
  second_thread();
  ~second_thread();
  second_thread(const second_thread&) = delete;
  second_thread& operator=(const second_thread&) = delete;

  // Calls job(0) here and job(1) on the second thread; returns when both have returned. The job
  // must not throw.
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
  std::thread thread_;
};
