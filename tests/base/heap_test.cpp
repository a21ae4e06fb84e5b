#include <gtest/gtest.h>

#include "vo/base/heap.h"

namespace {

struct Counted {
  int* destroyed;
  explicit Counted(int* d) : destroyed(d) {}
  Counted(Counted&& o) noexcept : destroyed(std::exchange(o.destroyed, nullptr)) {}
  ~Counted() {
    if (destroyed) ++*destroyed;
  }
};

// One test: a batch run cannot be undone within the process.
TEST(Heap, FreeAtExitFreesAtOnceOutsideABatchRunAndKeepsWithinOne) {
  int destroyed = 0;
  ASSERT_FALSE(vo::base::detail::keeps_until_exit());
  vo::base::free_at_exit(Counted(&destroyed));
  EXPECT_EQ(destroyed, 1);

  vo::base::use_batch_heaps();
  destroyed = 0;
  vo::base::free_at_exit(Counted(&destroyed));
  // Sanitizer builds keep their own allocator and free at once even then.
  EXPECT_EQ(destroyed, vo::base::detail::keeps_until_exit() ? 0 : 1);
}

}  // namespace
