// The progress of a batch on a terminal.
#pragma once

#include <cstddef>
#include <string>

// "\r[#######.......] 35/100 genotypes", a line feed after the last.
std::string progress_bar(std::size_t done, std::size_t total);
