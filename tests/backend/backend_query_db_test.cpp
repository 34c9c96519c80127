/*
 * Drives a BackendQueryDB queue through its size limit, its stop, a throwing task and per-owner
 * sealing, then the free functions around the shared instance. Where a test needs a fixed backlog,
 * it submits a Gate blocker and waits until that has been entered, so the queue's thread is busy
 * and later tasks stay waiting. Opening the gate lets the backlog run, and results are read after
 * stop(), sealAndDrain() or destroyBackendQueryDB() has returned.
 */
#include "backend/backend_query_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/code_page.h"
#include "platform/os/debug_output.h"

namespace {

// Holds the queue's thread inside a task until released.
class Gate {
 public:
  std::function<void()> blocker() {
    // The task captures this, so the Gate must outlive it. The wait gives up the mutex, which lets
    // waitEntered() and open() take it while the queue's thread is parked here.
    return [this] {
      std::unique_lock<std::mutex> lk(m_);
      entered_ = true;
      cv_.notify_all();
      cv_.wait(lk, [this] { return open_; });
    };
  }
  void waitEntered() {
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait(lk, [this] { return entered_; });
  }
  void open() {
    std::lock_guard<std::mutex> lk(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool entered_ = false, open_ = false;
};

TEST(BackendQueryDB, QueueHolds256WaitingTasksAndRefusesThe257th) {
  BackendQueryDB q;
  q.start();
  Gate gate;
  ASSERT_TRUE(q.submit(0, gate.blocker()));
  gate.waitEntered();  // the running task is no longer in the queue
  std::atomic<int> ran{0};
  // Without waitEntered() above, the blocker could still hold a slot and the last of these submits
  // would be refused.
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(q.submit(0, [&] { ran++; })) << i;
  auto witness = std::make_shared<int>(0);
  EXPECT_FALSE(q.submit(0, [witness] {}));
  EXPECT_EQ(witness.use_count(), 1);  // the refused task was destroyed
  gate.open();
  q.stop();
  EXPECT_EQ(ran.load(), 256);
  EXPECT_FALSE(q.submit(0, [] {}));
}

TEST(BackendQueryDB, StopRunsEveryQueuedTaskInOrder) {
  BackendQueryDB q;
  q.start();
  Gate gate;
  ASSERT_TRUE(q.submit(0, gate.blocker()));
  gate.waitEntered();
  std::vector<int> order;
  // The vector needs no lock: the tasks run on the queue's thread and the test reads it only after
  // stop() has returned and the stopper is joined.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(q.submit(0, [&order, i] { order.push_back(i); }));
  std::thread stopper([&] { q.stop(); });
  gate.open();
  stopper.join();
  ASSERT_EQ(order.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(order[i], i);
  q.stop();  // second stop is harmless
}

TEST(BackendQueryDB, ThrowingTaskIsCountedAndTheNextRuns) {
  platform::os::DebugCapture capture;
  BackendQueryDB q;
  q.start();
  std::atomic<bool> next{false};
  ASSERT_TRUE(q.submit(5, [] { throw std::runtime_error("boom"); }));
  ASSERT_TRUE(q.submit(5, [&] { next = true; }));
  EXPECT_TRUE(q.sealAndDrain(5));
  EXPECT_TRUE(next.load());
  EXPECT_EQ(q.tasksFailed(), 1u);
  EXPECT_TRUE(capture.contains("[BackendQueryDBThread] query task threw, dropped (failed=1)"));
  q.stop();
}

TEST(BackendQueryDB, SealAndDrainWaitsForTheOwnersTasksOnly) {
  BackendQueryDB q;
  q.start();
  Gate gate;
  const uint64_t owner = 0x1234;
  ASSERT_TRUE(q.submit(owner, gate.blocker()));
  gate.waitEntered();
  std::atomic<int> ran{0};
  ASSERT_TRUE(q.submit(owner, [&] { ran++; }));
  // One running task (the blocker) and one waiting task give 2, so the count includes the task
  // being run.
  EXPECT_EQ(q.pendingOf(owner), 2);
  std::atomic<bool> drained{false};
  std::thread sealer([&] { drained = q.sealAndDrain(owner); });
  while (!q.isSealed(owner)) std::this_thread::yield();
  EXPECT_FALSE(q.submit(owner, [] {}));      // sealed
  EXPECT_TRUE(q.submit(99, [&] { ran++; }));  // other owners still served
  EXPECT_TRUE(q.submit(0, [&] { ran++; }));   // owner 0 is never sealed nor counted
  EXPECT_EQ(q.pendingOf(0), 0);
  gate.open();
  sealer.join();
  EXPECT_TRUE(drained.load());
  // Only the owner's second task must have run by now. Those of owners 99 and 0 may still be
  // waiting, so the exact total of 3 is checked after stop().
  EXPECT_GE(ran.load(), 1);
  q.unseal(owner);
  EXPECT_TRUE(q.submit(owner, [] {}));
  q.stop();
  EXPECT_EQ(ran.load(), 3);
}

TEST(BackendQueryDB, SealAndDrainOfAnIdleOwnerReturnsAtOnceAndTimesOutWhenStuck) {
  platform::os::DebugCapture capture;
  BackendQueryDB q;
  q.start();
  EXPECT_TRUE(q.sealAndDrain(77));
  Gate gate;
  ASSERT_TRUE(q.submit(78, gate.blocker()));
  gate.waitEntered();
  EXPECT_FALSE(q.sealAndDrain(78, 20));
  EXPECT_TRUE(capture.contains("sealAndDrain"));
  gate.open();
  q.stop();
}

TEST(BackendQueryDB, EmptyTaskAndMissingInstanceAreRefused) {
  BackendQueryDB q;
  q.start();
  EXPECT_FALSE(q.submit(0, nullptr));
  q.stop();
  destroyBackendQueryDB();
  EXPECT_FALSE(submitBackendQuery(0, [] {}));
  ensureBackendQueryDB();
  std::atomic<bool> ran{false};
  EXPECT_TRUE(submitBackendQuery(0, [&] { ran = true; }));
  destroyBackendQueryDB();
  // Nothing waits between the submit and the destroy, so this holds only if destroying runs the
  // queued task first.
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(backendQueryDB(), nullptr);
}

}  // namespace
