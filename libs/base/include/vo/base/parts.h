#pragma once
// Work over a range split into parts that run side by side, one per core.
#include <cstddef>
#include <functional>

namespace vo::base {

// Calls each(begin, end) for consecutive parts of [0, n): one part per core (at most
// `max_parts`), each of at least `min_part` items; the last part runs on this thread, which
// returns once all are done. Without threads to spare it all runs here.
void in_parts(std::size_t n, const std::function<void(std::size_t, std::size_t)>& each,
              std::size_t min_part = 128, unsigned max_parts = 8);

}  // namespace vo::base
