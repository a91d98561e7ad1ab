// The window's background job on its own: the work's steps reach the progress dialog, Cancel stops
// the work and frees its result while the dialog still says so, a result or a failure comes back
// once, and neither closing the owner nor the application quitting leaves the work running.
#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "background_job.h"

using namespace velmora;
using namespace WFA;

namespace {

constexpr auto most_wait = std::chrono::seconds(20);  // the work's patience for the window's thread

// Waits on the job's thread until `ready` holds, or gives up after `most_wait`.
template <typename Ready>
void wait_for(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + most_wait;
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

qsizetype thread_count() { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

QProgressDialog* shown_dialog(const QWidget& owner) {
  auto* dialog = owner.findChild<QProgressDialog*>();
  return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

}  // namespace

class BackgroundJobTest : public QObject {
  Q_OBJECT

 private slots:
  void stepsShowInTheDialog() {
    QWidget owner;
    owner.show();
    background_job job(&owner, "計算中…", 0);
    const progress_function progress = job.progress();
    std::atomic<bool> shown{false};
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      const QProgressDialog* dialog = shown_dialog(owner);
      if (dialog != nullptr && dialog->labelText() == "EM 推定（3 回目）") shown = true;
    });
    watch.start(5);
    const job_result<int> result = job.run<int>([&](const stop_request&) {
      progress(run_stage::em_steps, 3);
      wait_for([&] { return shown.load(); });
      return 7;
    });
    QVERIFY(shown);
    QVERIFY(!result.cancelled && !result.failure && result.value);
    QCOMPARE(*result.value, 7);
  }

  // Cancel stops work that runs until told to; the result it gives all the same is freed before
  // the dialog goes, while it says 取り消し中, and the thread has ended when run() returns.
  void cancelStopsTheWorkAndFreesItsResult() {
    QWidget owner;
    owner.show();
    const qsizetype threads_before = thread_count();
    background_job job(&owner, "読み込み中…", 0);
    bool pressed = false;
    QString said_when_freed = "not freed";
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      QProgressDialog* dialog = shown_dialog(owner);
      if (dialog == nullptr || pressed) return;
      QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      pressed = true;
    });
    watch.start(5);
    const job_result<std::shared_ptr<int>> result = job.run<std::shared_ptr<int>>([&](const stop_request& stop) {
      wait_for([&] { return stop.requested(); });
      return std::shared_ptr<int>(new int(1), [&owner, &said_when_freed](int* value) {
        delete value;
        const QProgressDialog* dialog = shown_dialog(owner);
        said_when_freed = dialog != nullptr ? dialog->labelText() : QString("no dialog");
      });
    });
    QVERIFY(pressed);
    QVERIFY(result.cancelled);
    QVERIFY(!result.value && !result.failure);
    QVERIFY2(said_when_freed.startsWith("取り消し中"), qPrintable(said_when_freed));
    QCOMPARE(thread_count(), threads_before);
    QVERIFY(owner.findChild<QProgressDialog*>() == nullptr);
  }

  void endsWithItsValueOrItsFailure_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("value") << false;
    QTest::newRow("failure") << true;
  }

  // The work runs once, its value moved out rather than copied, and a failure comes back as thrown.
  void endsWithItsValueOrItsFailure() {
    QFETCH(bool, fails);
    QWidget owner;
    background_job job(&owner, "計算中…", progress_dialog_delay_ms);
    int runs = 0;
    const job_result<std::unique_ptr<int>> result = job.run<std::unique_ptr<int>>([&](const stop_request&) {
      ++runs;
      if (fails) throw std::runtime_error("bad file");
      return std::make_unique<int>(5);
    });
    QCOMPARE(runs, 1);
    QVERIFY(!result.cancelled);
    if (!fails) {
      QVERIFY(!result.failure && result.value);
      QCOMPARE(**result.value, 5);
      return;
    }
    QVERIFY(!result.value);
    try {
      std::rethrow_exception(result.failure);
    } catch (const std::runtime_error& error) {
      QCOMPARE(QString(error.what()), QString("bad file"));
    }
  }

  // Closing the owner while the work runs is refused; once the job has ended it closes.
  void theOwnerStaysOpenUntilTheWorkEnds() {
    QWidget owner;
    owner.show();
    background_job job(&owner, "計算中…", progress_dialog_delay_ms);
    std::atomic<bool> tried{false};
    bool closed = true;
    QTimer::singleShot(0, &owner, [&] {
      closed = owner.close();
      tried = true;
    });
    const job_result<int> result = job.run<int>([&](const stop_request&) {
      wait_for([&] { return tried.load(); });
      return 1;
    });
    QVERIFY(tried);
    QVERIFY(!closed);
    QVERIFY(owner.isVisible());
    QVERIFY(result.value == 1);
    QVERIFY(owner.close());
  }

  // The application quitting ends the job's loop: the work is stopped, not waited for. Last, as
  // the quit holds for every later event loop until the application's own loop has run.
  void quittingStopsTheWork() {
    QWidget owner;
    owner.show();
    background_job job(&owner, "計算中…", progress_dialog_delay_ms);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    const job_result<int> result = job.run<int>([](const stop_request& stop) {
      wait_for([&] { return stop.requested(); });
      check_stop(&stop);
      return 1;
    });
    QVERIFY(result.cancelled);
    QVERIFY(!result.value && !result.failure);
  }
};

QTEST_MAIN(BackgroundJobTest)
#include "background_job_test.moc"
