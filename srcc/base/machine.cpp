/*
 * Reads the cores this process may use and the machine's physical memory from the operating
 * system, with fallbacks.
 */
#include "base/machine.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace velmora {

unsigned available_cores() {
#if defined(__linux__)
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

std::int64_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  // Widened before the multiply, so a 32-bit long cannot overflow.
  return std::int64_t{pages} * page_size;
}

}  // namespace velmora
