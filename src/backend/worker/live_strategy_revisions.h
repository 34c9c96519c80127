#pragma once
// The revision counters that commands raised on a worker's strategies, for readers off the worker's
// run loop. The stored copy of a strategy does not keep the counter, so the stored-strategy answer of
// the database-query thread takes the live one from here. The run loop notes every raise and forgets
// a strategy that leaves the pool (and the whole worker when its pools are cleared); a strategy never
// raised has no entry (its counter is still the one it was loaded or created with).

#include <cstdint>
#include <optional>

#include "shared/strategy_model/future_strategy.h"

class CTPAccountWorker;

// Run loop: raises the strategy's counter by 1 and notes the new value.
void raiseStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy);
void forgetStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId);
void forgetStrategyRevisions(const CTPAccountWorker& worker);
// Any thread: the last counter noted for the strategy, or none.
std::optional<int32_t> liveStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId);
