/*
 * Exercises a bounded channel through its sender and receiver halves: capacity and the
 * full-versus-closed errors of try_send, the empty-versus-closed errors of try_recv, draining
 * buffered items after the senders close, and how dropping one half wakes a thread blocked on the
 * other. The blocking tests run the blocked side on its own thread. They publish its kernel thread
 * id so the helper can read the thread's state from /proc and act only once it is really asleep.
 */
#include "vo/base/channel.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace vo::base;
using namespace std::chrono_literals;

namespace {

// Waits until the thread `tid` sleeps in the kernel (blocked on the channel's condition) or
// `returned` is set, whichever comes first; a thread that does neither fails loudly.
void wait_blocked_or_returned(const std::atomic<pid_t>& tid, const std::atomic<bool>& returned) {
  // Thirty seconds bounds a thread that never parks, so the test fails instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!returned) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the thread neither blocked nor returned";
    // The id stays 0 until the thread has stored it, so there is nothing to inspect yet.
    if (const pid_t t = tid; t != 0) {
      std::string stat;
      std::getline(std::ifstream("/proc/self/task/" + std::to_string(t) + "/stat"), stat);
      // The state follows the name's closing parenthesis.
      const auto close = stat.rfind(')');
      // The state letter sits two bytes past the last ')', after a space, and 'S' means sleeping;
      // rfind is used because the name inside the parentheses may itself hold ')'.
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

}  // namespace

TEST(Channel, CapacityHonouredAndTrySendTellsFullFromClosed) {
  auto [tx, rx] = channel<int>(2);
  EXPECT_FALSE(tx.try_send(1).has_value());
  EXPECT_FALSE(tx.try_send(2).has_value());
  EXPECT_EQ(tx.try_send(3), TrySendError::Full);
  auto a = rx.try_recv();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, 1);
  EXPECT_FALSE(tx.try_send(3).has_value());
  // Capacity 2 now holds 2 and 3, so the channel is full, yet after the receiver drops try_send
  // reports Closed rather than Full.
  rx.reset();
  EXPECT_EQ(tx.try_send(4), TrySendError::Closed);
  EXPECT_TRUE(tx.is_closed());
}

TEST(Channel, TryRecvTellsEmptyFromClosedAndDrainsBeforeClosing) {
  auto [tx, rx] = channel<std::string>(4);
  EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
  tx.send("x");
  // Dropping the only sender with "x" still buffered must not lose it: try_recv yields it first
  // and only then reports Closed.
  tx.reset();
  auto v = rx.try_recv();
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, "x");
  EXPECT_EQ(rx.try_recv().error(), TryRecvError::Closed);
  EXPECT_FALSE(rx.recv().has_value());
}

TEST(Channel, BlockedSenderIsReleasedByReceiverDrop) {
  auto [tx, rx] = channel<int>(1);
  tx.send(1);
  std::atomic<bool> returned{false};
  std::atomic<pid_t> tid{0};
  std::optional<int> given_back;
  std::thread t([&, tx = std::move(tx)]() mutable {
    // The kernel thread id, not std::thread::id, names the entry under /proc/self/task.
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    given_back = tx.send(2);  // blocks: the channel is full
    returned = true;
  });
  wait_blocked_or_returned(tid, returned);
  EXPECT_FALSE(returned.load()) << "send returned on a full channel";
  rx.reset();
  t.join();
  EXPECT_TRUE(returned.load());
  ASSERT_TRUE(given_back.has_value());
  EXPECT_EQ(*given_back, 2);
}

TEST(Channel, ReceiverWokenOnlyByLastSenderDrop) {
  auto [tx, rx] = channel<int>(1);
  Sender<int> tx2 = tx;
  std::atomic<bool> woke{false};
  std::atomic<pid_t> tid{0};
  // Starting at 7 makes an empty optional after recv show that recv itself returned nothing.
  std::optional<int> got = 7;
  std::thread t([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    got = rx.recv();
    woke = true;
  });
  // Dropping one of two senders must leave the receiver blocked, because tx2 still keeps the
  // channel open.
  tx.reset();
  wait_blocked_or_returned(tid, woke);
  EXPECT_FALSE(woke.load()) << "one sender is still alive";
  tx2.reset();
  t.join();
  EXPECT_TRUE(woke.load());
  EXPECT_FALSE(got.has_value());
}

TEST(Channel, BlockingSendResumesWhenReceiverTakes) {
  auto [tx, rx] = channel<int>(1);
  std::thread producer([tx = std::move(tx)]() mutable {
    // With capacity 1 the producer blocks after each item until the loop below takes it, so order
    // and hand-off are tested together.
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(tx.send(i).has_value());
  });
  for (int i = 0; i < 100; ++i) {
    auto v = rx.recv();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, i);
  }
  producer.join();
  // The producer's only sender went away with its thread, so recv reports the channel closed.
  EXPECT_FALSE(rx.recv().has_value());
}
