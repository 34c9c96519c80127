#include "shared/runtime/event_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(EventCount, NotifyWithNobodyAsleepMakesNoCall) {
  EventCount ec;
  EXPECT_FALSE(ec.sleeping());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ec.notify());
}

TEST(EventCount, OnlyTheFirstNotifyOfABatchWakesAndAWaitAfterItReturnsAtOnce) {
  EventCount ec;
  const uint32_t key = ec.prepareWait();
  EXPECT_TRUE(ec.sleeping());
  EXPECT_TRUE(ec.notify());
  EXPECT_FALSE(ec.notify());
  EXPECT_FALSE(ec.sleeping());
  // The wake-up landed before the wait: the generation moved on, so the wait does not sleep (a lost
  // wake-up would show here as a 10-second time-out).
  EXPECT_TRUE(ec.wait(key, 10'000'000'000));
}

TEST(EventCount, CancelledOrTimedOutWaitLeavesNothingForTheNextNotify) {
  EventCount ec;
  uint32_t key = ec.prepareWait();
  ec.cancelWait(key);
  EXPECT_FALSE(ec.sleeping());
  EXPECT_FALSE(ec.notify());
  key = ec.prepareWait();
  EXPECT_FALSE(ec.wait(key, 1'000'000));  // nobody notifies: time-out
  EXPECT_FALSE(ec.sleeping());
  EXPECT_FALSE(ec.notify());
  EXPECT_FALSE(ec.wait(ec.prepareWait(), 0));  // no time left: no sleep at all
}

TEST(EventCount, SleeperIsWokenByAnotherThread) {
  EventCount ec;
  std::atomic<bool> published{false};
  std::atomic<bool> woken{false};
  std::thread consumer([&] {
    for (;;) {
      const uint32_t key = ec.prepareWait();
      if (published.load()) {
        ec.cancelWait(key);
        break;
      }
      ec.wait(key, 10'000'000'000);
    }
    woken = true;
  });
  while (!ec.sleeping()) std::this_thread::yield();
  published = true;
  ec.notify();
  consumer.join();
  EXPECT_TRUE(woken.load());
}

TEST(EventCount, NotifyAllWakesWhateverTheFlagSays) {
  EventCount ec;
  const uint32_t key = ec.prepareWait();
  ec.notifyAll();
  EXPECT_FALSE(ec.sleeping());
  EXPECT_TRUE(ec.wait(key, 10'000'000'000));
}

}  // namespace
