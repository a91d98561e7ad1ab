// English wording of the library's typed failures for the command line, in this one place.
// Names and texts from the library (code page 932) are shown in UTF-8.
#pragma once

#include <exception>
#include <string>

#include "base/errors.h"

// "FILE, line N: what is wrong" (no line for faults of the whole file); an import error also
// names the site and the sample.
std::string describe(const input_error& e);
std::string describe(const import_error& e);
std::string describe(const estimation_error& e);
std::string describe(const numeric_error& e);
std::string describe(const output_error& e);

// A file name or text for the terminal: kept when it is UTF-8 already (names typed on the command
// line), else read as code page 932 (names from the control table).
std::string terminal_text(const std::string& text);

// Any failure of a command in words: the typed errors as above, "out of memory", or the text of
// another exception.
std::string describe_failure(const std::exception_ptr& failure);
