// Shard tables: the part of a batch's results table that one shard computed, with what it was cut
// from, and the merge of all shards of a run back into the table an unsharded run writes.
//
// A shard table is UTF-8 with LF line ends: lines "#key<TAB>value" (shard_table 1, phenotype,
// shard K/N, data_sha256, samples_sha256, rows, shard_rows), then the results table's header and
// its rows of this shard, each after a first column "row" (its 1-based place in the sheet).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "command_error.h"

// What a shard was cut from; equal in every shard of one run but for `shard`.
struct shard_origin {
  std::string phenotype;  // UTF-8
  std::size_t shard = 1;  // 1-based
  std::size_t shards = 1;
  std::string data_digest;     // SHA-256 of the genotype data file
  std::string samples_digest;  // SHA-256 of the sample sheet (or the patients' file)
  std::size_t rows = 0;        // rows of the whole results table
};

// Why shard tables cannot be merged.
enum class shard_fault {
  not_a_shard_table,  // line: the first line that does not fit; detail: the key expected there
                      // ("#shard", ..., "row" for the header), empty for a row line
  rows_cut_short,     // detail: the rows found; other: the rows announced
  foreign,            // cut from another run than `other`; detail: the key that differs
  repeated,           // other: the file that already gave this shard
  missing,            // file: empty; detail: "K/N"
  row_twice,          // the row is in `other` too; detail: the row number
  row_missing,        // no shard holds the row (the shards were cut otherwise); detail: its number
};

class shard_error : public command_error {
 public:
  shard_error(shard_fault fault, std::string file, int line, std::string detail,
              std::string other = {});
  std::string describe() const override;
  shard_fault fault() const { return fault_; }
  const std::string& file() const { return file_; }
  int line() const { return line_; }  // 0: the whole file
  const std::string& detail() const { return detail_; }
  const std::string& other() const { return other_; }

 private:
  shard_fault fault_;
  std::string file_;
  int line_;
  std::string detail_;
  std::string other_;
};

// One row of the results table and its place in the sheet (1-based).
struct shard_row {
  std::size_t row = 0;
  std::string line;  // with its line feed
};

// "K/N" with 1 <= K <= N, as --shard and the shard line give it.
bool parse_shard_number(std::string_view text, std::size_t& shard, std::size_t& shards);

// The shard table of `origin`: `header` and `lines` are the results table's lines (with line
// feeds) of this shard's rows, in sheet order.
std::string shard_table(const shard_origin& origin, std::string_view header,
                        const std::vector<shard_row>& lines);

struct shard_file {
  std::string file;
  shard_origin origin;
  std::string header;  // the results table's header line
  std::vector<shard_row> rows;
};

// Reads a shard table; `file` names it in errors. Throws shard_error.
shard_file read_shard_table(std::string_view bytes, const std::string& file);

// The results table of the whole run, rows in sheet order. Refuses (shard_error) shards of
// another run than the first, a shard given twice, a shard missing, and a row in two shards.
std::string merge_shard_tables(const std::vector<shard_file>& shards);
