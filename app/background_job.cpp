#include "background_job.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <thread>

#include "messages.h"

using namespace velmora;

namespace WFA {

namespace {

constexpr int label_refresh_ms = 100;  // how often the dialog reads the work's step

// Holds back the user's input to every window but `open` (the progress dialog): a second press of
// the risk action or a new phenotype while the work runs would race the files it writes.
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
        const bool held = widget != nullptr && widget != open_ && !open_->isAncestorOf(widget);
        // A close event left accepted closes its window even when held back.
        if (held && event->type() == QEvent::Close) event->ignore();
        return held;
      }
      default:
        return false;
    }
  }

 private:
  QWidget* open_;
};

}  // namespace

background_job::background_job(QWidget* owner, QString title, int dialog_delay_ms)
    : owner_(owner), title_(std::move(title)), dialog_delay_ms_(dialog_delay_ms) {}

progress_function background_job::progress() {
  return [this](run_stage stage, int step) {
    stage_.store(stage, std::memory_order_relaxed);
    step_.store(step, std::memory_order_relaxed);
  };
}

// The work goes to a thread of its own rather than pumping events from its progress: an EM step
// of a large cohort can take long enough to freeze the window, and work that is never re-entered
// from the window's events needs no guard in the library. The thread hands its result over
// through its join, not through Qt's futures, whose hand-over inside the uninstrumented Qt the
// thread sanitizer cannot see.
bool background_job::run_thread(const std::function<void()>& work, const std::function<void()>& drop) {
  QProgressDialog dialog(title_, messages::cancel_button(), 0, 0, owner_);
  dialog.setWindowTitle(title_);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  dialog.setMinimumDuration(dialog_delay_ms_);
  dialog.setValue(0);  // starts the delay
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [this, &dialog] {
    stop_.request();
    dialog.setLabelText(messages::cancelling());
    dialog.setCancelButton(nullptr);
    dialog.show();
  });

  const input_hold hold(&dialog);
  QEventLoop wait;
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, &dialog, [&] {
    const int step = step_.load(std::memory_order_relaxed);
    if (stop_.requested() || step == 0) return;
    const QString label = messages::progress_stage(stage_.load(std::memory_order_relaxed), step);
    if (dialog.labelText() != label) dialog.setLabelText(label);
  });
  refresh.start(label_refresh_ms);
  std::thread thread([this, &work, &wait] {
    work();
    done_.store(true, std::memory_order_release);
    // By the slot's name: no functor of ours crosses the threads where the sanitizer cannot see.
    QMetaObject::invokeMethod(&wait, "quit", Qt::QueuedConnection);
  });
  wait.exec();
  // The loop ends early only when the application quits: the work is stopped rather than waited for.
  if (!done_.load(std::memory_order_acquire)) stop_.request();
  thread.join();
  if (!stop_.requested()) return false;
  drop();  // freed while the dialog still says 取り消し中
  return true;
}

}  // namespace WFA
