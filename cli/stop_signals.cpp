#include "stop_signals.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>

#include "messages.h"

using namespace velmora;

namespace {

stop_request process_stop;
std::atomic<int> stopping_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Only lock-free atomics: nothing else may be touched from a handler.
extern "C" void on_stop_signal(int signal) {
  stopping_signal.store(signal, std::memory_order_relaxed);
  process_stop.request();
}

}  // namespace

void install_stop_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // reads and writes under way go on; the work stops at its next check
  for (const int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

const stop_request& command_stop() { return process_stop; }

int report_stopped() {
  const int signal = stopping_signal.load(std::memory_order_relaxed);
  std::cerr << error_line(stopped_by_signal(signal == SIGTERM ? "SIGTERM" : "SIGINT"));
  return 128 + (signal == SIGTERM ? SIGTERM : SIGINT);
}
