// Files for window tests, written into a temporary working directory: control.txt and genotype
// data files in code page 932; and the window's controls, found by their object names.
#pragma once

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "form1.h"
#include "link_label.h"
#include "text/cp932.h"

namespace WFA::fixture {

inline std::string cp932(const char* utf8) { return velmora::utf8_to_cp932(utf8); }

// pdftotext, to read a written PDF back; empty where it cannot run: not installed, or in a
// ThreadSanitizer build, whose runtime (clang 14) aborts in the clone() that starts a QProcess.
inline QString pdftotext_program() {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
  return {};
#endif
#endif
  return QStandardPaths::findExecutable("pdftotext");
}

// A fresh temporary working directory for one test function, left again when it goes.
struct working_folder {
  QTemporaryDir dir;
  QString home = QDir::currentPath();
  working_folder() { QDir::setCurrent(dir.path()); }
  ~working_folder() { QDir::setCurrent(home); }
  working_folder(const working_folder&) = delete;
  working_folder& operator=(const working_folder&) = delete;
  QString filePath(const QString& name) const { return dir.filePath(name); }
  QString path() const { return dir.path(); }
};

inline void write_bytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline std::string read_bytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = file.readAll();
  return std::string(all.constData(), static_cast<std::size_t>(all.size()));
}

struct locus {
  std::string first, second;  // second empty: a one-allele locus
  std::string name = {};      // empty: SNP followed by the locus number
};

// L loci named SNP1.. (unless named) with alleles A/G unless given; subjects from three haplotypes (all first
// alleles; second allele at locus 1; second alleles at loci 1 and 2), so no subject is
// heterozygous at more than one locus and the estimation stays small.
inline std::string data_file(std::vector<locus> loci, const std::string& mode = "DOMINANT",
                             const std::string& target = "1") {
  struct subject {
    int first, second, phenotype, copies;
  };
  const std::vector<subject> subjects{{0, 0, 0, 4}, {0, 0, 1, 1}, {0, 1, 1, 3}, {0, 1, 0, 2},
                                      {1, 1, 1, 3}, {1, 1, 0, 1}, {1, 2, 1, 2}, {1, 2, 0, 1},
                                      {2, 2, 0, 2}, {2, 2, 1, 1}};
  int total = 0;
  for (const auto& s : subjects) total += s.copies;

  std::string out = "# test population\ntest data\n";
  out += std::to_string(loci.size()) + "\t" + std::to_string(total) + "\n";
  for (std::size_t j = 0; j < loci.size(); ++j) {
    out += (loci[j].name.empty() ? "SNP" + std::to_string(j + 1) : loci[j].name) + "\t" + loci[j].first;
    if (!loci[j].second.empty()) out += "\t" + loci[j].second;
    out += "\n";
  }
  // Haplotype h carries the second allele at loci 1 .. h.
  int number = 0;
  for (const auto& s : subjects)
    for (int c = 0; c < s.copies; ++c) {
      out += "S" + std::to_string(++number) + "\t" + std::to_string(s.phenotype);
      for (std::size_t j = 0; j < loci.size(); ++j) {
        const int code = loci[j].second.empty()
                             ? 0
                             : (static_cast<int>(j) < s.first) + (static_cast<int>(j) < s.second);
        out += "\t" + std::to_string(code);
      }
      out += "\n";
    }
  out += mode + "\t" + target + "\n";
  return out;
}

inline std::string data_file(int loci_count) {
  return data_file(std::vector<locus>(static_cast<std::size_t>(loci_count), locus{"A", "G"}));
}

// A header and locus lines only, for locus counts that the choice reader refuses at the header.
inline std::string head_only_file(int loci_count, int subjects = 20) {
  std::string out = "description\n" + std::to_string(loci_count) + "\t" + std::to_string(subjects) + "\n";
  for (int j = 1; j <= loci_count; ++j) out += "SNP" + std::to_string(j) + "\tA\tG\n";
  return out;
}

struct entry {
  const char* phenotype;  // UTF-8, written as cp932
  const char* data_file;
  const char* output_file;
};

// control.txt with a heading line that is no entry, then one line per entry.
inline void write_control(const QString& folder, const std::vector<entry>& entries) {
  std::string out = cp932("表現型一覧") + "\n";
  for (const auto& e : entries)
    out += cp932(e.phenotype) + "\t" + e.data_file + "\t" + e.output_file + "\n";
  write_bytes(QDir(folder).filePath("control.txt"), out);
}

// The child of `window` of that object name; a missing one ends the test program, naming it.
template <typename T>
T* named(const QWidget& window, const QString& name) {
  T* found = window.findChild<T*>(name);
  if (found == nullptr) qFatal("the window has no control %s", qPrintable(name));
  return found;
}

// Form1's controls by the names of its design, as a test drives them.
struct form_controls {
  explicit form_controls(const QWidget& form) : window(form) {}
  const QWidget& window;

  QListWidget* listBox(int k) const { return named<QListWidget>(window, QStringLiteral("listBox%1").arg(k)); }
  QLineEdit* textBox(int k) const { return named<QLineEdit>(window, QStringLiteral("textBox%1").arg(k)); }
  QLabel* locusName(int k) const { return named<QLabel>(window, QStringLiteral("locusName%1").arg(k)); }
  // Loci 1 ... n whose list boxes show.
  int shown_loci() const {
    int n = 0;
    while (n < locus_controls && !listBox(n + 1)->isHidden()) ++n;
    return n;
  }
  // Puts choice `choice(k, choices)` of every shown locus k into its text box and presses
  // "リスク算出".
  template <typename Choice>
  void calculate(Choice choice) const {
    for (int k = 1; k <= shown_loci(); ++k)
      textBox(k)->setText(listBox(k)->item(choice(k, listBox(k)->count()))->text());
    button2->click();
  }

  QLineEdit* textBox_n = named<QLineEdit>(window, "textBox_n");
  QComboBox* comboBox1 = named<QComboBox>(window, "comboBox1");
  QPushButton* button2 = named<QPushButton>(window, "button2");
  QPushButton* button3 = named<QPushButton>(window, "button3");
  QPushButton* button4 = named<QPushButton>(window, "button4");
  QPushButton* button5 = named<QPushButton>(window, "button5");
  LinkLabel* linkLabel1 = named<LinkLabel>(window, "linkLabel1");
  LinkLabel* linkLabel2 = named<LinkLabel>(window, "linkLabel2");
  QLabel* label_case = named<QLabel>(window, "label_case");
  QPlainTextEdit* textBoxA = named<QPlainTextEdit>(window, "textBoxA");
  QPlainTextEdit* textBoxAA = named<QPlainTextEdit>(window, "textBoxAA");
};

}  // namespace WFA::fixture
