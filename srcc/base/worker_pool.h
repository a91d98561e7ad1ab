// Work cut into numbered items run on several threads, and the one rule by which a command's
// `--jobs` threads are divided among calculations side by side.
#pragma once

#include <cstddef>
#include <functional>

namespace velmora {

// Calls work(i) once for each i in [0, count) on up to `threads` threads, the caller's among them;
// each free thread takes the next item not yet taken. Returns when every item is done. `work`
// writes only what belongs to its own item. Once an item throws no further item begins, and the
// first exception is thrown again when every thread has returned.
void for_each_index(std::size_t count, std::size_t threads,
                    const std::function<void(std::size_t)>& work);

// The threads of one calculation (estimate_set::threads) when `side_by_side` of them share `jobs`
// threads: 1 each when several run at once or one thread is all there is; a calculation alone on
// two or more may take a second (0 lets the engine choose).
unsigned threads_per_calculation(unsigned jobs, std::size_t side_by_side);

}  // namespace velmora
