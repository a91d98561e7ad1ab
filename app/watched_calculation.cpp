#include "watched_calculation.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <thread>

#include "messages.h"

using namespace velmora;

namespace WFA {

namespace {

constexpr int label_refresh_ms = 100;  // how often the dialog reads the run's progress

// What the run tells the window's thread, and what it is told back.
struct progress_state {
  std::atomic<run_stage> stage{run_stage::em_steps};
  std::atomic<int> step{0};
  stop_request stop;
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

watched_result calculate(const risk_request& request) {
  watched_result result;
  try {
    result.outcome.emplace(run_risk_calculation(request));
  } catch (const run_cancelled&) {
    // Cancelled: neither an outcome nor a failure.
  } catch (...) {
    result.failure = std::current_exception();
  }
  return result;
}

}  // namespace

// The run goes to a thread of its own rather than pumping events from the progress function: an
// EM step of a large cohort can take long enough to freeze the window, and a run that is never
// re-entered from the window's events needs no guard in the library. The thread hands its result
// over through a future; a nested event loop waits for it, so that the caller sees one plain call,
// and the thread is joined before the result is taken.
watched_result run_watched_calculation(risk_request request, QWidget* window, int dialog_delay_ms) {
  progress_state state;
  request.progress = [&state](run_stage stage, int step) {
    state.stage = stage;
    state.step = step;
  };
  request.stop = &state.stop;

  QProgressDialog dialog(messages::progress_title(), messages::cancel_button(), 0, 0, window);
  dialog.setWindowTitle(messages::progress_title());
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  dialog.setMinimumDuration(dialog_delay_ms);
  dialog.setValue(0);  // starts the delay
  stop_on_cancel(dialog, state.stop);
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, &dialog, [&state, &dialog] {
    if (!state.stop.requested()) dialog.setLabelText(messages::progress_stage(state.stage, state.step));
  });
  refresh.start(label_refresh_ms);

  const input_hold hold(&dialog);
  QEventLoop wait;
  QPromise<watched_result> promise;
  QFutureWatcher<watched_result> watcher;
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &wait, &QEventLoop::quit);
  watcher.setFuture(promise.future());
  promise.start();
  {
    const std::jthread run([&promise, &request] {
      promise.addResult(calculate(request));
      promise.finish();
    });
    wait.exec();
  }
  return watcher.future().takeResult();
}

void stop_on_cancel(QProgressDialog& dialog, stop_request& stop) {
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, &stop] {
    stop.request();
    dialog.setLabelText(messages::cancelling());
    dialog.setCancelButton(nullptr);
    dialog.show();
  });
}

}  // namespace WFA
