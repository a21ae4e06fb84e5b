/*
 * Each start runs build_library on its own thread and stamps it with a generation number. When it
 * finishes, the thread stores its Library in the shared State only if that generation is still the
 * newest. The owner thread collects the result with take (no waiting) or wait (blocking). State
 * lives in a shared_ptr so every build and dispose thread can still reach it. A finishing thread
 * records its id so reap can join it without blocking, and the destructor joins all remaining
 * threads.
 */
#include "library/library_builder.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace vofont {

// Shared between the owner thread and every build and dispose thread, and read or written only
// under `mutex`.
struct LibraryBuilder::State {
  std::mutex mutex;
  std::condition_variable ready;
  std::uint64_t newest = 0;         // the generation of the newest build started
  std::optional<Library> built;     // the newest build, once finished and not yet taken
  std::size_t running = 0;
  std::vector<std::thread::id> finished;  // threads that can be joined without waiting
};

LibraryBuilder::LibraryBuilder() : state_(std::make_shared<State>()) {}

LibraryBuilder::~LibraryBuilder() {
  for (auto& t : threads_) t.join();
}

// Joins only threads that have listed themselves as finished, so each join returns at once.
// threads_ is not locked, so only the owner thread may call this.
void LibraryBuilder::reap() {
  std::vector<std::thread::id> finished;
  {
    std::lock_guard lock(state_->mutex);
    finished.swap(state_->finished);
  }
  for (const auto id : finished) {
    for (auto it = threads_.begin(); it != threads_.end(); ++it) {
      if (it->get_id() != id) continue;
      it->join();
      threads_.erase(it);
      break;
    }
  }
}

void LibraryBuilder::start(FaceList faces, std::function<void()> done) {
  // Joining finished threads first keeps threads_ from growing with every start.
  reap();
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state_->mutex);
    generation = ++state_->newest;
    // Drops an older finished library, so take cannot return it after a newer start.
    state_->built.reset();
    ++state_->running;
  }
  auto work = [state = state_, generation, done = std::move(done)](FaceList faces) {
    ::pthread_setname_np(::pthread_self(), "vofont-library");
    Library lib = build_library(std::move(faces).take());
    bool newest = false;
    {
      std::lock_guard lock(state->mutex);
      newest = generation == state->newest;  // read under the lock: the interface thread writes it
      if (newest) state->built = std::move(lib);
      --state->running;
      state->finished.push_back(std::this_thread::get_id());
    }
    state->ready.notify_all();
    // Called outside the lock, and only by the newest build; a superseded build finishes silently.
    if (done && newest) done();
  };
  // If no thread can be created, the build runs on the caller. `running` was already incremented,
  // so it is undone here; otherwise wait would never see it reach zero.
  try {
    threads_.emplace_back(work, std::move(faces));
  } catch (const std::system_error&) {
    // No thread to spare: build here rather than lose the list.
    {
      std::lock_guard lock(state_->mutex);
      --state_->running;
    }
    Library lib = build_library(std::move(faces).take());
    std::lock_guard lock(state_->mutex);
    if (generation == state_->newest) state_->built = std::move(lib);
  }
}

std::optional<Library> LibraryBuilder::take() {
  std::optional<Library> out;
  {
    std::lock_guard lock(state_->mutex);
    out.swap(state_->built);
  }
  reap();
  return out;
}

std::optional<Library> LibraryBuilder::wait() {
  std::optional<Library> out;
  {
    std::unique_lock lock(state_->mutex);
    // Returns empty once no build is running and the newest result has already been taken or
    // superseded.
    state_->ready.wait(lock, [&] { return state_->built.has_value() || state_->running == 0; });
    out.swap(state_->built);
  }
  reap();
  return out;
}

bool LibraryBuilder::pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->built.has_value() || state_->running > 0;
}

// Running builds go on, but their generation is now stale, so they store nothing. `running` is
// left as is, so wait still waits for them and then returns empty.
void LibraryBuilder::supersede() {
  std::lock_guard lock(state_->mutex);
  ++state_->newest;
  state_->built.reset();
}

template <typename T>
void LibraryBuilder::dispose_aside(T old) {
  reap();
  try {
    // The value is destroyed on the new thread by assigning a default-constructed one. The thread
    // then lists itself for reap.
    threads_.emplace_back([state = state_](T value) {
      value = T{};
      std::lock_guard lock(state->mutex);
      state->finished.push_back(std::this_thread::get_id());
    }, std::move(old));
  } catch (const std::system_error&) {
    // Freed here, then.
  }
}

void LibraryBuilder::dispose(Library old) { dispose_aside(std::move(old)); }
void LibraryBuilder::dispose(FaceList old) { dispose_aside(std::move(old)); }

}  // namespace vofont
