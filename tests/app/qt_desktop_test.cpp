// The Qt desktop layer itself: message boxes return the button pressed, a missing file is not
// "opened", and the clock is the local one.
#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "messages.h"
#include "qt_desktop.h"

using namespace WFA;

namespace {

// Presses `button` of the message box that is about to open, and records that it opened.
void press_when_shown(QMessageBox::StandardButton button, QMessageBox** seen) {
  QTimer::singleShot(0, [button, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    *seen = box;
    box->button(button)->click();
  });
}

}  // namespace

class QtDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt's file chooser and print preview speak Japanese once its translation is installed.
  void qtsOwnDialogsSpeakJapanese() {
    QVERIFY(install_qt_japanese(*QCoreApplication::instance()));
    const std::pair<const char*, const char*> texts[] = {
        {"QFileDialog", "Look in:"},
        {"QFileDialog", "File &name:"},
        {"QPlatformTheme", "Save"},
        {"QPlatformTheme", "Cancel"},
        {"QPrintPreviewDialog", "Next page"},
    };
    for (const auto& [context, english] : texts) {
      const QString shown = QCoreApplication::translate(context, english);
      const bool japanese = std::any_of(shown.begin(), shown.end(), [](QChar c) {
        return c.script() == QChar::Script_Katakana || c.script() == QChar::Script_Hiragana ||
               c.script() == QChar::Script_Han;
      });
      QVERIFY2(japanese, qPrintable(QString("%1 \"%2\": %3").arg(context, english, shown)));
    }
  }

  void messageBoxesReturnTheButtonPressed() {
    QtDesktop desktop;
    QMessageBox* seen = nullptr;
    press_when_shown(QMessageBox::Yes, &seen);
    QCOMPARE(desktop.message_box("text", "caption", message_buttons::yes_no), message_answer::yes);
    QVERIFY(seen != nullptr);

    seen = nullptr;
    press_when_shown(QMessageBox::No, &seen);
    QCOMPARE(desktop.message_box("text", "caption", message_buttons::yes_no), message_answer::no);
    QVERIFY(seen != nullptr);

    // A question whose Yes undoes something answers No to Enter.
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box != nullptr) QTest::keyClick(box, Qt::Key_Return);
    });
    QTimer::singleShot(2000, [] {  // a box Enter did not close fails the test instead of waiting
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->button(QMessageBox::Yes)->click();
    });
    QCOMPARE(desktop.message_box("text", "caption", message_buttons::yes_no_default_no), message_answer::no);

    seen = nullptr;
    press_when_shown(QMessageBox::Ok, &seen);
    QCOMPARE(desktop.message_box("text", QString(), message_buttons::ok), message_answer::ok);
    QVERIFY(seen != nullptr);
  }

  void missingFilesAreNotOpened() {
    QtDesktop desktop;
    QTemporaryDir folder;
    QVERIFY(!desktop.open_file(QString()));
    QVERIFY(!desktop.open_file(folder.filePath("absent.txt")));
    QVERIFY(!desktop.open_file(folder.path()));  // a folder is no file
  }

  // Without a printer the report is offered as a preview or a PDF file; here the user saves it.
  void withoutAPrinterTheReportIsSavedAsPdf() {
    if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("a printer is installed: nothing is printed here");
    QTemporaryDir folder;
    const QString pdf = folder.filePath("report.pdf");
    QString offered;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        offered = box->text();
        for (QAbstractButton* button : box->buttons())
          if (button->text() == messages::save_pdf_button()) button->click();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        dialog->selectFile(pdf);
        QMetaObject::invokeMethod(dialog, "accept");
        user.stop();
      }
    });
    user.start(20);

    int pages = 0;
    print_job job{[&pages] { pages = 0; },
                  [&pages](page_surface& surface) {
                    surface.draw_text(QStringLiteral("頁 %1").arg(++pages), QFont(), 70, 110);
                    return pages < 2;
                  }};
    QtDesktop desktop;
    desktop.print(job);
    QCOMPARE(offered, messages::no_printer());
    QCOMPARE(pages, 2);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
  }

  void theClockIsLocalTime() {
    QtDesktop desktop;
    const QDateTime before = QDateTime::currentDateTime();
    const local_time now = desktop.now();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime read(QDate(now.year, now.month, now.day), QTime(now.hour, now.minute));
    QVERIFY(read >= before.addSecs(-60) && read <= after);
  }
};

QTEST_MAIN(QtDesktopTest)
#include "qt_desktop_test.moc"
