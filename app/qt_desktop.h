// The desktop as Qt gives it: QMessageBox, QDesktopServices, the local clock, QPrinter (with a
// preview and a PDF file where the system has no printer) and QFileDialog.
#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "desktop.h"

namespace WFA {

// Loads Qt's own Japanese texts (file chooser, print preview, standard buttons) whatever the
// user's locale, so that Qt's dialogs speak as the window does. False when the translation file
// (Debian's qt6-translations-l10n) is missing; Qt's dialogs then stay in English.
bool install_qt_japanese(QCoreApplication& application);

class QtDesktop : public Desktop {
 public:
  // Dialogs are modal to `window` once it is set.
  void set_window(QWidget* window) { window_ = window; }

  message_answer message_box(const QString& text, const QString& caption,
                             message_buttons buttons) override;
  bool open_file(const QString& path) override;
  local_time now() override;
  void print(const print_job& job) override;
  QString choose_save_file(const QString& title, const QString& suggested,
                           const QString& filter) override;
  QString choose_open_file(const QString& title, const QString& filter) override;

 private:
  void preview(const print_job& job);
  void save_as_pdf(const print_job& job);

  QPointer<QWidget> window_;
};

}  // namespace WFA
