// The genotype data file: its reader set_dat (population, inheritance mode, target haplotype).
#pragma once

#include <cstdint>
#include <string>

#include "records/estimation_records.h"
#include "records/genotype_records.h"
#include "text/text_lines.h"

namespace velmora {

inline constexpr char set_dat_trace_name[] = "ck_set_dat.txt";

// Loads `inp_filename` into `g_Data` and sets mode, target_haplotype and target_mask of
// `estimate_set`. `g_Data` must already be allocated for the counts read at selection (read_dat):
// a header that differs gives input_error(counts_changed). Slot 0 is never written. Returns 0.
// Appends the "ck_set_dat.txt" trace text (LF line ends) to `trace` when given, also when it
// throws. Throws input_error naming the file, the physical line and the fault on any input it
// cannot use (a line over 78 bytes, a NUL byte, the file ending early, a short line, a code
// outside 0..3 at a two-allele locus, a target line without pattern or with a pattern longer than
// the loci); nothing of `estimate_set` is written then, and the subject rows read so far stay in
// `g_Data`, which the caller discards.
int set_dat(const std::string& inp_filename, genotype_data& g_Data, estimate_set& estimate_set,
            std::string* trace = nullptr);
// The same from the file's image in memory, read once for the whole run.
int set_dat(const text_file_image& inp_file, genotype_data& g_Data, estimate_set& estimate_set,
            std::string* trace = nullptr);

}  // namespace velmora
