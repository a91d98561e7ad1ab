// Runs a print job's paint routine over the pages of any paged device: the printer, the print
// preview, a PDF file and the PDFs of patients' reports all go through render_report.
#pragma once

#include <QByteArray>
#include <QPagedPaintDevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop.h"

namespace WFA {

// Calls job.start, then job.print_page once per page until it says no page follows. False when
// the device cannot be painted on or cannot start a new page.
bool render_report(QPagedPaintDevice& device, const print_job& job);

// The pages of `jobs`, one job after another, as one job; the first page of each (from 1) goes into
// `first_pages` as it is printed.
print_job joined_jobs(std::vector<print_job> jobs, std::shared_ptr<std::vector<int>> first_pages);

// The report as a PDF file of A4 pages, the page origin standing for the printable area's corner.
bool write_report_pdf(const QString& path, const print_job& job);

// The same PDF in memory, made the same from the same job: `created` (seconds since 1970) stands
// in the file as its creation time, in UTC, where the writer would put its clock. Empty when the
// job cannot be drawn.
QByteArray report_pdf_bytes(const print_job& job, const QString& title, std::int64_t created);

}  // namespace WFA
