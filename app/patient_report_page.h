// A patient's report from a batch on A4 portrait pages, each numbered "1 / 2": the drug or trait,
// the sample with its named diplotype and class, the laboratory's lines, the onset probability as
// a percentage with its interval first and large beside the cohort's rate, the genotype, the whole
// diplotype breakdown, what the estimate rests on, the chart of the penetrances, the data file's
// name and digest, what the figure means, and the sign-off. Drawn through a page_surface, as the
// window's printed report, by render_report.
#pragma once

#include "desktop.h"
#include "batch/patient_report.h"

namespace WFA {

// The job holds its own copy of the report.
print_job patient_report_job(const velmora::patient_report& report);

}  // namespace WFA
