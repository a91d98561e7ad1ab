// How many of the data file's subjects inform each penetrance class, and whether that is enough to
// show its penetrance: a class nobody is expected to fall in keeps the EM's empty-class value (0)
// and an interval of about 0 to 1, which must not reach a patient as a number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/estimation_records.h"

namespace velmora {

// Below one expected subject the class's penetrance rests on no subject at all.
inline constexpr double estimable_subjects = 1.0;
// Below five expected subjects it rests on a handful: shown, with a warning.
inline constexpr double informed_subjects = 5.0;

enum class class_support { informed, thin, not_estimable };

struct class_basis {
  double subjects = 0.0;  // expected affected and unaffected subjects of the data file in the class
  double affected = 0.0;  // of those, affected
};

class_support support_of(const class_basis& basis);

// Each affected or unaffected pack's subjects spread over the penetrance classes by the posterior
// of its diplotypes at the record's estimates; other packs (the keyed-in one, unknown phenotypes)
// inform no penetrance and are not counted. Reads the record only.
std::array<class_basis, 3> informing_subjects(const estimate_set& table);

}  // namespace velmora
