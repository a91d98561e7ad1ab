#include "text/field_splitter.h"

namespace velmora {

std::vector<std::string> splitm(std::string_view buf) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  const std::size_t n = buf.size();
  do {
    std::size_t end = start;
    while (end < n && buf[end] != '\t' && buf[end] != '\n') ++end;
    fields.emplace_back(buf.substr(start, end - start));
    start = end + 1;  // just behind the delimiter (or past the end)
  } while (start < n);
  return fields;
}

}  // namespace velmora
