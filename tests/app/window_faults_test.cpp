// The real Form1 under faults from outside (estimates file that cannot be written, a disk that
// fills up, a data file changed or deleted after the phenotype was chosen, a control table that is
// a folder) and through a long session of 2000 calculations: every fault is told in a message, the
// print buffer and the case counter survive it, and memory does not grow over the session.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fake_desktop.h"
#include "form1.h"
#include "window_fixture.h"

using namespace WFA;
using namespace WFA::fixture;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_address_sanitizer = true;
#else
constexpr bool under_address_sanitizer = false;
#endif
#else
constexpr bool under_address_sanitizer = false;
#endif

// Resident memory of this process in bytes (second field of /proc/self/statm, in pages).
long resident_bytes() {
  long size = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Lowers the soft file size limit for its lifetime, with SIGXFSZ ignored, so that writes past it
// fail with EFBIG as on a full disk; the hard limit stays, so the old limit can be put back.
class small_disk {
 public:
  explicit small_disk(rlim_t bytes) {
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    const rlimit cap{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &cap);
  }
  ~small_disk() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

const std::string old_estimates = "estimates of an earlier run\r\n";

}  // namespace

class WindowFaultsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<working_folder> folder_;
  FakeDesktop desktop_;

  QString path(const char* name) const { return folder_->filePath(QString::fromLatin1(name)); }
  void write(const char* name, const std::string& bytes) { write_bytes(path(name), bytes); }

  std::unique_ptr<Form1> open_window() {
    auto window = std::make_unique<Form1>(desktop_);
    window->show();
    return window;
  }

  // Keys in the first choice of every shown locus (or the given choice) and presses the button.
  static void calculate(const Form1& window, int choice = 0) {
    form_controls(window).calculate([choice](int, int choices) { return choice % choices; });
  }

  // A window with one completed calculation in its print buffer, on an entry whose estimates
  // file is `estimates` (relative to the working folder).
  std::unique_ptr<Form1> window_after_one_calculation(const char* estimates) {
    write_control(folder_->path(), {{"表現型A", "a.txt", estimates}});
    write("a.txt", data_file(3));
    auto window = open_window();
    calculate(*window);
    if (form_controls(*window).label_case->text() != "1") qWarning("the first calculation did not complete");
    desktop_.messages.clear();
    return window;
  }

  // The report as "印刷" prints it now.
  QStringList printed_report(const Form1& window) {
    form_controls(window).button4->click();
    return desktop_.report_lines();
  }

  struct window_state {
    QStringList report;
    QString label_case, population, risk;
  };
  window_state state_of(const Form1& window) {
    const form_controls c(window);
    return {printed_report(window), c.label_case->text(), c.textBoxA->toPlainText(), c.textBoxAA->toPlainText()};
  }
  void expect_unchanged(const window_state& before, const Form1& window) {
    const window_state after = state_of(window);
    QCOMPARE(after.report, before.report);
    QCOMPARE(after.label_case, before.label_case);
    QCOMPARE(after.population, before.population);
    QCOMPARE(after.risk, before.risk);
  }
  // The one message shown: caption エラー, with every piece in its text.
  void expect_error_message(const QStringList& pieces) {
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    const auto& m = desktop_.messages.front();
    QCOMPARE(m.caption, QString("エラー"));
    for (const QString& piece : pieces)
      QVERIFY2(m.text.contains(piece), qPrintable(piece + " not in: " + m.text));
  }

 private slots:
  void init() {
    folder_ = std::make_unique<working_folder>();
    QVERIFY(folder_->dir.isValid());
    desktop_ = FakeDesktop{};
  }
  void cleanup() {
    folder_.reset();
  }

  // The texts are valid, so the calculation is shown and recorded; the message says the file is
  // missing. Permission bits do not stop root, so the folder is a regular file instead.
  void estimatesFolderThatCannotBeWrittenIsToldAndTheCalculationKept() {
    write("plain.txt", "x");
    const auto window = window_after_one_calculation("plain.txt/est.txt");
    const form_controls c(*window);
    const auto lines_before = printed_report(*window).size();
    calculate(*window);
    expect_error_message({"推定値ファイルは書き込まれていません", "plain.txt/est.txt",
                          QString::fromLatin1(std::strerror(ENOTDIR))});
    QCOMPARE(c.label_case->text(), QString("2"));
    QVERIFY(printed_report(*window).size() > lines_before);
    QVERIFY(!c.textBoxAA->toPlainText().isEmpty());
  }

  void estimatesFolderMissingIsTold() {
    const auto window = window_after_one_calculation("no/such/est.txt");
    calculate(*window);
    expect_error_message({"推定値ファイルは書き込まれていません", "no/such/est.txt"});
    QCOMPARE(form_controls(*window).label_case->text(), QString("2"));
  }

  // A disk that fills up while files are written: the run stops with a message (the reader's
  // trace or the estimates file cannot be written) and the existing estimates file keeps its bytes.
  void diskFillingUpKeepsTheEstimatesFileAndTheWindowState() {
    const auto window = window_after_one_calculation("est.txt");
    write("est.txt", old_estimates);
    const window_state before = state_of(*window);
    {
      const small_disk full(16);
      calculate(*window);
    }
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages.front().caption, QString("エラー"));
    QVERIFY2(desktop_.messages.front().text.contains(QString::fromLatin1(std::strerror(EFBIG))),
             qPrintable(desktop_.messages.front().text));
    QCOMPARE(read_bytes(path("est.txt")), old_estimates);
    // Whether the run stopped at the trace or only missed the estimates file, nothing of the
    // earlier calculation is lost.
    const QStringList report = printed_report(*window);
    QVERIFY(report.size() >= before.report.size());
    QVERIFY(std::equal(before.report.begin(), before.report.end(), report.begin()));
    for (const QString& name : QDir(folder_->path()).entryList(QDir::Hidden | QDir::Files))
      QVERIFY2(!name.startsWith(".velmora-"), qPrintable(name));

    desktop_.messages.clear();
    calculate(*window);  // room again
    QVERIFY(desktop_.messages.empty());
    QVERIFY(read_bytes(path("est.txt")) != old_estimates);
  }

  void dataFileDeletedAfterSelectionIsTold() {
    const auto window = window_after_one_calculation("est.txt");
    write("est.txt", old_estimates);
    const window_state before = state_of(*window);
    QVERIFY(QFile::remove(path("a.txt")));
    calculate(*window);
    expect_error_message({"リスクを算出できませんでした", "a.txt"});
    expect_unchanged(before, *window);
    QCOMPARE(read_bytes(path("est.txt")), old_estimates);
  }

  void dataFileRewrittenWithOtherCountsAfterSelectionIsTold() {
    const auto window = window_after_one_calculation("est.txt");
    write("est.txt", old_estimates);
    const window_state before = state_of(*window);
    for (int loci : {4, 2}) {
      desktop_.messages.clear();
      write("a.txt", data_file(loci));
      calculate(*window);
      expect_error_message({"リスクを算出できませんでした", "表現型を選択した後に変更されています"});
      expect_unchanged(before, *window);
      QCOMPARE(read_bytes(path("est.txt")), old_estimates);
    }
  }

  void controlTableThatIsAFolderIsToldAtStartUp() {
    QVERIFY(QDir(folder_->path()).mkdir("control.txt"));
    const auto window = open_window();
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QVERIFY2(desktop_.messages.front().text.contains("control.txt を読めません"),
             qPrintable(desktop_.messages.front().text));
    const form_controls c(*window);
    QCOMPARE(c.comboBox1->count(), 0);
    desktop_.messages.clear();
    c.button2->click();  // nothing loaded: the usual request to choose first
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(c.label_case->text(), QString("0"));
  }

  // 2000 calculations, phenotype and sample ID changing along the way (every change of ID clears
  // the report on Yes, so the print buffer stays small), with tiny data files. Resident memory
  // after a warm-up and at the end may differ by a small bound only. Under AddressSanitizer the
  // quarantine holds freed memory, so there the bound is not checked and LeakSanitizer looks for
  // leaks when the program ends instead.
  void longSessionKeepsItsMemory() {
    write_control(folder_->path(), {{"表現型A", "a.txt", "a_out.txt"}, {"表現型B", "b.txt", "b_out.txt"}});
    write("a.txt", data_file(2));
    write("b.txt", data_file({{"C", "T"}, {"A", ""}, {"G", "A"}}, "RECESSIVE", "11"));
    const auto window = open_window();
    const form_controls c(*window);

    constexpr int total = 2000, warm_up = 200;
    constexpr long bound = 1L << 20;  // 1 MiB; a leak of a few hundred bytes a calculation passes it
    long at_start = 0;
    for (int i = 0; i < total; ++i) {
      if (i == warm_up) at_start = resident_bytes();
      if (i % 7 == 0) c.comboBox1->setCurrentIndex((i / 7) % 2);
      if (i % 3 == 0) {
        c.textBox_n->setText(QString("ID-%1").arg(i % 2));
        desktop_.answers.push_back(message_answer::yes);
      }
      calculate(*window, i);
      // Between two clicks the event loop runs; without it posted events would pile up.
      QCoreApplication::processEvents();
      if (desktop_.messages.size() > 4) {
        for (const auto& m : desktop_.messages)
          QVERIFY2(m.caption != QString("エラー"), qPrintable(m.text));
        desktop_.messages.clear();
      }
    }
    const long at_end = resident_bytes();
    QVERIFY(c.label_case->text().toInt() >= 1);
    QVERIFY(printed_report(*window).size() < 100);
    qInfo("resident memory after %d calculations: %ld KiB, after %d: %ld KiB (growth %ld KiB)",
          warm_up, at_start / 1024, total, at_end / 1024, (at_end - at_start) / 1024);
    if (under_address_sanitizer) QSKIP("AddressSanitizer build: LeakSanitizer checks at exit");
    QVERIFY2(at_end - at_start < bound, "resident memory grew by more than 1 MiB");
  }
};

QTEST_MAIN(WindowFaultsTest)
#include "window_faults_test.moc"
