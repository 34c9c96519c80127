#pragma once
// The revision counters that commands raised on a worker's strategies, for readers off the worker's
// run loop. The stored copy of a strategy does not keep the counter, so the stored-strategy answers of
// the database-query thread take the live one from here. The run loop notes every raise. A strategy
// that leaves the pool keeps its entry, so that one loaded into the pool again continues its count
// (a counter that went back would stay below the one the front end holds, which never goes back);
// the entry goes when the strategy is deleted, and the whole worker's when its pools are cleared. A
// strategy never raised has no entry (its counter is still the one it was loaded or created with).

#include <cstdint>
#include <optional>

#include "shared/strategy_model/future_strategy.h"

class CTPAccountWorker;

// Run loop: raises the strategy's counter by 1 and notes the new value.
void raiseStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy);
// Run loop: a strategy taken into the pool continues from the counter noted for it, when higher.
void continueStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy);
// Run loop: a deleted strategy's entry.
void forgetStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId);
void forgetStrategyRevisions(const CTPAccountWorker& worker);
// Any thread: the last counter noted for the strategy, or none.
std::optional<int32_t> liveStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId);
