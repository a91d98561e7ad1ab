// The window program: one Form1 on the Qt desktop, run in the working directory that holds
// control.txt. Takes no arguments of its own.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <stdexcept>

#include "text/cp932.h"
#include "form1.h"
#include "base/large_blocks.h"
#include "qt_desktop.h"
#include "text/text_file.h"

using namespace velmora;

int main(int argc, char* argv[]) {
  ignore_file_size_signal();
  reserve_heap_in_huge_pages();
  QApplication application(argc, argv);
  try {
    check_cp932_available();
  } catch (const std::runtime_error& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Velmora"),
                          QStringLiteral("このシステムでは Shift-JIS (CP932) の文字コード変換が"
                                         "使えません。\n%1")
                              .arg(QString::fromLocal8Bit(error.what())));
    return 1;
  }
  if (!WFA::install_qt_japanese(application))
    std::fprintf(stderr, "velmora: Qt's Japanese translation (qtbase_ja.qm) is missing; Qt's own "
                         "dialogs stay in English\n");
  WFA::QtDesktop desktop;
  WFA::Form1 window(desktop);
  desktop.set_window(&window);
  window.show();
  return application.exec();
}
