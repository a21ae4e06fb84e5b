#pragma once
// Builds the library from a face list on a thread of its own: sorting 20,000 faces, their
// search index and their families take longer than a frame may. The newest list wins.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "library/face_list.h"
#include "library/rows.h"

namespace vofont {

class LibraryBuilder {
 public:
  LibraryBuilder();
  ~LibraryBuilder();  // waits for the builds still running
  LibraryBuilder(const LibraryBuilder&) = delete;
  LibraryBuilder& operator=(const LibraryBuilder&) = delete;

  // Starts building from `faces`; a build started earlier is superseded. `done` is called on
  // the building thread when the library is ready (a repaint request). A list still shared is
  // copied on the building thread.
  void start(FaceList faces, std::function<void()> done = {});
  void start(std::vector<FaceRecord> faces, std::function<void()> done = {}) {
    start(FaceList(std::move(faces)), std::move(done));
  }
  // The newest library once it is built; nothing before that, or when it was already taken.
  std::optional<Library> take();
  // Waits for the newest build and returns it (headless runs and tests).
  std::optional<Library> wait();
  // True while a build has not been taken yet.
  bool pending() const;
  // Drops the builds started so far: a list put in place another way is newer.
  void supersede();
  // Frees an old library, or a face list that may be the last holder of its records, away
  // from the calling thread.
  void dispose(Library old);
  void dispose(FaceList old);

 private:
  struct State;
  void reap();
  template <typename T>
  void dispose_aside(T old);
  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

}  // namespace vofont
