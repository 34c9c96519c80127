#pragma once
// CLIENT_FUTURE_STRATEGY_MAP: the front end's process-wide map from strategy id to the mirrored
// FutureStrategy (shared) and its display annex, filled by the full strategy broadcasts. A strategy
// the map hands out is a snapshot: the map never writes it again (every change builds a new copy that
// takes its place), so a reader on any thread reads it without a lock. One plain mutex guards it; the guarded operations also raise a per-thread flag, so a guarded call made from
// inside another one, or any other access of the map from inside one, throws std::logic_error instead
// of deadlocking on the mutex.

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

#include "shared/records/qk_tick.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/strategy_overlay_state.h"

// The front end's display state of a mirrored strategy (the fields the map's operations touch).
struct ClientStrategyAnnex {
  double holdCostShown = 0.0;
  double averageCostShown = 0.0;
  double floatProfitShown = 0.0;     // 持盈: the held position's result
  double closeProfitShown = 0.0;     // 策略浮盈: the whole strategy's result (closed and held)
  double internalPriceShown = 0.0;
  double sideValueShown = 0.0;       // the summary's closing-side value
  double legShown[4][2] = {};        // per leg: the held position's and the whole leg's result (fees as set)
  uint8_t trailStopEditing = 0;  // set by the chart overlays while the user edits the trailing stop
  uint8_t removed = 0;           // the back end removed the strategy (event 401)
  uint8_t markedAtTicks = 0;     // the shown results are the front end's, marked at the panes' ticks
  // The strategy label on a chart: its pixel anchor (0, 0 while not placed), the mark that the user
  // moved it, the overlay's status (-1 and 3 cannot be dragged) and the value it displays.
  float chartAnchorX = 0.0f, chartAnchorY = 0.0f;
  uint8_t chartAnchorMoved = 0;
  int32_t overlayStatus = 0;
  int32_t overlayDisplay = 0;
  StrategyOverlayState overlay;  // the strategy's overlay on price charts
};

// Inserts the strategy (a copy of it) under its own id, or replaces the one held there keeping a
// newer revision, as replaceClientStrategy does (an empty pointer does nothing). Every copy a pane
// stores comes through here.
void storeClientStrategy(int64_t strategyId, std::shared_ptr<FutureStrategy> strategy);
std::shared_ptr<FutureStrategy> getClientFutureStrategy(int64_t strategyId);
// Guarded: overwrites the mirrored strategy with the record, keeping the three trailing-stop values
// while the annex says they are being edited and a revision newer than the record's; false when the
// map has no strategy under the id.
bool replaceClientStrategy(int64_t strategyId, const FutureStrategy& record);
// Guarded: the revision becomes expected + 1 when it equals expected; true whenever the strategy exists.
bool bumpClientStrategyRevision(int64_t strategyId, int32_t expectedRevision);
// Guarded: sets the annex's trailing-stop editing byte; false when the map has no strategy under the id.
bool setClientStrategyTrailStopEditing(int64_t strategyId, bool editing);
std::vector<int64_t> purgeClientStrategiesOfAccount(const char* accountId);
// The same, giving each purged strategy's id and its combination id.
std::vector<std::pair<int64_t, int64_t>> purgeClientStrategiesOfAccountWithCombos(const char* accountId);
// Guarded: runs work on a copy of the mirrored strategy, which then replaces it, and on its annex;
// false when the map has none under the id.
bool withClientStrategy(int64_t strategyId, const std::function<void(FutureStrategy&, ClientStrategyAnnex&)>& work);
// Guarded: runs work on the mirrored strategy itself, read in place (no copy is made, nothing replaces
// it), and on its annex; false when the map has none under the id.
bool readClientStrategy(int64_t strategyId, const std::function<void(const FutureStrategy&, ClientStrategyAnnex&)>& work);
// Inside a guarded access on this thread: the map's strategy of another id, read without locking the
// map again (null when the map holds none, and outside a guarded access). Valid until the access ends.
const FutureStrategy* heldClientStrategy(int64_t strategyId);
// A copy of the strategy's annex, when the map holds the strategy.
bool clientStrategyAnnex(int64_t strategyId, ClientStrategyAnnex* out);
// Calls back once per strategy the map held on entry, in id order, with the map's mutex released: the
// strategies are collected (shared) under the mutex first, so a callback may use the map, and one
// removed meanwhile stays alive until the iteration ends. An empty callback does nothing.
void forEachClientFutureStrategy(const std::function<void(const FutureStrategy*)>& callback);

// The latest tick of a strategy's leg contract; false when the front end has none.
using StrategyLegTick = std::function<bool(const FutureStrategy&, const FutureStrategyLeg&, QKTick&)>;
// Re-marks the shown results of every strategy that holds lots at its legs' latest ticks, as the
// position pane marks positions (a long leg at the bid, a short one at the ask, the leg's multiplier):
// the held position's result, the whole strategy's (closed and held) and the same two per leg, the
// fees taken off when fees is set. A strategy with a held leg that has no usable price keeps the
// figures it has, and the back end's summaries bring its figures again. A flat strategy's results
// need no price. With a strategy id, that strategy alone, held or flat; without (0), every strategy
// that holds lots. The ticks are read with the map's mutex released. Returns how many were re-marked.
int markClientStrategies(const StrategyLegTick& tickOf, bool fees, int64_t strategyId = 0);
// Removes every strategy the map holds (the books of a session that ended); returns their ids.
std::vector<int64_t> clearClientStrategies();
