#pragma once
// The revision counters that commands raised on a worker's strategies and trigger lines, and which
// front end raised them. The stored copy of a strategy does not keep the counter, so the
// stored-strategy answers of the database-query thread take the live one from here. The run loop
// notes every raise. A strategy that leaves the pool keeps its entry, so that one loaded into the pool
// again continues its count (a counter that went back would stay below the one the front end holds,
// which never goes back); the entry goes when the strategy is deleted, and the whole worker's (its
// trigger lines' too) when its pools are cleared. A strategy never raised has no entry (its counter is
// still the one it was loaded or created with).
//
// A checked command carries the revision its front end read. It is stale only when another front end
// (or the worker itself) raised the counter since: the raises of one command session in a row are
// that session's own, so its command made from a copy read before them is taken. Session 0 is no
// front end's (a command from inside the process); its raises belong to nobody and its checks are
// exact.

#include <cstdint>
#include <optional>

#include "shared/strategy_model/future_strategy.h"

class CTPAccountWorker;
struct StrategyTriggerLine;

// Run loop: raises the strategy's counter by 1 and notes the new value and the command session that
// raised it.
void raiseStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy, uint64_t session = 0);
// Run loop: whether a command of `session` that read revision `expected` of the strategy is current:
// the counter is still `expected`, or every raise since was that session's own.
bool strategyRevisionCurrent(const CTPAccountWorker& worker, const FutureStrategy& strategy, int32_t expected,
                             uint64_t session);
// Run loop: the same two for a trigger line's counter.
void raiseTriggerLineRevision(const CTPAccountWorker& worker, StrategyTriggerLine& line, uint64_t session);
bool triggerLineRevisionCurrent(const CTPAccountWorker& worker, const StrategyTriggerLine& line, int32_t expected,
                                uint64_t session);
// Run loop: a strategy taken into the pool continues from the counter noted for it, when higher.
void continueStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy);
// Run loop: a deleted strategy's entry.
void forgetStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId);
void forgetStrategyRevisions(const CTPAccountWorker& worker);
// Any thread: the last counter noted for the strategy, or none.
std::optional<int32_t> liveStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId);
