// The status column of the results table: "ok", why a row was not read, or why its estimation
// failed. Each is one TSV cell: no TAB or line end in it.
#pragma once

#include <string>

#include "risk/onset_basis.h"
#include "batch/sample_sheet.h"

// `text` made one cell: TAB and line ends become blanks.
std::string one_cell(std::string text);

std::string row_status(const velmora::batch_row& row);
std::string failed_status(const std::string& reason);

// The status of a good row (`status`, "ok" or "ok; ...") after what its onset probability rests on:
// "not estimable: ..." naming the class when the breakdown draws on one that is not estimable,
// `status` with "; thinly informed: ..." when on one that is thinly informed, else `status`.
std::string onset_status(const std::string& status, const velmora::onset_basis& basis);
