#pragma once
// CLIENT_FUTURE_STRATEGY_MAP: the front end's process-wide map from strategy id to the mirrored
// FutureStrategy (shared) and its display annex, filled by the full strategy broadcasts. One plain
// mutex guards it; the guarded operations also raise a per-thread flag, so a guarded call made from
// inside another one throws std::logic_error instead of deadlocking on the mutex.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/strategy_model/future_strategy.h"

// The front end's display state of a mirrored strategy (the fields the map's operations touch).
struct ClientStrategyAnnex {
  double holdCostShown = 0.0;
  double averageCostShown = 0.0;
  double floatProfitShown = 0.0;
  double closeProfitShown = 0.0;
  double internalPriceShown = 0.0;
  uint8_t trailStopEditing = 0;  // set by the chart overlays while the user edits the trailing stop
};

// Inserts or replaces the strategy under its own id (an empty pointer does nothing).
void storeClientStrategy(int64_t strategyId, std::shared_ptr<FutureStrategy> strategy);
std::shared_ptr<FutureStrategy> getClientFutureStrategy(int64_t strategyId);
// Guarded: overwrites the mirrored strategy with the record, keeping the three trailing-stop values
// while the annex says they are being edited; false when the map has no strategy under the id.
bool replaceClientStrategy(int64_t strategyId, const FutureStrategy& record);
// Guarded: the revision becomes expected + 1 when it equals expected; true whenever the strategy exists.
bool bumpClientStrategyRevision(int64_t strategyId, int32_t expectedRevision);
// Guarded: sets the annex's trailing-stop editing byte; false when the map has no strategy under the id.
bool setClientStrategyTrailStopEditing(int64_t strategyId, bool editing);
std::vector<int64_t> purgeClientStrategiesOfAccount(const char* accountId);
