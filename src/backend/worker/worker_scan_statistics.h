#pragma once
// Scan statistics of the strategy and trigger-line scans, filled by the strategy engine on the run
// loop and printed every 60 s by the watchdog (reportScanStatistics). Cumulative, never reset;
// relaxed atomics, so a report may mix counters of adjacent moments.

#include <atomic>
#include <cstdint>
#include <string>

struct ScanSection {
  std::atomic<uint64_t> calls{0}, totalNs{0}, maxNs{0}, slowCalls{0};  // slow: 10 us or more

  void record(uint64_t ns) noexcept {
    calls.fetch_add(1, std::memory_order_relaxed);
    totalNs.fetch_add(ns, std::memory_order_relaxed);
    uint64_t m = maxNs.load(std::memory_order_relaxed);
    while (ns > m && !maxNs.compare_exchange_weak(m, ns, std::memory_order_relaxed)) {
    }
    if (ns >= 10'000) slowCalls.fetch_add(1, std::memory_order_relaxed);
  }
};

struct StrategyScanRecord {
  std::atomic<uint64_t> entries{0};
  std::atomic<uint64_t> exitEmpty{0}, exitZeroLegs{0}, exitMdNotReady{0}, exitNoContract{0}, exitSessionGate{0};
  std::atomic<uint64_t> enteredMainDecision{0};
  ScanSection sections[5];  // combination timeout, readiness, contract lookup, session gate, main decision
};

struct TriggerScanRecord {
  std::atomic<uint64_t> scanned{0};
  std::atomic<uint64_t> exits[8]{};  // final state, resting order, no strategy, automatic/inactive, locked,
                                     // market data not ready, no contract, session gate
  std::atomic<uint64_t> enteredTouchDecision{0}, touched{0};
  ScanSection sections[7];  // strategy lookup, readiness, contract lookup, session gate, touch decision,
                            // price fetch, previous-value cache
};

struct WorkerScanStatistics {
  StrategyScanRecord strategyPeriodic, strategyRouted;
  TriggerScanRecord triggerPeriodic, triggerRouted;
};

// The report lines of one record (empty when the record saw no entry), for the account slot and the
// record's name.
std::string formatStrategyScanReport(int slot, const char* name, const StrategyScanRecord& r);
std::string formatTriggerScanReport(int slot, const char* name, const TriggerScanRecord& r);
