/*
 * Serves the Desktop interface with Qt: message boxes, the desktop's file opener, the local clock,
 * printing and file choosers. Printing goes to the default printer through render_report. When
 * there is no printer or rendering fails, a box offers a print preview or a PDF file, each drawing
 * the same print_job again. Dialogs take window_ as parent; as a QPointer it becomes null rather
 * than dangling when the window is destroyed.
 */
#include "qt_desktop.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>

#include "messages.h"
#include "report_painter.h"

namespace WFA {

bool install_qt_japanese(QCoreApplication& application) {
  // Parenting the translator to the application ties its lifetime to the application; a translator
  // that fails to load is deleted at once instead.
  auto* translator = new QTranslator(&application);
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

message_answer QtDesktop::message_box(const QString& text, const QString& caption,
                                      message_buttons buttons) {
  QMessageBox box(window_);
  box.setText(text);
  box.setWindowTitle(caption);
  // Any button set other than ok is asked as Yes/No, and only yes_no_default_no makes No the
  // default. Any result but Yes, including closing the box, counts as no.
  if (buttons != message_buttons::ok) {
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    if (buttons == message_buttons::yes_no_default_no) box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? message_answer::yes : message_answer::no;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return message_answer::ok;
}

bool QtDesktop::open_file(const QString& path) {
  // The desktop's opener starts detached and reports success even for a missing file, so the
  // file is looked at first.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

local_time QtDesktop::now() {
  const QDateTime clock = QDateTime::currentDateTime();
  const QDate date = clock.date();
  const QTime time = clock.time();
  // Seconds are dropped; minutes are the finest field returned.
  return {date.year(), date.month(), date.day(), time.hour(), time.minute()};
}

void QtDesktop::print(const print_job& job) {
  const QPrinterInfo printer_info = QPrinterInfo::defaultPrinter();
  if (!printer_info.isNull()) {
    QPrinter printer(printer_info, QPrinter::HighResolution);
    // A render that fails on a real printer falls through to the same choice as having no printer
    // at all.
    if (render_report(printer, job)) return;
  }
  QMessageBox box(window_);
  box.setIcon(QMessageBox::Information);
  box.setText(messages::no_printer());
  QPushButton* preview_button = box.addButton(messages::preview_button(), QMessageBox::AcceptRole);
  QPushButton* pdf_button = box.addButton(messages::save_pdf_button(), QMessageBox::AcceptRole);
  box.addButton(messages::cancel_button(), QMessageBox::RejectRole);
  box.setDefaultButton(preview_button);
  box.exec();
  // Both accept buttons share one role, so the clicked button's pointer decides between them.
  // Cancel or closing the box does neither.
  if (box.clickedButton() == preview_button) preview(job);
  if (box.clickedButton() == pdf_button) save_as_pdf(job);
}

void QtDesktop::preview(const print_job& job) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, window_);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                   [&job](QPrinter* target) { render_report(*target, job); });
  dialog.exec();
}

void QtDesktop::save_as_pdf(const print_job& job) {
  const QString path = choose_save_file(messages::save_pdf_title(),
                                        QDir::current().filePath(QStringLiteral("report.pdf")),
                                        QStringLiteral("PDF (*.pdf)"));
  // An empty path means the chooser was cancelled: nothing is written and nothing is reported.
  if (path.isEmpty()) return;
  if (!write_report_pdf(path, job))
    message_box(messages::pdf_not_written(path), QString(), message_buttons::ok);
}

QString QtDesktop::choose_save_file(const QString& title, const QString& suggested,
                                   const QString& filter) {
  return QFileDialog::getSaveFileName(window_, title, suggested, filter);
}

QString QtDesktop::choose_open_file(const QString& title, const QString& filter) {
  // Parenting to the active modal dialog, when there is one, keeps the chooser stacked above it;
  // otherwise the main window is the parent.
  return QFileDialog::getOpenFileName(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                          : window_.data(),
                                      title, QString(), filter);
}

}  // namespace WFA
