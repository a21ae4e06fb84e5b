#include "vo/base/ordered_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using vo::base::OrderedPool;
using vo::base::PoolShape;

// Results come in order whatever the helpers, each item handled once; no helper starts an item
// a window or more past the one the taker waits for, except the early items, which start first.
TEST(OrderedPool, InOrderWithinTheWindow) {
  struct Case {
    unsigned threads;
    std::size_t early;
  } cases[] = {{0, 0}, {1, 0}, {3, 0}, {3, 4}};
  constexpr std::size_t kItems = 300;
  constexpr std::size_t kAhead = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE("threads " + std::to_string(c.threads) + ", early " + std::to_string(c.early));
    // The early items are the last ones; the rest rise.
    std::vector<std::size_t> work;
    for (std::size_t k = 0; k < c.early; ++k) work.push_back(kItems - 1 - k);
    for (std::size_t i = 0; i + c.early < kItems; ++i) work.push_back(i);
    std::vector<std::atomic<int>> handled(kItems);
    std::atomic<std::size_t> waiting_for{0};
    std::atomic<std::size_t> started{0};
    std::atomic<bool> outside{false};
    auto handle = [&](std::size_t i) {
      const bool early = i + c.early >= kItems;
      if (!early && i >= waiting_for.load() + kAhead) outside = true;
      ++started;
      if (i == 0 && c.threads > 1) {
        // Held until the others have started what the window allows, or more: a window not kept
        // shows here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (started.load() < kAhead + c.early && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
        EXPECT_GE(started.load(), kAhead + c.early) << "the helpers never filled the window";
      }
      ++handled[i];
      return i * 7;
    };
    OrderedPool<std::size_t> pool(kItems, work, handle, PoolShape{.threads = c.threads, .ahead = kAhead, .early = c.early});
    for (std::size_t i = 0; i < kItems; ++i) {
      waiting_for = i;
      EXPECT_EQ(pool.take(i), i * 7);
    }
    for (std::size_t i = 0; i < kItems; ++i) EXPECT_EQ(handled[i].load(), 1) << i;
    EXPECT_FALSE(outside.load());
  }
}
