/*
 * Parses the UTF-8 report settings text line by line into report_settings and stops at the first
 * fault with a report_settings_error naming the file and line. Each key is found in a table that
 * maps key names to report_settings members, and each value is stored through that table's member
 * pointer.
 */
#include "report_settings.h"

#include <array>
#include <utility>

#include "command_files.h"
#include "messages.h"
#include "text/cp932.h"

using namespace velmora;

namespace {

// Longer values are no laboratory's name or comment but a wrong file.
constexpr std::size_t longest_value = 500;

using field = std::string report_settings::*;
// The order of this table is the order that known_keys lists in its message.
constexpr std::array<std::pair<std::string_view, field>, 7> fields{{
    {"laboratory", &report_settings::laboratory},
    {"address", &report_settings::address},
    {"method", &report_settings::method},
    {"specimen", &report_settings::specimen},
    {"reviewed_by", &report_settings::reviewed_by},
    {"approved_by", &report_settings::approved_by},
    {"comment", &report_settings::comment},
}};

// Only spaces and tabs count as blanks.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string known_keys() {
  std::string keys;
  for (const auto& [key, member] : fields) keys += (keys.empty() ? "" : ", ") + std::string(key);
  return keys;
}

}  // namespace

// what() carries the raw file name, while describe() converts it for the terminal and adds "report
// settings:".
report_settings_error::report_settings_error(std::string file, int line, std::string what)
    : command_error(file + ", line " + std::to_string(line) + ": " + what),
      file_(std::move(file)),
      line_(line),
      what_(std::move(what)) {}

std::string report_settings_error::describe() const {
  return terminal_text(file_) + ", line " + std::to_string(line_) + ": report settings: " + what_;
}

report_settings parse_report_settings(std::string_view bytes, const std::string& file) {
  // The mark is dropped before counting, so the first line is still numbered 1.
  if (bytes.starts_with("\xef\xbb\xbf")) bytes.remove_prefix(3);  // a byte order mark
  report_settings settings;
  // Each entry holds the line that first gave that key. 0 means not yet given, which can never be
  // a line number, since numbering starts at 1.
  std::array<int, fields.size()> given_on{};
  int number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without a line feed is still read, and a final line feed ends the loop without
    // an empty extra line.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto fault = [&](const std::string& what) { return report_settings_error(file, number, what); };
    if (!is_valid_utf8(line)) throw fault("not UTF-8 text (save the file as UTF-8)");
    for (const char c : line)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') throw fault("a control character");
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    // Only the first '=' splits the line, so a value may contain '=' itself.
    if (equals == std::string_view::npos) throw fault("\"" + std::string(line) + "\" is no key=value line");
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    std::size_t k = 0;
    while (k < fields.size() && fields[k].first != key) ++k;
    if (k == fields.size()) throw fault("unknown key \"" + std::string(key) + "\" (known: " + known_keys() + ")");
    if (given_on[k] != 0)
      throw fault("\"" + std::string(key) + "\" given again (first on line " + std::to_string(given_on[k]) + ")");
    // The limit counts bytes, not characters, so multibyte text reaches it sooner.
    if (value.size() > longest_value)
      throw fault("the value of \"" + std::string(key) + "\" is longer than " + std::to_string(longest_value) + " bytes");
    given_on[k] = number;
    settings.*fields[k].second = value;
  }
  return settings;
}

report_settings read_report_settings(const std::string& file) {
  return parse_report_settings(read_input_bytes(file), file);
}
