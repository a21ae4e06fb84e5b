#pragma once
// Heap settings for a run that builds its data once and exits (the headless commands). glibc's
// heaps then grow in large steps and are backed by huge pages: a warm scan otherwise spends
// about a quarter of its time taking page faults on memory it fills at once. The window never
// asks for this: its idle memory is handed back, which huge pages would hold.
#include <memory>
#include <type_traits>
#include <utility>

namespace vo::base {

// Once, early in main, before other threads start.
void use_batch_heaps();

// At the start of a thread that allocates much: the heap glibc gave this thread is backed by
// huge pages too. Does nothing unless use_batch_heaps ran.
void advise_thread_heap();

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
