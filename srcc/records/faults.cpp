/*
 * Builds the four exception types. Each one formats its what() text at construction and also keeps
 * the fields separately, so callers can put the fault into their own words.
 */
#include "records/faults.h"

#include <utility>

#include "base/c_format.h"

namespace velmora {

// The base class is initialised before the members, so file and detail are read for the message
// before they are moved out. The fault is printed as its integer value.
input_error::input_error(input_fault fault, std::string file, int line, std::string detail)
    : std::runtime_error(c_format("%s:%d: input fault %d %s", file.c_str(), line,
                                  static_cast<int>(fault), detail.c_str())),
      fault_(fault),
      file_(std::move(file)),
      line_(line),
      detail_(std::move(detail)) {}

// The message gives file:line, fault, site, sample and detail, which is not the parameter order.
import_error::import_error(import_fault fault, std::string file, std::string detail, int line,
                           std::string site, std::string sample)
    : std::runtime_error(c_format("%s:%d: import fault %d %s %s %s", file.c_str(), line,
                                  static_cast<int>(fault), site.c_str(), sample.c_str(),
                                  detail.c_str())),
      fault_(fault),
      file_(std::move(file)),
      line_(line),
      site_(std::move(site)),
      sample_(std::move(sample)),
      detail_(std::move(detail)) {}

// This message carries the file and detail only, with no fault number.
sheet_error::sheet_error(sheet_fault fault, std::string file, std::string detail, std::string columns)
    : std::runtime_error(file + ": sample sheet: " + detail),
      fault_(fault),
      file_(std::move(file)),
      detail_(std::move(detail)),
      columns_(std::move(columns)) {}

estimation_error::estimation_error(estimation_fault fault, std::string what_arg, int subject,
                                   int unknown_loci, int heterozygous_loci)
    : std::runtime_error(std::move(what_arg)),
      fault_(fault),
      subject_(subject),
      unknown_loci_(unknown_loci),
      heterozygous_loci_(heterozygous_loci) {}

// subject and the locus counts come from the first, most ambiguous entry, or -1 and 0 when the
// list is empty. excess_ is declared and initialised last, so those reads happen before excess is
// moved.
estimation_error::estimation_error(diplotype_excess excess, std::string what_arg)
    : std::runtime_error(std::move(what_arg)),
      fault_(estimation_fault::too_many_diplotypes),
      subject_(excess.most_ambiguous.empty() ? -1 : excess.most_ambiguous.front().subject),
      unknown_loci_(excess.most_ambiguous.empty() ? 0 : excess.most_ambiguous.front().unknown_loci),
      heterozygous_loci_(excess.most_ambiguous.empty() ? 0
                                                       : excess.most_ambiguous.front().heterozygous_loci),
      excess_(std::make_shared<const diplotype_excess>(std::move(excess))) {}

}  // namespace velmora
