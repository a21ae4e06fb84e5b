#pragma once
// The one home of the program's allocator settings and memory reports (glibc's mallopt,
// malloc_trim, mallinfo2, /proc/self/status).
//
// Heap settings for a run that builds its data once and exits (the headless commands). glibc's
// heaps then grow in large steps and are backed by huge pages: a warm scan otherwise spends
// about a quarter of its time taking page faults on memory it fills at once. The window never
// asks for this: its idle memory is handed back, which huge pages would hold.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace vo::base {

// Once, early in main, before other threads start.
void use_batch_heaps();

// At the start of a thread that allocates much: the heap glibc gave this thread is backed by
// huge pages too. Does nothing unless use_batch_heaps ran.
void advise_thread_heap();

// Once, before the window opens. Large blocks come and go as the user browses: glyph pages,
// font files read for previews, pages rendered aside, copies of textures. glibc raises its
// mapping threshold to the size of each such block freed, after which the next ones are carved
// from the heap, which they fragment and keep resident. A fixed threshold maps each on its own
// and unmaps it when freed.
void use_window_heaps();

// Hands back to the system what the allocator keeps of freed memory for reuse. It walks every
// arena: for an idle moment, not for every frame.
void trim_heap();

// Bytes allocated and not freed: the sanitizer's count in a sanitizer build (then `*sanitizer`
// is set true), glibc's otherwise; 0 where neither is known.
std::uint64_t heap_in_use(bool* sanitizer = nullptr);

// The process's resident memory in KiB (VmRSS); 0 where the system does not say.
std::uint64_t resident_kib();

namespace detail {
bool keeps_until_exit();
void keep_until_exit(std::shared_ptr<const void> value);
}  // namespace detail

// Lets go of a value that is no longer needed. In a batch run it is kept until the process
// exits, which hands all memory back at once: freeing a large library one allocation at a time
// takes longer than building its report. Elsewhere (the window, tests, sanitizer builds) it is
// freed here.
template <typename T>
void free_at_exit(T&& value) {
  using V = std::remove_cvref_t<T>;
  if (detail::keeps_until_exit()) {
    detail::keep_until_exit(std::make_shared<const V>(std::forward<T>(value)));
  } else {
    V dropped(std::forward<T>(value));
  }
}

}  // namespace vo::base
