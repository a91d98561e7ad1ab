// velmora-screenshot FOLDER OUTPUT.png [PHENOTYPE_INDEX [GENOTYPE_ROW [REPORT.pdf [CHARTS.png]]]]:
// opens the window in FOLDER (the working directory with control.txt), selects the phenotype, picks
// row GENOTYPE_ROW (or the last one, for one-choice loci) in every locus list, presses "リスク算出"
// and saves the window as a PNG; with REPORT.pdf (not "-") it also presses "印刷" and saves the
// report there; with CHARTS.png it also presses "グラフ" and saves the chart window, made tall
// enough to show every chart.
// Message boxes are written to standard error and answered No, so it never waits.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QLineEdit>

#include <cstdio>
#include <string_view>

#include "chart_window.h"
#include "desktop.h"
#include "form1.h"
#include "report_painter.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

class unattended_desktop : public WFA::Desktop {
 public:
  WFA::message_answer message_box(const QString& text, const QString& caption,
                                  WFA::message_buttons) override {
    std::fprintf(stderr, "message [%s]: %s\n", qPrintable(caption), qPrintable(text));
    return WFA::message_answer::no;
  }
  bool open_file(const QString&) override { return false; }
  WFA::local_time now() override {
    const QDateTime clock = QDateTime::currentDateTime();
    return {clock.date().year(), clock.date().month(), clock.date().day(), clock.time().hour(),
            clock.time().minute()};
  }
  void print(const WFA::print_job& job) override {
    if (!report.isEmpty() && !WFA::write_report_pdf(report, job))
      std::fprintf(stderr, "cannot write %s\n", qPrintable(report));
  }
  QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
  QString choose_open_file(const QString&, const QString&) override { return {}; }
  QString report;
};

}  // namespace

int main(int argc, char* argv[]) {
  ignore_file_size_signal();
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: velmora-screenshot FOLDER OUTPUT.png [PHENOTYPE_INDEX [GENOTYPE_ROW "
                 "[REPORT.pdf|- [CHARTS.png]]]]\n");
    return 2;
  }
  const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));
  unattended_desktop desktop;
  if (argc > 5 && std::string_view(argv[5]) != "-")
    desktop.report = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[5]));
  const QString charts =
      argc > 6 ? QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[6])) : QString();
  if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot enter %s\n", argv[1]);
    return 2;
  }
  const int phenotype = argc > 3 ? std::atoi(argv[3]) : 0;
  const int row = argc > 4 ? std::atoi(argv[4]) : 1;

  WFA::Form1 window(desktop);
  window.show();
  const auto click = [&window](const char* button) { window.findChild<QPushButton*>(button)->click(); };
  window.findChild<QComboBox*>("comboBox1")->setCurrentIndex(phenotype);
  window.findChild<QLineEdit*>("textBox_n")->setText(QStringLiteral("SAMPLE-001"));
  for (int k = 1; k <= WFA::locus_controls; ++k) {
    auto* list = window.findChild<QListWidget*>(QStringLiteral("listBox%1").arg(k));
    if (list->isHidden()) break;
    list->setCurrentRow(std::min(row, list->count() - 1));
  }
  click("button2");
  if (!desktop.report.isEmpty()) click("button4");
  QApplication::processEvents();
  if (!window.grab().save(output)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  if (!charts.isEmpty()) {
    click("button5");
    auto* chart_window = window.findChild<WFA::ChartWindow*>();
    if (chart_window == nullptr) return 1;
    // Tall enough for every chart: the page, the buttons and the frame of the scroll area.
    const QSize page = chart_window->render_image().size();
    chart_window->resize(page.width() + 40, page.height() + 80);
    QApplication::processEvents();
    if (!chart_window->grab().save(charts)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(charts));
      return 1;
    }
  }
  return 0;
}
