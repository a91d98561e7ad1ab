// The one encoding boundary: the library's texts are code page 932 bytes; the window and the
// terminal speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Throws std::runtime_error when the system has no CP932 converter (checked once, at start).
void check_cp932_available();

// Code page 932 to UTF-8. A byte sequence that is not code page 932 becomes U+FFFD.
std::string cp932_to_utf8(std::string_view cp932);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF):
// the one test of which side of the boundary a text of unknown origin is on.
bool is_valid_utf8(std::string_view bytes);

// UTF-8 to code page 932. Characters that Linux input produces for the code page's own
// characters (wave dash U+301C, minus sign U+2212, double vertical line U+2016, ...) map to them;
// a character with no code page 932 form becomes "?".
std::string utf8_to_cp932(std::string_view utf8);

}  // namespace velmora
