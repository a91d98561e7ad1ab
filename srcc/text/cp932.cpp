#include "text/cp932.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <stdexcept>

namespace velmora {

namespace {

constexpr char cp932_name[] = "CP932";
constexpr char utf8_name[] = "UTF-8";
constexpr char replacement_utf8[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr char replacement_cp932 = '?';

// One iconv descriptor for the length of a conversion.
class converter {
 public:
  converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("no character converter from ") + from + " to " + to);
  }
  ~converter() { iconv_close(cd_); }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;

  // Converts `in`; a sequence the converter refuses costs `skip(rest)` input bytes and puts
  // `replacement` into the output instead.
  template <class Skip>
  std::string run(std::string_view in, std::string_view replacement, Skip skip) {
    std::string out;
    char buffer[4096];
    const char* src = in.data();
    std::size_t left = in.size();
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      const std::size_t rc = iconv(cd_, const_cast<char**>(&src), &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (rc != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ: not convertible here; EINVAL: cut off at the end of the text.
      const std::size_t n = errno == EINVAL ? left : skip(std::string_view(src, left));
      out.append(replacement);
      src += n;
      left -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts `rest` (1 for a byte that starts none).
std::size_t utf8_sequence_length(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  if (lead >= 0xF5) n = 1;
  if (n > rest.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
  return n;
}

// Characters that Linux input methods and fonts produce where Windows would produce the code page's
// own character: each becomes the Unicode character that Windows maps that code to, so the
// converter finds it whatever its own table does with the first one.
struct unicode_alias {
  std::string_view linux_form;
  std::string_view windows_form;
};
constexpr unicode_alias aliases[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // U+301C wave dash         -> U+FF5E (0x8160)
    {"\xE2\x80\x96", "\xE2\x88\xA5"},  // U+2016 double vertical   -> U+2225 (0x8161)
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // U+2212 minus sign        -> U+FF0D (0x817C)
    {"\xC2\xA2", "\xEF\xBF\xA0"},      // U+00A2 cent sign         -> U+FFE0 (0x8191)
    {"\xC2\xA3", "\xEF\xBF\xA1"},      // U+00A3 pound sign        -> U+FFE1 (0x8192)
    {"\xC2\xAC", "\xEF\xBF\xA2"},      // U+00AC not sign          -> U+FFE2 (0x81CA)
    {"\xE2\x80\x94", "\xE2\x80\x95"},  // U+2014 em dash           -> U+2015 (0x815C)
};

std::string with_windows_forms(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    bool replaced = false;
    for (const unicode_alias& a : aliases) {
      if (utf8.substr(i, a.linux_form.size()) == a.linux_form) {
        out.append(a.windows_form);
        i += a.linux_form.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(utf8[i++]);
  }
  return out;
}

}  // namespace

void check_cp932_available() {
  // "不明" both ways: the converter must exist and must be the real code page.
  const std::string_view cp932 = "\x95s\x96\xbe";
  const std::string_view utf8 = "\xE4\xB8\x8D\xE6\x98\x8E";
  if (cp932_to_utf8(cp932) != utf8 || utf8_to_cp932(utf8) != cp932)
    throw std::runtime_error("the CP932 character converter gives wrong results");
}

std::string cp932_to_utf8(std::string_view cp932) {
  converter c(utf8_name, cp932_name);
  return c.run(cp932, replacement_utf8, [](std::string_view) { return std::size_t{1}; });
}

std::string utf8_to_cp932(std::string_view utf8) {
  converter c(cp932_name, utf8_name);
  return c.run(with_windows_forms(utf8), std::string_view(&replacement_cp932, 1), utf8_sequence_length);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t n = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      n = 2;
      value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      n = 3;
      value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      n = 4;
      value = lead & 0x07u;
    } else {
      return false;
    }
    if (i + n > bytes.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      value = (value << 6) | (c & 0x3Fu);
    }
    if ((n == 3 && value < 0x800) || (n == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

}  // namespace velmora
