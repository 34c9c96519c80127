#pragma once
// What a drag of a strategy's overlay does while it runs (the card follows the pointer and moves the
// strategy's anchor, a trigger line moves by whole bars, the trailing stop follows the price), what
// the release sends to the back end, and how a refused trailing-stop change or anchor move is undone
// (and shown).
//
// The step and the release run inside a guarded access of the strategy map (the ById forms take it);
// the release hands back the commands to send, run after the map is released so that nothing waits
// on the back end while the map is held. A trade-locked strategy keeps its trigger lines and stops:
// their drags change nothing and the release shows "策略已锁定交易, 已拦下本笔" (the card stays free).
// UI thread.

#include <cstdint>
#include <functional>

#include "platform/gfx/d2d_types.h"

struct ClientStrategyAnnex;
struct FutureStrategy;
namespace chart::engine {
class ZRXYPlot;
struct ChartElementDrag;
}  // namespace chart::engine

namespace chart::model {

class ZRContractStatistics;

inline constexpr int32_t kMiddleButton = 0x10;

struct StrategyOverlayDragStep {
  int32_t buttons = 0;              // 0x1 left, 0x10 middle
  platform::gfx::PointF start{};    // the card's position at the press (a card drag), else the press
  platform::gfx::PointF pixelDelta{};
  int32_t barDelta = 0;
  double priceDelta = 0;
};

// One step of the drag the last hit test started (hitCode). Nothing when the drag has not moved or
// the strategy has no legs.
void dragStrategyOverlay(FutureStrategy& strategy, ClientStrategyAnnex& annex, const chart::engine::ZRXYPlot& plot,
                         const StrategyOverlayDragStep& step);

// The commands the finished drag sends, to run once the map is released (empty: none).
using StrategyOverlayCommit = std::function<void()>;
StrategyOverlayCommit releaseStrategyOverlay(FutureStrategy& strategy, ClientStrategyAnnex& annex,
                                             const ZRContractStatistics* model);

// The completion of a trailing-stop update: shows a failure and, for a code other than 0, gives the
// strategy the three saved values again unless another drag is running on it (guarded).
void restoreTrailStopOnFailure(int64_t strategyId, int32_t savedTrailStopTick, double savedInitStopPrice,
                               double savedTrailStopPrice, int32_t code, const char* message);

// Guarded forms: the engine's strategy element hands over its drag record (the card starts where the
// last paint put it); the pane its release. False when the map holds no such strategy.
bool dragStrategyOverlayById(int64_t strategyId, const chart::engine::ChartElementDrag& drag,
                             const chart::engine::ZRXYPlot& plot);
bool releaseStrategyOverlayById(int64_t strategyId, const ZRContractStatistics* model);

}  // namespace chart::model
