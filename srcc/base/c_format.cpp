/*
 * Formats printf-style text into a std::string under the "C" locale. c_format starts a fresh
 * string and append_format extends an existing one. Both go through append_vformat, which measures
 * the output first and then writes it in place.
 */
#include "base/c_format.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace velmora {

namespace {

// Formats with the calling thread switched to the "C" locale for the duration of the call.
void append_vformat(std::string& out, const char* format, va_list args) {
  // Made once and kept for the process. uselocale switches only the calling thread, so other
  // threads keep their locale.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(c_locale);
  va_list measure;
  // The measuring pass consumes a va_list, so it works on a copy and leaves args for the writing
  // pass.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A length of 0, or a negative one from a formatting error, appends nothing.
  if (length > 0) {
    const std::size_t start = out.size();
    // Reserves one byte more for the NUL that vsnprintf writes, which the next resize drops.
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, args);
    out.resize(start + static_cast<std::size_t>(length));
  }
  uselocale(previous);
}

}  // namespace

std::string c_format(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  append_vformat(out, format, args);
  va_end(args);
  return out;
}

void append_format(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  append_vformat(out, format, args);
  va_end(args);
}

}  // namespace velmora
