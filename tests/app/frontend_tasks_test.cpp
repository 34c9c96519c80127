// The front-end task registry: refusals, owners stopped and resumed, cancellation before a job runs,
// the queue limit, joins (and the deadlock refusal inside a job), shut-down, and the tracked timers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "app/frontend_tasks.h"
#include "app/task_cancel.h"
#include "app/tracked_timers.h"

namespace {

using namespace std::chrono_literals;
using qk_frontend_tasks::PostResult;

// A gate the test opens to let blocked jobs finish.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> waiting{0};
  void wait() {
    std::unique_lock<std::mutex> lock(m);
    ++waiting;
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(m);
      open = true;
    }
    cv.notify_all();
  }
};

template <class Pred>
bool waitUntil(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class FrontendTasksTest : public ::testing::Test {
 protected:
  void TearDown() override { qk_frontend_tasks::resetForTest(); }
  int pane1 = 0, pane2 = 0;
};

TEST_F(FrontendTasksTest, RefusalsAndStoppedOwners) {
  EXPECT_EQ(qk_frontend_tasks::post(&pane1, nullptr), PostResult::Refused);
  EXPECT_EQ(qk_frontend_tasks::jobCount(), 0u);
  std::atomic<int> ran{0};
  qk_frontend_tasks::stopOwner(&pane1, false);
  EXPECT_EQ(qk_frontend_tasks::post(&pane1, [&] { ++ran; }), PostResult::Refused);
  EXPECT_EQ(qk_frontend_tasks::post(&pane2, [&] { ++ran; }), PostResult::Posted);
  qk_frontend_tasks::joinJobsOf(&pane2, false);
  EXPECT_EQ(ran.load(), 1);
  qk_frontend_tasks::resumeOwner(&pane1);
  EXPECT_EQ(qk_frontend_tasks::post(&pane1, [&] { ++ran; }), PostResult::Posted);
  qk_frontend_tasks::joinJobsOf(&pane1, false);
  EXPECT_EQ(ran.load(), 2);
  EXPECT_EQ(qk_frontend_tasks::jobCount(), 0u);
  qk_frontend_tasks::joinJobsOf(&pane1, false);  // no jobs: returns at once

  qk_frontend_tasks::stopAll();
  EXPECT_EQ(qk_frontend_tasks::post(nullptr, [&] { ++ran; }), PostResult::Refused);
  qk_frontend_tasks::resumeOwner(&pane1);
  EXPECT_EQ(qk_frontend_tasks::post(&pane1, [&] { ++ran; }), PostResult::Refused) << "no way back after stopAll";
  EXPECT_EQ(ran.load(), 2);
}

TEST_F(FrontendTasksTest, ACancelledQueuedJobFinishesWithoutRunningAndTheQueueHasALimit) {
  Gate gate;
  for (std::size_t i = 0; i < qk_frontend_tasks::kPoolThreads; ++i)
    ASSERT_EQ(qk_frontend_tasks::post(&pane1, [&] { gate.wait(); }), PostResult::Posted);
  ASSERT_TRUE(waitUntil([&] { return gate.waiting.load() == static_cast<int>(qk_frontend_tasks::kPoolThreads); }));
  std::atomic<int> ran{0};
  std::atomic<int> sawCancel{0};
  // Every pool thread is busy: these wait in the queue.
  ASSERT_EQ(qk_frontend_tasks::post(&pane2, [&] { ++ran; }), PostResult::Posted);
  for (std::size_t i = 1; i < qk_frontend_tasks::kQueueLimit; ++i)
    ASSERT_EQ(qk_frontend_tasks::post(nullptr, [&] { sawCancel += qk_task_cancel::isCancelled() ? 1 : 0; }),
              PostResult::Posted);
  EXPECT_EQ(qk_frontend_tasks::post(nullptr, [] {}), PostResult::Full);
  EXPECT_TRUE(qk_frontend_tasks::hasUnfinishedJob(&pane2));
  qk_frontend_tasks::stopOwner(&pane2, false);
  gate.release();
  qk_frontend_tasks::joinJobsOf(&pane2, false);
  EXPECT_EQ(ran.load(), 0) << "cancelled before it started";
  EXPECT_FALSE(qk_frontend_tasks::hasUnfinishedJob(&pane2));
  qk_frontend_tasks::joinJobsOf(nullptr, true);
  EXPECT_EQ(sawCancel.load(), 0) << "the others ran with their own, uncancelled tokens";
  EXPECT_EQ(qk_frontend_tasks::jobCount(), 0u);
}

TEST_F(FrontendTasksTest, AStoppedOwnersQueuedJobsFinishAtOnceWhileOtherOwnersJobsStillRun) {
  Gate gate;
  for (std::size_t i = 0; i < qk_frontend_tasks::kPoolThreads; ++i)
    ASSERT_EQ(qk_frontend_tasks::post(&pane1, [&] { gate.wait(); }), PostResult::Posted);
  ASSERT_TRUE(waitUntil([&] { return gate.waiting.load() == static_cast<int>(qk_frontend_tasks::kPoolThreads); }));
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(qk_frontend_tasks::post(&pane2, [&] { ++ran; }), PostResult::Posted);
  // The closing pane's join must not wait for pane1's jobs, which hold every pool thread.
  qk_frontend_tasks::stopOwner(&pane2, false);
  EXPECT_FALSE(qk_frontend_tasks::hasUnfinishedJob(&pane2));
  auto joined = std::async(std::launch::async, [&] { qk_frontend_tasks::joinJobsOf(&pane2, false); });
  const bool returned = joined.wait_for(30s) == std::future_status::ready;
  gate.release();
  joined.wait();
  EXPECT_TRUE(returned) << "joinJobsOf waited behind another owner's running jobs";
  EXPECT_EQ(ran.load(), 0);
  qk_frontend_tasks::joinJobsOf(&pane1, false);
  EXPECT_EQ(qk_frontend_tasks::jobCount(), 0u);
}

TEST_F(FrontendTasksTest, JobsSeeTheirTokenJoinInsideAJobIsRefusedAndExceptionsStayInside) {
  std::atomic<bool> deadlockRefused{false};
  std::atomic<bool> tokenSeen{false};
  ASSERT_EQ(qk_frontend_tasks::post(&pane1,
                                    [&] {
                                      tokenSeen = qk_task_cancel::currentToken() != nullptr;
                                      try {
                                        qk_frontend_tasks::joinJobsOf(&pane1, false);
                                      } catch (const std::system_error& e) {
                                        deadlockRefused = e.code() == std::errc::resource_deadlock_would_occur;
                                      }
                                    }),
            PostResult::Posted);
  ASSERT_EQ(qk_frontend_tasks::post(&pane1, [] { throw std::runtime_error("boom"); }), PostResult::Posted);
  ASSERT_EQ(qk_frontend_tasks::post(&pane1, [] { throw 5; }), PostResult::Posted);
  qk_frontend_tasks::joinJobsOf(&pane1, false);
  EXPECT_TRUE(deadlockRefused.load());
  EXPECT_TRUE(tokenSeen.load());
  EXPECT_FALSE(qk_task_cancel::isCancelled()) << "the UI thread has no token";

  // A running job sees its cancellation.
  std::atomic<bool> cancelled{false};
  std::atomic<bool> started{false};
  ASSERT_EQ(qk_frontend_tasks::post(&pane2,
                                    [&] {
                                      started = true;
                                      while (!qk_task_cancel::isCancelled()) std::this_thread::yield();
                                      cancelled = true;
                                    }),
            PostResult::Posted);
  ASSERT_TRUE(waitUntil([&] { return started.load(); }));
  qk_frontend_tasks::stopAll();
  EXPECT_TRUE(cancelled.load());
}

TEST(ScopedToken, InstallsAndReinstates) {
  auto outer = std::make_shared<qk_task_cancel::Token>();
  auto inner = std::make_shared<qk_task_cancel::Token>();
  inner->cancel();
  {
    qk_task_cancel::ScopedToken a(outer);
    EXPECT_FALSE(qk_task_cancel::isCancelled());
    {
      qk_task_cancel::ScopedToken b(inner);
      EXPECT_TRUE(qk_task_cancel::isCancelled());
    }
    EXPECT_EQ(qk_task_cancel::currentToken(), outer);
  }
  EXPECT_EQ(qk_task_cancel::currentToken(), nullptr);
}

int g_timerWindow = 0;
int g_setCalls = 0, g_killCalls = 0;

TEST(TrackedTimers, RecordedOnceKilledAtShutDownAndRefusedAfterwards) {
  TimerSystem system;
  system.setTimer = [](TimerWindow, uintptr_t id, uint32_t) -> uintptr_t {
    ++g_setCalls;
    return id == 99 ? 0 : id;
  };
  system.killTimer = [](TimerWindow, uintptr_t) { ++g_killCalls; };
  installTimerSystem(system);
  EXPECT_EQ(setTrackedTimer(&g_timerWindow, 7, 100), 7u);
  EXPECT_EQ(setTrackedTimer(&g_timerWindow, 7, 200), 7u);
  EXPECT_EQ(setTrackedTimer(&g_timerWindow, 99, 100), 0u) << "a failed set records nothing";
  EXPECT_EQ(trackedTimerCount(), 1u);
  killTrackedTimers();
  EXPECT_EQ(g_killCalls, 1);
  EXPECT_EQ(trackedTimerCount(), 0u);
  qk_frontend_tasks::stopAll();
  const int calls = g_setCalls;
  EXPECT_EQ(setTrackedTimer(&g_timerWindow, 8, 100), 0u);
  EXPECT_EQ(g_setCalls, calls) << "no timer is set once shut-down has begun";
  installTimerSystem({});
  qk_frontend_tasks::resetForTest();
}

bool g_windowAlive[2] = {true, true};

TEST(TrackedTimers, ADestroyedWindowsTimersAreForgotten) {
  TimerSystem system;
  system.setTimer = [](TimerWindow, uintptr_t id, uint32_t) -> uintptr_t { return id; };
  system.killTimer = [](TimerWindow, uintptr_t) { ++g_killCalls; };
  system.windowExists = [](TimerWindow w) { return *static_cast<const bool*>(w); };
  installTimerSystem(system);
  ASSERT_EQ(setTrackedTimer(&g_windowAlive[0], 1, 100), 1u);
  ASSERT_EQ(setTrackedTimer(&g_windowAlive[0], 2, 100), 2u);
  ASSERT_EQ(setTrackedTimer(&g_windowAlive[1], 1, 100), 1u);
  EXPECT_EQ(trackedTimerCount(), 3u);
  g_windowAlive[0] = false;
  EXPECT_EQ(trackedTimerCount(), 1u) << "the destroyed window's two timers left the list";
  const int kills = g_killCalls;
  killTrackedTimers();
  EXPECT_EQ(g_killCalls, kills + 1) << "the shut-down kills only the living window's timer";
  installTimerSystem({});
}

}  // namespace
