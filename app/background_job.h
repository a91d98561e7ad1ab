// Long work of the window run off its thread while the window stays alive: the risk calculation
// and the cohort import's listing, import and scan each run as one job.
#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "base/stop_request.h"
#include "records/estimation_records.h"

class QWidget;

namespace WFA {

inline constexpr int progress_dialog_delay_ms = 1000;  // quicker work shows no dialog at all

template <typename T>
struct job_result {
  std::optional<T> value;  // none: failed (failure set) or cancelled
  std::exception_ptr failure;
  bool cancelled = false;  // Cancel was pressed: whatever the work gave has been dropped
};

// One job: run() returns once the work has ended and its thread has been joined, while a nested
// event loop keeps the windows painting. The progress dialog, window-modal over the owner, appears
// after `dialog_delay_ms`; Cancel requests the stop, which the library heeds at its next record,
// step or row, and the dialog then says 取り消し中 without its button until the thread has been
// joined and the work's result freed. Meanwhile the user's input to every other window is held back.
class background_job {
 public:
  // `title` names the dialog and is its label until the work reports a step.
  background_job(QWidget* owner, QString title, int dialog_delay_ms);
  background_job(const background_job&) = delete;
  background_job& operator=(const background_job&) = delete;

  // Runs first on the job's thread; tests hold the work back with it.
  void set_gate(std::function<void()> gate) { gate_ = std::move(gate); }
  // For the work's request: the steps it reports show in the dialog's label.
  velmora::progress_function progress();

  // Runs `work(stop)` on the job's thread; call it once.
  template <typename T, typename Work>
  job_result<T> run(Work work) {
    job_result<T> result;
    result.cancelled = run_thread(
        [&] {
          try {
            if (gate_) gate_();
            result.value.emplace(work(std::as_const(stop_)));
          } catch (...) {
            result.failure = std::current_exception();
          }
        },
        [&result] {
          result.value.reset();
          result.failure = nullptr;
        });
    return result;
  }

 private:
  // Runs `work` (which must not throw) on a thread of its own until it ends; returns whether the
  // job was cancelled, once `drop` has freed its result.
  bool run_thread(const std::function<void()>& work, const std::function<void()>& drop);

  QWidget* owner_;
  QString title_;
  int dialog_delay_ms_;
  std::function<void()> gate_;
  velmora::stop_request stop_;
  std::atomic<bool> done_{false};
  std::atomic<velmora::run_stage> stage_{velmora::run_stage::em_steps};
  std::atomic<int> step_{0};
};

}  // namespace WFA
