// File names for the risk texts `batch --texts-dir` writes, one per sample.
#pragma once

#include <string>
#include <vector>

#include "sample_sheet.h"

// "<name>.txt" from each row's sample ID: bytes / \ : * ? " < > | and control bytes become "_",
// a leading "." becomes "_", names are cut to 200 bytes (at a character boundary); a name equal,
// ignoring ASCII case, to one given to an earlier row gets "~2", "~3", ... before ".txt". Empty
// for bad rows.
std::vector<std::string> risk_text_file_names(const batch_sheet& sheet);
