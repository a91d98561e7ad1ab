// Files for window tests, written into a temporary working directory: control.txt and genotype
// data files in code page 932.
#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "text/cp932.h"

using namespace velmora;

namespace WFA::fixture {

inline std::string cp932(const char* utf8) { return utf8_to_cp932(utf8); }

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

}  // namespace WFA::fixture
