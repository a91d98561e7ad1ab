// velmora-report REQUEST FOLDER: draws the patients' reports that `velmora-cli batch --reports`
// hands over in the JSON file REQUEST, one PDF each in FOLDER, or all as the pages of the one PDF
// the request names with its index beside it (written atomically), and prints what became of
// each as JSON on standard output. Needs no display: it draws offscreen. The same
// request gives the same bytes. Exit status 0 when every report was tried, 3 for an unusable
// request.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHashSeed>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <stdexcept>

#include "patient_report_page.h"
#include "report_painter.h"
#include "batch/patient_report.h"
#include "text/text_file.h"

using namespace velmora;

namespace {

// The book's PDF and its index as files to write; the PDF's path alone when it cannot be drawn.
std::vector<std::pair<std::string, std::string>> book_files(const report_request& request,
                                                            const std::string& folder,
                                                            std::int64_t created) {
  std::vector<WFA::print_job> jobs;
  for (const patient_report& report : request.reports) jobs.push_back(WFA::patient_report_job(report));
  auto first_pages = std::make_shared<std::vector<int>>();
  const QString title = QString::fromStdString(
      request.reports.empty() ? request.book : request.reports.front().phenotype);
  const QByteArray pdf =
      WFA::report_pdf_bytes(WFA::joined_jobs(std::move(jobs), first_pages), title, created);
  const std::string path = (std::filesystem::path(folder) / request.book).string();
  if (pdf.isEmpty() || first_pages->size() != request.reports.size()) return {{path, ""}};
  std::string index = "sample_id\tpage\n";
  for (std::size_t i = 0; i < request.reports.size(); ++i)
    index += request.reports[i].sample_id + "\t" + std::to_string((*first_pages)[i]) + "\n";
  return {{path, pdf.toStdString()},
          {(std::filesystem::path(folder) / book_index_name(request.book)).string(), index}};
}

}  // namespace

int main(int argc, char** argv) {
  // The PDF writer keeps its fonts in hashes: a fixed seed embeds them in the same order every
  // run. Its clock is read in UTC, so that the date put in its place has the same length.
  QHashSeed::setDeterministicGlobalSeed();
  setenv("TZ", "UTC", 1);
  tzset();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc != 3) {
    std::cerr << "usage: velmora-report REQUEST FOLDER\n";
    return 2;
  }
  try {
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error(std::string(argv[1]) + ": cannot open the file");
    const QByteArray json = file.readAll();
    const report_request request = parse_report_request(std::string_view(json.data(), json.size()));
    const std::int64_t created =
        request.created >= 0 ? request.created : QDateTime::currentSecsSinceEpoch();

    // Drawn first, then written together: one sync of the disk for all of them.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<report_outcome> outcomes;
    if (request.book.empty()) {
      for (const patient_report& report : request.reports) {
        const std::string path = (std::filesystem::path(argv[2]) / report.file).string();
        const QString title = QString::fromStdString(report.sample_id + " " + report.phenotype);
        const QByteArray pdf = WFA::report_pdf_bytes(WFA::patient_report_job(report), title, created);
        outcomes.push_back({path, pdf.isEmpty() ? "the report could not be drawn" : ""});
        if (!pdf.isEmpty()) files.emplace_back(path, pdf.toStdString());
      }
    } else {
      files = book_files(request, argv[2], created);
      outcomes.assign(request.reports.size(),
                      {files.front().first, files.size() == 1 ? "the reports could not be drawn" : ""});
      if (files.size() == 1) files.clear();
    }
    const std::vector<std::string> reasons = write_files_atomically(files);
    if (!request.book.empty()) {
      // The book and its index stand or fall together for every report in them.
      std::string reason;
      for (const std::string& r : reasons)
        if (reason.empty()) reason = r;
      for (report_outcome& outcome : outcomes)
        if (outcome.reason.empty()) outcome.reason = reason;
    } else {
      for (std::size_t i = 0, f = 0; i < outcomes.size(); ++i)
        if (outcomes[i].reason.empty()) outcomes[i].reason = reasons[f++];
    }
    std::cout << report_outcomes_json(outcomes) << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmora-report: " << e.what() << '\n';
  }
  return 3;
}
