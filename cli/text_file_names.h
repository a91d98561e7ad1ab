// Safe, distinct file names made of names that users chose: sample IDs for the risk texts and
// reports of `batch --texts-dir` and `--reports`, phenotype names for the tables of several phenotypes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/sample_sheet.h"

// A file name stem for each name: bytes / \ : * ? " < > | and control bytes become "_",
// a leading "." becomes "_", names are cut to 200 bytes (at a character boundary); a name equal,
// ignoring ASCII case, to one given to an earlier name gets "~2", "~3", ... An empty name gets an
// empty stem.
std::vector<std::string> safe_file_stems(const std::vector<std::string>& names);

// "<stem><extension>" from each row's sample ID (".txt" for risk texts, ".pdf" for reports);
// empty for bad rows.
std::vector<std::string> sample_file_names(const velmora::batch_sheet& sheet, const std::string& extension);

// Reports a folder holds at most: a larger sheet's reports go to subfolders of this many rows.
inline constexpr std::size_t reports_per_folder = 10000;

// Each row's report file in the reports folder: sample_file_names with ".pdf", in the subfolder
// "00001/", "00002/", ... of its block of rows when the sheet has more rows than a folder holds
// (the same subfolder in every shard of the sheet).
std::vector<std::string> report_file_names(const velmora::batch_sheet& sheet);
