#pragma once
// BackendWatchdog: one thread that watches every running account worker through the WorkerWatchList.
// Once a second it reports run loops that completed no pass for 15 s (a stall: at once, then at most
// every 15 s until the loop moves again); once a minute, in place of that second's scan, it writes a
// statistics report of every worker. It only reads counters and calls the report hooks.

#include <cstdint>

// Starts the thread once per process (compare-and-exchange on the running flag); a second start does
// nothing. Throws std::system_error when the thread cannot start.
void startBackendWatchdog();
// Clears the running flag and joins the thread when it was running; harmless when not started.
void stopBackendWatchdog();
bool backendWatchdogRunning() noexcept;

inline constexpr int64_t kStallThresholdNs = 15'000'000'000;

// One stall scan and one minute report at the given steady-clock time (the thread's passes; tests
// call them directly). The scan returns the number of stall reports it made.
int watchdogStallScan(int64_t nowNs);
void watchdogMinuteReport(int64_t nowNs);
