// The phenotype table that goes with an imported cohort: a header line naming the columns, then
// one row per sample with its ID and its status. TAB-separated (or comma-separated when the
// header holds no TAB); UTF-8 or code page 932, found out from the bytes.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace velmora {

// Sample ID (UTF-8, blanks around it dropped) -> 1 affected, 0 unaffected, -1 anything else.
using phenotype_table = std::map<std::string, int>;

// The column named `id_column` ("" = the first) gives the IDs, `status_column` ("" = the second)
// the status. Throws import_error naming `file` (and the line): malformed for a table without a
// header, a row with too few fields or an empty ID, missing_column, duplicate_table_id.
phenotype_table parse_phenotype_table(std::string_view bytes, const std::string& file,
                                      const std::string& id_column, const std::string& status_column);

// The same for the file at `path`; import_error(cannot_open) when it cannot be read.
phenotype_table read_phenotype_table(const std::string& path, const std::string& id_column,
                                     const std::string& status_column);

}  // namespace velmora
