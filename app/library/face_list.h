#pragma once
// A face list as the scan's events carry it: shared and never changed while shared, so the
// cached faces and, when nothing changed, the final list are one list sent twice rather than
// thousands of records copied.
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "vo/base/parts.h"
#include "vo/fontindex/model.h"

namespace vofont {

class FaceList {
 public:
  using Records = std::vector<vo::fontindex::FaceRecord>;
  // What tells a list apart without keeping its records alive.
  using Mark = std::weak_ptr<const Records>;

  FaceList() = default;
  // Implicit: an event is made from the records it carries.
  FaceList(Records faces) : list_(std::make_shared<Records>(std::move(faces))) {}

  std::size_t size() const { return list_ ? list_->size() : 0; }
  bool empty() const { return size() == 0; }
  const vo::fontindex::FaceRecord& operator[](std::size_t i) const { return (*list_)[i]; }
  std::span<const vo::fontindex::FaceRecord> view() const {
    return list_ ? std::span<const vo::fontindex::FaceRecord>(*list_) : std::span<const vo::fontindex::FaceRecord>();
  }
  auto begin() const { return view().begin(); }
  auto end() const { return view().end(); }

  // The records, moved out when this is the list's last holder and copied (on every core:
  // thousands of records of many small allocations each) otherwise; the list is empty
  // afterwards.
  Records take() && {
    auto list = std::exchange(list_, nullptr);
    if (!list) return {};
    if (list.use_count() == 1) {
      // The other holders' reads happen before their release of the list.
      std::atomic_thread_fence(std::memory_order_acquire);
      return std::move(*list);
    }
    Records out(list->size());
    // A small list (as the window copies in a frame) is copied here, without a thread.
    vo::base::in_parts(
        out.size(),
        [&](std::size_t begin, std::size_t end) {
          for (std::size_t i = begin; i < end; ++i) out[i] = (*list)[i];
        },
        1024);
    return out;
  }

  Mark mark() const { return list_; }
  // Whether this is the very list the mark was taken of (equal records are not enough).
  bool is(const Mark& mark) const { return list_ && !mark.owner_before(list_) && !list_.owner_before(mark); }
  bool same_as(const FaceList& other) const { return list_ && list_ == other.list_; }

 private:
  std::shared_ptr<Records> list_;
};

}  // namespace vofont
