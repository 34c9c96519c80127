// The engine's scan counters and stage timers, copied into the worker's scan report records.

#include "strategy/strategy_engine.h"

namespace {

// Relaxed order makes each store atomic but sets no order between counters, so a reader may see
// new values beside old ones during a copy.
void put(std::atomic<uint64_t>& to, uint64_t value) { to.store(value, std::memory_order_relaxed); }

void putSection(ScanSection& to, const EngineStageTimer& from) {
  put(to.calls, from.count);
  put(to.totalNs, from.totalNs);
  put(to.maxNs, from.maxNs);
  put(to.slowCalls, from.slowRuns);
}

// Taking the timers as a reference to an array of exactly 5 makes the compiler reject the 7 line
// timers here.
void putStrategyRecord(StrategyScanRecord& to, const StrategyScanStats& from, const EngineStageTimer (&timers)[5]) {
  put(to.entries, from.entries);
  put(to.exitEmpty, from.exitNull);
  put(to.exitZeroLegs, from.exitNoLegs);
  put(to.exitMdNotReady, from.exitNotReady);
  put(to.exitNoContract, from.exitNoContract);
  put(to.exitSessionGate, from.exitSession);
  put(to.enteredMainDecision, from.mainEvaluation);
  for (int i = 0; i < 5; ++i) putSection(to.sections[i], timers[i]);
}

void putTriggerRecord(TriggerScanRecord& to, const TriggerLineScanStats& from, const EngineStageTimer (&timers)[7]) {
  put(to.scanned, from.scanned);
  // The position in this array is the meaning of each slot in to.exits, so reordering it would
  // relabel the counts without any compile error.
  const uint64_t exits[8] = {from.final,    from.resting,  from.noStrategy, from.inactive,
                             from.locked,   from.notReady, from.noContract, from.session};
  for (int i = 0; i < 8; ++i) put(to.exits[i], exits[i]);
  put(to.enteredTouchDecision, from.touchTests);
  put(to.touched, from.touched);
  for (int i = 0; i < 7; ++i) putSection(to.sections[i], timers[i]);
}

}  // namespace

// Overwrites the report with the current totals and neither adds to it nor resets the engine's
// counters. Because the timers are shared, the periodic and routed records receive the same
// sections, and adding those together would count the time twice.
bool StrategyEngineHooks::collectScanStatistics(WorkerScanStatistics& out) {
  // The stage timers are the engine's, shared by its tick-driven and full scans.
  putStrategyRecord(out.strategyPeriodic, tools_.fullScan, tools_.stageTimers);
  putStrategyRecord(out.strategyRouted, tools_.tickScan, tools_.stageTimers);
  putTriggerRecord(out.triggerPeriodic, tools_.fullLineScan, tools_.lineStageTimers);
  putTriggerRecord(out.triggerRouted, tools_.tickLineScan, tools_.lineStageTimers);
  return true;
}
