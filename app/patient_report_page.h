// A patient's report from a batch on one A4 portrait page: the onset probability with its interval
// first and large, the genotype, the diplotype breakdown, what the estimate rests on, the chart of
// the penetrances, the data file's name and digest and what the figure means. Drawn through a
// page_surface, as the window's printed report, by render_report.
#pragma once

#include "desktop.h"
#include "risk/patient_report.h"

namespace WFA {

// Breakdown rows shown at most; a line counts the others.
inline constexpr std::size_t report_breakdown_rows = 8;

// The job holds its own copy of the report.
print_job patient_report_job(const velmora::patient_report& report);

}  // namespace WFA
