// Runs a print job's paint routine over the pages of any paged device: the printer, the print
// preview and a PDF file all go through render_report.
#pragma once

#include <QPagedPaintDevice>
#include <QString>

#include "desktop.h"

namespace WFA {

// Calls job.start, then job.print_page once per page until it says no page follows. False when
// the device cannot be painted on or cannot start a new page.
bool render_report(QPagedPaintDevice& device, const print_job& job);

// The report as a PDF file of A4 pages, the page origin standing for the printable area's corner.
bool write_report_pdf(const QString& path, const print_job& job);

}  // namespace WFA
