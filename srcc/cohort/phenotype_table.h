// The phenotype table that goes with an imported cohort: a header line naming the columns, then
// one row per sample with its ID and its status. TAB-separated (or comma-separated when the
// header holds no TAB); UTF-8 or code page 932, found out from the bytes.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace velmora {

// Sample ID (UTF-8, blanks around it dropped) -> 1 affected, 0 unaffected, -1 unknown.
using phenotype_table = std::map<std::string, int>;

// How the status is written. Unknown in both: empty, NA and -9.
enum class status_coding {
  ones_zeros,  // 1 affected, 0 unaffected; 9 unknown too
  plink,       // 2 affected, 1 unaffected; 0 unknown too
};

// The name of a coding as --status-coding takes it: "01" or "plink".
std::string_view status_coding_name(status_coding coding);

// Other words for affected and unaffected in the default coding, as spreadsheets and R write them
// (case/control, TRUE/FALSE); matched ignoring case, "" keeps the coding's 1 or 0.
struct status_words {
  std::string affected, unaffected;
};

// Fields may be quoted as spreadsheets write them (read_table_rows). The column named `id_column`
// ("" = the first) gives the IDs, `status_column` ("" = the second) the status; header names
// match ignoring case and blanks around them, and a column not named so may be given by its
// 1-based number. Throws import_error naming `file` (and the line): malformed for a UTF-16 table
// (detail "UTF-16"), a quote never closed, a table without a header, a row with too few fields or
// an empty ID, missing_column (detail: the name, "|", the header's columns ", "-separated),
// duplicate_table_id, and status_values for a status the coding does not know (at the line of
// the first; detail: the coding's name, or with `words` "words:AFFECTED/UNAFFECTED", the name of
// the other coding when every value fits it or "", then up to five distinct values, all
// "|"-separated).
phenotype_table parse_phenotype_table(std::string_view bytes, const std::string& file,
                                      const std::string& id_column, const std::string& status_column,
                                      status_coding coding = status_coding::ones_zeros,
                                      const status_words& words = {});

// The same for the file at `path`; import_error(cannot_open) when it cannot be read.
phenotype_table read_phenotype_table(const std::string& path, const std::string& id_column,
                                     const std::string& status_column,
                                     status_coding coding = status_coding::ones_zeros,
                                     const status_words& words = {});

}  // namespace velmora
