/*
 * Builds the messages of the library's failure types. numeric_failure is the single place that
 * throws numeric_error.
 */
#include "base/failures.h"

#include <utility>

#include "base/c_format.h"

namespace velmora {

numeric_error::numeric_error(std::string what_failed, double value)
    : std::runtime_error(c_format("%s (value %.17g)", what_failed.c_str(), value)), value_(value) {}

void numeric_failure(const char* what_failed, double value) { throw numeric_error(what_failed, value); }

run_cancelled::run_cancelled() : std::runtime_error("the calculation was cancelled") {}

output_error::output_error(std::string file, std::string reason)
    : std::runtime_error(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)) {}

}  // namespace velmora
