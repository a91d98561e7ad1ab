// velmora-import-screenshot FOLDER OUTPUT.png: opens the cohort import in FOLDER (a copy of the
// examples), lists the NAT2 sites of the example VCF with its phenotype table, chooses the model,
// the target and the phenotype's name as the README's walk-through does, and saves the dialog, as
// large as a 1366x768 laptop's screen takes it, as a PNG before anything is written. Message boxes are written to standard error and answered No.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>

#include "cohort_dialog.h"
#include "desktop.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

class unattended_desktop : public WFA::Desktop {
 public:
  WFA::message_answer message_box(const QString& text, const QString& caption, WFA::message_buttons) override {
    std::fprintf(stderr, "message [%s]: %s\n", qPrintable(caption), qPrintable(text));
    return WFA::message_answer::no;
  }
  bool open_file(const QString&) override { return false; }
  WFA::local_time now() override { return {}; }
  void print(const WFA::print_job&) override {}
  QString choose_save_file(const QString&, const QString&, const QString&) override { return {}; }
  QString choose_open_file(const QString& title, const QString&) override {
    return title.contains(QStringLiteral("コホート")) ? QStringLiteral("nat2_cohort.vcf")
                                                     : QStringLiteral("nat2_phenotypes.tsv");
  }
};

template <typename T>
T* control(const QWidget& dialog, const char* name) {
  return dialog.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

int main(int argc, char* argv[]) {
  ignore_file_size_signal();
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora-import-screenshot FOLDER OUTPUT.png\n");
    return 2;
  }
  const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));
  if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot enter %s\n", argv[1]);
    return 2;
  }
  unattended_desktop desktop;
  WFA::CohortDialog dialog(desktop);
  // A 1366x768 laptop's screen, less a panel and the title bar.
  dialog.resize(1366, 768 - 70);
  dialog.show();
  control<QPushButton>(dialog, "cohortBrowse")->click();
  control<QPushButton>(dialog, "phenotypeBrowse")->click();
  control<QLineEdit>(dialog, "lociIds")
      ->setText(QStringLiteral("rs1801279,rs1041983,rs1801280,rs1799929,rs1799930,rs1208,rs1799931"));
  control<QPushButton>(dialog, "listSites")->click();
  auto* sites = control<QTableWidget>(dialog, "siteTable");
  if (sites->rowCount() != 7) {
    std::fprintf(stderr, "the example's sites were not listed\n");
    return 1;
  }
  // The target and model from the scan's first row: G T T C A A G, RECESSIVE.
  control<QPushButton>(dialog, "scanButton")->click();
  if (control<QTableWidget>(dialog, "scanTable")->rowCount() == 0) {
    std::fprintf(stderr, "the example's loci were not scanned\n");
    return 1;
  }
  control<QPushButton>(dialog, "takeScanRow")->click();
  control<QLineEdit>(dialog, "phenotypeName")->setText(QStringLiteral("NAT2副作用（VCFから）"));
  control<QLineEdit>(dialog, "description")->setText(QStringLiteral("NAT2遺伝子型とイソニアジド副作用"));
  QApplication::processEvents();
  if (!dialog.grab().save(output)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  return 0;
}
