#include "watched_calculation.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include "messages.h"

namespace WFA {

namespace {

constexpr int label_refresh_ms = 100;  // how often the dialog reads the run's progress

// What the run tells the window's thread, and what it is told back.
struct progress_state {
  std::atomic<run_stage> stage{run_stage::em_steps};
  std::atomic<int> step{0};
  std::atomic<bool> cancelled{false};
};

// Holds back the user's input to every window but `open` (the progress dialog): a second press of
// the risk action or a new phenotype while the run works would race the files it writes.
class input_hold : public QObject {
 public:
  explicit input_hold(QWidget* open) : open_(open) { qApp->installEventFilter(this); }
  ~input_hold() override { qApp->removeEventFilter(this); }
  input_hold(const input_hold&) = delete;
  input_hold& operator=(const input_hold&) = delete;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Close: {
        // Input reaches a window first and its widgets after: held back at the widgets, so that
        // the dialog's own window still passes it on.
        auto* widget = qobject_cast<QWidget*>(target);
        return widget != nullptr && widget != open_ && !open_->isAncestorOf(widget);
      }
      default:
        return false;
    }
  }

 private:
  QWidget* open_;
};

// The run's thread tells the window's thread that it has ended through an event descriptor, not
// through Qt's cross-thread event queue: the descriptor is a handover that the thread sanitizer
// sees, so the result the run leaves behind is seen to be complete before the window reads it.
class end_signal {
 public:
  end_signal() : fd_(::eventfd(0, EFD_CLOEXEC)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  }
  ~end_signal() { ::close(fd_); }
  end_signal(const end_signal&) = delete;
  end_signal& operator=(const end_signal&) = delete;

  int fd() const { return fd_; }
  void raise() const {
    const std::uint64_t one = 1;
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
  void take() const {
    std::uint64_t count = 0;
    while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
  }

 private:
  int fd_;
};

}  // namespace

// The run goes to a thread of its own rather than pumping events from the progress function: an
// EM step of a large cohort can take long enough to freeze the window, and a run that is never
// re-entered from the window's events needs no guard in the library. A nested event loop waits for
// it, so that the caller sees one plain call, as before.
watched_result run_watched_calculation(risk_request request, QWidget* window, int dialog_delay_ms) {
  progress_state state;
  request.progress = [&state](run_stage stage, int step) {
    state.stage = stage;
    state.step = step;
    return !state.cancelled;
  };

  QProgressDialog dialog(messages::progress_title(), messages::cancel_button(), 0, 0, window);
  dialog.setWindowTitle(messages::progress_title());
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  dialog.setMinimumDuration(dialog_delay_ms);
  dialog.setValue(0);  // starts the delay
  QObject::connect(&dialog, &QProgressDialog::canceled, [&state] { state.cancelled = true; });
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, &dialog, [&state, &dialog] {
    dialog.setLabelText(messages::progress_stage(state.stage, state.step));
  });
  refresh.start(label_refresh_ms);

  const input_hold hold(&dialog);
  QEventLoop wait;
  const end_signal ended;
  QSocketNotifier end_notifier(ended.fd(), QSocketNotifier::Read);
  QObject::connect(&end_notifier, &QSocketNotifier::activated, &wait, [&] {
    ended.take();
    wait.quit();
  });
  watched_result result;
  {
    const std::jthread run([&] {
      try {
        result.outcome.emplace(run_risk_calculation(request));
      } catch (const run_cancelled&) {
        // Cancelled: neither an outcome nor a failure.
      } catch (...) {
        result.failure = std::current_exception();
      }
      ended.raise();
    });
    wait.exec();
  }
  return result;
}

}  // namespace WFA
