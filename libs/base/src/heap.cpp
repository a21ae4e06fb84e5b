#include "vo/base/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

extern char end;  // the end of the program's data: the first thread's heap lies above it

// Present only in a sanitizer build: its allocator's live bytes, without what it keeps aside.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace vo::base {
namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VO_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(VO_SANITIZER_HEAP)
constexpr bool kGlibcHeaps = false;  // the sanitizer's own allocator
#elif defined(__GLIBC__) && defined(MADV_HUGEPAGE)
constexpr bool kGlibcHeaps = true;
#else
constexpr bool kGlibcHeaps = false;
#endif

std::atomic<bool> batch{false};

// MADV_COLLAPSE of Linux 6.1, which glibc's headers may not name yet.
constexpr int kCollapse = 25;

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// glibc keeps the heap of a thread other than the first in a block of this size, aligned to it.
constexpr std::uintptr_t kThreadHeapBlock = std::uintptr_t{64} << 20;

void advise(std::uintptr_t from, std::uintptr_t to) {
  from = (from + kHugePage - 1) & ~(kHugePage - 1);
  to &= ~(kHugePage - 1);
  // Advice only: a range the kernel will not back with huge pages stays as it was.
  if (from < to) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

namespace detail {

bool keeps_until_exit() { return kGlibcHeaps && batch; }

void keep_until_exit(std::shared_ptr<const void> value) {
  static std::mutex mutex;
  // Never destroyed: exit runs no destructor over what it holds.
  static auto* kept = new std::vector<std::shared_ptr<const void>>;
  std::lock_guard lock(mutex);
  kept->push_back(std::move(value));
}

}  // namespace detail

void use_batch_heaps() {
  if constexpr (kGlibcHeaps) {
    // Without a pad glibc grows a thread's heap a page at a time, one mprotect call each.
    mallopt(M_TOP_PAD, 64 << 20);
    batch = true;
  }
}

void advise_thread_heap() {
  if (!kGlibcHeaps || !batch) return;
  void* probe = std::malloc(1);  // puts this thread on its heap
  if (probe == nullptr) return;
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  const auto first_heap_end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  if (at >= reinterpret_cast<std::uintptr_t>(&end) && at < first_heap_end) return;  // the first thread's heap
  const std::uintptr_t block = at & ~(kThreadHeapBlock - 1);
  advise(block, block + kThreadHeapBlock);
  // The heap's first pages were touched before the advice: its first huge page is made now
  // rather than left to fault in 4 KiB at a time. Kernels before 6.1 refuse; nothing is lost.
  (void)::madvise(reinterpret_cast<void*>(block), kHugePage, kCollapse);
}

void use_window_heaps() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void trim_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::uint64_t heap_in_use(bool* sanitizer) {
  const bool counted = __sanitizer_get_current_allocated_bytes != nullptr;
  if (sanitizer != nullptr) *sanitizer = counted;
  if (counted) return __sanitizer_get_current_allocated_bytes();
#if defined(__GLIBC__)
  const auto mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
#else
  return 0;
#endif
}

std::uint64_t resident_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  return 0;
}

}  // namespace vo::base
