#include "text/table_text.h"

#include "text/cp932.h"

namespace velmora {

namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_fields(std::string_view line, char delimiter) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = line.find(delimiter, start);
    fields.push_back(line.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) return fields;
    start = cut + 1;
  }
}

std::vector<std::pair<int, std::string>> table_lines(std::string_view bytes) {
  if (bytes.starts_with(utf8_bom)) bytes.remove_prefix(utf8_bom.size());
  const std::string text = is_valid_utf8(bytes) ? std::string(bytes) : cp932_to_utf8(bytes);
  std::vector<std::pair<int, std::string>> lines;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++number;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.emplace_back(number, std::move(line));
    start = end + 1;
  }
  return lines;
}


}  // namespace velmora
