// Cuts a text into fields at TAB and line feed bytes (the field splitter every reader uses).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The fields of `buf`, in order (their count is the size). A TAB or line feed as the last byte
// ends the last field without adding an empty one; two delimiters in a row give an empty field;
// an empty text gives one empty field. A carriage return is an ordinary byte.
std::vector<std::string> splitm(std::string_view buf);

}  // namespace velmora
