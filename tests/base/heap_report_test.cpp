#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "vo/base/heap.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A block the compiler cannot drop, every page touched: clang elides an allocation that is
// written and never read unless its pointer escapes.
std::unique_ptr<char[]> touched(std::size_t bytes) {
  auto p = std::make_unique<char[]>(bytes);
  std::memset(p.get(), 1, bytes);
  asm volatile("" : : "r"(p.get()) : "memory");
  return p;
}

TEST(HeapReport, InUseFollowsAnAllocationAndItsRelease) {
  bool sanitizer = false;
  const std::uint64_t before = vo::base::heap_in_use(&sanitizer);
  auto block = touched(16 * kMiB);
  const std::uint64_t during = vo::base::heap_in_use();
  ASSERT_GE(during, before + 16 * kMiB);
  block.reset();
  EXPECT_LE(vo::base::heap_in_use(), during - 16 * kMiB);
}

TEST(HeapReport, ResidentMemoryGrowsWithTouchedPages) {
  const std::uint64_t before = vo::base::resident_kib();
  ASSERT_GT(before, 0u);
  auto block = touched(64 * kMiB);
  EXPECT_GE(vo::base::resident_kib(), before + 60 * 1024);
}

#if defined(__GLIBC__)
// glibc maps only blocks larger than the last one freed on their own, and carves the others from
// the heap, which they fragment; the window's heaps map every block of a mebibyte or more and
// unmap it when freed.
TEST(HeapReport, WindowHeapsMapLargeBlocksOnTheirOwn) {
  bool sanitizer = false;
  vo::base::heap_in_use(&sanitizer);
  if (sanitizer) GTEST_SKIP() << "the sanitizer's allocator has no mapping threshold";
  auto mapped = [] { return mallinfo2().hblkhd; };
  vo::base::use_window_heaps();
  touched(12 * kMiB).reset();  // would raise glibc's own threshold past the next block
  const auto base = mapped();
  auto block = touched(6 * kMiB);
  EXPECT_GE(mapped(), base + 6 * kMiB);
  block.reset();
  EXPECT_EQ(mapped(), base);
}
#endif

}  // namespace
