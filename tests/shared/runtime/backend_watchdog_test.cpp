/*
 * Feeds the watchdog's scan and minute report with times computed from a worker's last pass, so no
 * test has to wait out a real stall. A HeldWorker runs its loop on its own thread and stays inside
 * periodicWork while hold is set, which freezes lastPassNs and makes the computed silences exact.
 * Its counters and the DebugCapture then show what was reported.
 */
#include "shared/runtime/backend_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "shared/runtime/account_worker.h"
#include "platform/os/debug_output.h"

namespace {

// A worker whose periodic pass can be held, standing in for a handler that blocks.
class HeldWorker : public AccountWorker {
 public:
  HeldWorker() : AccountWorker(1) {}
  // The hold has to drop before the stop, because a pass still sleeping in periodicWork cannot
  // return to the loop.
  ~HeldWorker() override {
    hold = false;
    stopRunLoop();
  }
  void periodicWork(int64_t) override {
    inside = true;
    while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    inside = false;
  }
  void reportStall(int64_t silentMs, uint8_t, uint8_t) override {
    stalls++;
    lastSilentMs = silentMs;
  }
  std::atomic<bool> hold{true}, inside{false};
  std::atomic<int> stalls{0};
  std::atomic<int64_t> lastSilentMs{0};
};

TEST(BackendWatchdog, StalledWorkerIsReportedAtMostEvery15Seconds) {
  platform::os::DebugCapture capture;
  auto w = std::make_unique<HeldWorker>();
  w->startRunLoop();
  while (!w->inside.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int64_t last = w->lastPassNs();
  const int64_t s = 1'000'000'000;
  // The limit is inclusive: 14 s is quiet, 15 s reports and arrives as 15000 ms. The next report
  // is due 15 s after the previous one, so 29 s gives nothing and 30 s gives the second.
  EXPECT_EQ(watchdogStallScan(last + 14 * s), 0);
  EXPECT_EQ(watchdogStallScan(last + 15 * s), 1);
  EXPECT_EQ(w->lastSilentMs.load(), 15000);
  EXPECT_EQ(watchdogStallScan(last + 29 * s), 0);
  EXPECT_EQ(watchdogStallScan(last + 30 * s), 1);
  EXPECT_EQ(w->stalls.load(), 2);
  EXPECT_TRUE(capture.contains("[STALL] worker slot=-1 exchange=1 stage=7"));
  // Moving again resets the report time: the next stall is reported at once.
  w->hold = false;
  while (w->lastPassNs() == last) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int64_t moved = w->lastPassNs();
  EXPECT_EQ(watchdogStallScan(moved + 1 * s), 0);
  EXPECT_EQ(watchdogStallScan(moved + 16 * s), 1);
  w->stopRunLoop();
  EXPECT_EQ(watchdogStallScan(moved + 60 * s), 0);  // a stopped worker left the list
}

TEST(BackendWatchdog, MinuteReportWritesTheWakeLineOfEveryWorker) {
  platform::os::DebugCapture capture;
  auto w = std::make_unique<HeldWorker>();
  w->hold = false;
  w->startRunLoop();
  while (w->periodicCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  watchdogMinuteReport(workerSteadyNowNs());
  EXPECT_TRUE(capture.contains("[RUNLOOP-WAKE] slot=-1 cv="));
  EXPECT_TRUE(capture.contains("[A2-PERIODIC] slot=-1 n="));
  w->stopRunLoop();
}

TEST(BackendWatchdog, StartsOnceAndStopsCleanly) {
  startBackendWatchdog();
  // A repeated start needs no second stop: one stop ends the watchdog, and a further one is
  // harmless.
  startBackendWatchdog();
  EXPECT_TRUE(backendWatchdogRunning());
  stopBackendWatchdog();
  EXPECT_FALSE(backendWatchdogRunning());
  stopBackendWatchdog();
}

}  // namespace
