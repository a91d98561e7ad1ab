// Expected texts of the tests are written in UTF-8 and turned into code page 932 here, through the
// C library's own converter, so they do not depend on the system's tables of Japanese texts.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

inline std::string sjis(std::string_view utf8) {
  const iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  std::string in(utf8), out(utf8.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible to CP932");
  out.resize(out.size() - dst_left);
  return out;
}

// The first line (1-based, "\n"-separated) where two texts differ, with both versions.
inline std::string first_difference(std::string_view expected, std::string_view actual) {
  std::size_t line = 1, start = 0;
  for (;;) {
    const std::size_t e_end = expected.find('\n', start), a_end = actual.find('\n', start);
    const std::string_view e = expected.substr(start, e_end == std::string_view::npos ? e_end : e_end - start);
    const std::string_view a = actual.substr(start, a_end == std::string_view::npos ? a_end : a_end - start);
    if (e != a || e_end != a_end)
      return "line " + std::to_string(line) + ":\n  expected [" + std::string(e) + "]\n  actual   [" +
             std::string(a) + "]";
    if (e_end == std::string_view::npos) return "no difference";
    start = e_end + 1;
    ++line;
  }
}
