// printf-style formatting into std::string in the "C" locale, whatever locale the process runs
// in (the window's toolkit switches to the user's locale, which may use a decimal comma).
#pragma once

#include <string>

namespace velmora {

std::string c_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the formatted text to `out`.
void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace velmora
