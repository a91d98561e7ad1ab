// What the machine offers a calculation: the cores this process may run on and the memory it has.
#pragma once

#include <cstdint>

namespace velmora {

// Cores this process may run on (its affinity mask where the system has one), at least 1.
unsigned available_cores();

// Bytes of physical memory; 0 when the system does not say.
std::int64_t physical_memory();

}  // namespace velmora
