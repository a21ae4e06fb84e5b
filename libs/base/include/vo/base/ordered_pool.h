#pragma once
// Work on helper threads, results taken in order: helpers handle items in a given work order,
// a bounded distance ahead of the item the taker waits for, and the taker gets each result in
// its own order. What the taker makes of the results is then what one thread would make,
// while the memory held for results it has not reached yet stays bounded.
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "vo/base/heap.h"

namespace vo::base {

struct PoolShape {
  unsigned threads = 0;    // helpers; fewer when there is less work, none when none can start
  std::size_t ahead = 0;   // a helper starts an item only below the taker's item plus this
  std::size_t early = 0;   // the first items of the work order, started whatever their place
  const char* thread_name = nullptr;  // the helpers' name, when given
};

template <typename R>
class OrderedPool {
 public:
  // Items are 0 .. count - 1; `work` lists those the helpers handle, the first `shape.early`
  // in any order and the others rising. `handle` runs on the helpers, for one item at a time.
  OrderedPool(std::size_t count, std::vector<std::size_t> work, std::function<R(std::size_t)> handle,
              const PoolShape& shape)
      : handle_(std::move(handle)), work_(std::move(work)), results_(count), ahead_(shape.ahead),
        early_(std::min(shape.early, work_.size())) {
    try {
      for (unsigned t = 0; t < shape.threads && t < work_.size(); ++t)
        threads_.emplace_back([this, name = shape.thread_name] {
          if (name) ::pthread_setname_np(::pthread_self(), name);
          advise_thread_heap();
          help();
        });
    } catch (const std::system_error&) {
      // Fewer helpers, or none: take() then handles its item itself.
    }
  }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;
  // Stops after the items in hand.
  ~OrderedPool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // The result of item i, one of the work order; items are taken rising, each once.
  R take(std::size_t i) {
    if (threads_.empty()) return handle_(i);
    std::unique_lock lock(mutex_);
    front_ = i;
    if (helpers_waiting_ > 0) changed_.notify_all();  // room ahead for them
    ++taker_waiting_;
    changed_.wait(lock, [&] { return results_[i].has_value(); });
    --taker_waiting_;
    R r = std::move(*results_[i]);
    results_[i].reset();
    return r;
  }

 private:
  void help() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++helpers_waiting_;
      // Rising items come after the early ones, so the item the taker waits for is always
      // started before any that waits here.
      changed_.wait(lock, [&] {
        return stop_ || next_ >= work_.size() || next_ < early_ || work_[next_] < front_ + ahead_;
      });
      --helpers_waiting_;
      if (stop_ || next_ >= work_.size()) return;
      const std::size_t i = work_[next_++];
      lock.unlock();
      R r = handle_(i);
      lock.lock();
      results_[i] = std::move(r);
      if (taker_waiting_ > 0) changed_.notify_all();
    }
  }

  const std::function<R(std::size_t)> handle_;
  const std::vector<std::size_t> work_;
  std::vector<std::optional<R>> results_;
  const std::size_t ahead_;
  const std::size_t early_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;   // the next place of work_ a helper takes up
  std::size_t front_ = 0;  // the item the taker waits for, or took last
  int helpers_waiting_ = 0;
  int taker_waiting_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vo::base
