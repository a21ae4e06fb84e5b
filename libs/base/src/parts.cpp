/*
 * Runs a callback over the range [0, n) split into contiguous parts, starting one jthread per part
 * except the last, which runs on the caller; the threads are joined when the function returns.
 */
#include "vo/base/parts.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "vo/base/heap.h"

namespace vo::base {

void in_parts(std::size_t n, const std::function<void(std::size_t, std::size_t)>& each, std::size_t min_part,
              unsigned max_parts) {
  // For example, with n 1000, min_part 300, 8 cores and max_parts 16 there are 3 parts: [0,333),
  // [333,666) and [666,1000).
  const std::size_t by_size = std::max<std::size_t>(1, n / std::max<std::size_t>(1, min_part));
  const auto parts = static_cast<unsigned>(
      std::min<std::size_t>({by_size, std::max(1u, std::thread::hardware_concurrency()), std::max(1u, max_parts)}));
  auto bound = [&](unsigned k) { return n * k / parts; };
  std::vector<std::jthread> helpers;
  unsigned k = 1;
  try {
    for (; k < parts; ++k)
      helpers.emplace_back([&each, b = bound(k - 1), e = bound(k)] {
        advise_thread_heap();
        each(b, e);
      });
  } catch (const std::system_error&) {
    // No more threads: the parts not started run here.
  }
  // If creating a thread failed at part k, this call covers every part from k on.
  each(bound(k - 1), n);
}

}  // namespace vo::base
