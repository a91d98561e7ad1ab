/*
 * Draws a 30-column bar filled to done·30/total rounded down, so 35 of 100 fills 10 columns; a
 * total of zero shows it full.
 */
#include "progress_bar.h"

#include "base/c_format.h"

using namespace velmora;

std::string progress_bar(std::size_t done, std::size_t total) {
  constexpr std::size_t width = 30;
  const std::size_t filled = total == 0 ? width : done * width / total;
  std::string bar = "\r[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
  bar += c_format("%zu/%zu genotypes", done, total);
  if (done == total) bar += "\n";
  return bar;
}
