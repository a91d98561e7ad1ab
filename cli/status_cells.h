// The status column of the results table: "ok", why a row was not read, or why its estimation
// failed. Each is one TSV cell: no TAB or line end in it.
#pragma once

#include <string>

#include "sample_sheet.h"

std::string row_status(const batch_row& row);
std::string failed_status(const std::string& reason);
