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

// Whether this build keeps values until exit in a batch run, told from the build itself: only
// glibc's own allocator does; a sanitizer brings its own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VO_TEST_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(VO_TEST_SANITIZER_HEAP)
constexpr bool kBatchKeeps = false;
#elif defined(__GLIBC__)
constexpr bool kBatchKeeps = true;
#else
constexpr bool kBatchKeeps = false;
#endif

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
  EXPECT_EQ(destroyed, kBatchKeeps ? 0 : 1);
  EXPECT_EQ(vo::base::detail::keeps_until_exit(), kBatchKeeps);
}

}  // namespace
