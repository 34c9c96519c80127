// The listener registry: one stream subscription per type however many listeners need it, releases
// at removal, and removal while the stream thread is inside a listener's callback.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "proxy_test_support.h"
#include "transport/proxy/typed_sub.h"

namespace {

using namespace proxy_test;

TEST(TypedSub, CountsEachTypeOncePerNeedAndReleasesAtRemoval) {
  FakeStreamTransport stream;
  TypedSub reg(&stream);
  auto noop = [](const void*) {};
  reg.setSlot(1, kSlotFunds, noop);
  reg.setSlot(2, kSlotFunds, noop);
  EXPECT_EQ(stream.take(), (std::vector<std::string>{"+6"}));
  reg.unsubscribeAll(1);
  EXPECT_TRUE(stream.take().empty());
  reg.unsubscribeAll(2);
  EXPECT_EQ(stream.take(), (std::vector<std::string>{"-6"}));

  // Positions and reconciliation both count type 5; replacing a slot counts nothing, emptying and
  // filling it again counts once more; the removal gives all of it back at once.
  reg.setSlot(3, kSlotPositions, noop);
  reg.setSlot(3, kSlotReconcileSummary, noop);
  reg.setSlot(3, kSlotPositions, noop);
  EXPECT_EQ(reg.totalCount(5), 2);
  reg.setSlot(3, kSlotPositions, {});
  reg.setSlot(3, kSlotPositions, noop);
  EXPECT_EQ(reg.totalCount(5), 3);
  EXPECT_EQ(stream.take(), (std::vector<std::string>{"+5"}));
  reg.unsubscribeAll(3);
  EXPECT_EQ(reg.totalCount(5), 0);
  EXPECT_EQ(stream.take(), (std::vector<std::string>{"-5"}));

  reg.unsubscribeAll(42);  // never registered
  EXPECT_TRUE(stream.take().empty());

  // Slots without a type of their own count nothing.
  reg.setSlot(4, kSlotNoticeChunk, noop);
  EXPECT_TRUE(stream.take().empty());
  EXPECT_TRUE(reg.hasListener(4));
}

TEST(TypedSub, FanOutReachesEveryListenerAndRemovalFromInsideACallbackDoesNotWait) {
  TypedSub reg(nullptr);
  int a = 0, b = 0;
  reg.setSlot(1, kSlotTrades, [&](const void* r) { a += *static_cast<const int*>(r); });
  reg.setSlot(2, kSlotTrades, [&](const void*) {
    ++b;
    reg.unsubscribeAll(2);  // from inside its own callback
    reg.unsubscribeAll(1);  // and another listener: its copy, if not yet run, is skipped
  });
  const int value = 5;
  const auto start = std::chrono::steady_clock::now();
  reg.fanOut(kSlotTrades, &value);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(b, 1);
  reg.fanOut(kSlotTrades, &value);
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(reg.hasListener(1));
  EXPECT_EQ(reg.inFlight(1) + reg.inFlight(2), 0u);
  EXPECT_FALSE(TypedSub::dispatchFlag()) << "restored after the fan-out";

  // A throwing callback leaves nothing in flight and restores the flag.
  reg.setSlot(3, kSlotOrders, [](const void*) { throw std::runtime_error("pane fault"); });
  reg.setSlot(4, kSlotOrders, [](const void*) {});
  EXPECT_THROW(reg.fanOut(kSlotOrders, nullptr), std::runtime_error);
  EXPECT_EQ(reg.inFlight(3) + reg.inFlight(4), 0u);
  EXPECT_FALSE(TypedSub::dispatchFlag());
}

TEST(TypedSub, RemovalWaitsForACallbackInFlightAlsoPastTheBound) {
  TypedSub reg(nullptr);
  std::atomic<bool> inside{false}, release{false}, finished{false};
  reg.setSlot(1, kSlotFunds, [&](const void*) {
    inside = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
  });
  std::thread streamThread([&] { reg.fanOut(kSlotFunds, nullptr); });
  ASSERT_TRUE(waitUntil([&] { return inside.load(); }));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  reg.unsubscribeAll(1);
  EXPECT_TRUE(finished) << "returned only once the callback had returned";
  streamThread.join();
  releaser.join();

  // A callback that outlasts the bound: the removal goes on waiting past it and returns only once
  // the callback has returned, so the listener can be destroyed after it.
  reg.setWaitBoundForTest(std::chrono::milliseconds(100));
  release = false;
  inside = false;
  reg.setSlot(2, kSlotFunds, [&](const void*) {
    inside = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  std::thread stuck([&] { reg.fanOut(kSlotFunds, nullptr); });
  ASSERT_TRUE(waitUntil([&] { return inside.load(); }));
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    reg.unsubscribeAll(2);
    removed = true;
  });
  ASSERT_TRUE(waitUntil([&] { return reg.overdueWaits() == 1; }));
  EXPECT_FALSE(removed.load()) << "the removal did not give up at its bound";
  release = true;
  remover.join();
  EXPECT_TRUE(removed.load());
  stuck.join();
}

}  // namespace
