/*
 * Gives the chart access to a strategy's anchor and overlay state through withClientStrategy,
 * which runs each callback on the live strategy and its annex under the map's guard. Results leave
 * through output arguments, and a call that finds no strategy returns false. Slow work stays
 * outside the guard: axis conversion comes before it and sending after it, on a copy.
 */
#include "panes/chart/chart_strategy_access.h"

#include <cmath>
#include <memory>
#include <utility>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "transport/proxy/client_strategy_map.h"

namespace panes::chart {

bool getStrategyAnchor(int64_t strategyId, StrategyAnchor& out) {
  return withClientStrategy(strategyId, [&](FutureStrategy&, ClientStrategyAnnex& annex) {
    out.x = annex.chartAnchorX;
    out.y = annex.chartAnchorY;
    // An anchor at exactly (0, 0) reads as not placed.
    out.placed = annex.chartAnchorX != 0.0f || annex.chartAnchorY != 0.0f;
  });
}

bool setStrategyAnchorFromPixel(int64_t strategyId, const ::chart::engine::ZRXYPlot& subPlot, float x, float y) {
  // What the plot answers is worked out before the guard: it does not depend on the strategy.
  int32_t time = 0;
  // The time stays 0 when there is no date axis, nothing is visible or the axis answers a negative
  // time.
  if (subPlot.dateAxis != nullptr && !subPlot.dateAxis->visible.empty()) {
    time = subPlot.dateAxis->pixelToTime(static_cast<double>(x), subPlot.dataRect);
    if (time < 0) time = 0;
  }
  double price = 0.0;
  if (subPlot.valueAxis != nullptr) price = subPlot.valueAxis->pixelToValue(y, subPlot.dataRect, subPlot.valueEdge);
  if (!std::isfinite(price)) price = 0.0;
  return withClientStrategy(strategyId, [&](FutureStrategy& strategy, ClientStrategyAnnex& annex) {
    // The place is kept twice: as time and price in the strategy, and as pixels in the annex.
    strategy.x = time;
    strategy.y = price;
    annex.chartAnchorX = x;
    annex.chartAnchorY = y;
    annex.chartAnchorMoved = 1;
  });
}

bool clearStrategyAnchorMoved(int64_t strategyId) {
  return withClientStrategy(strategyId, [](FutureStrategy&, ClientStrategyAnnex& annex) { annex.chartAnchorMoved = 0; });
}

bool isStrategyOverlayDraggable(int64_t strategyId) {
  // Stays false when the strategy is not found, as the callback then does not run.
  bool draggable = false;
  withClientStrategy(strategyId, [&](FutureStrategy&, ClientStrategyAnnex& annex) {
    draggable = annex.overlayStatus != -1 && annex.overlayStatus != 3;
  });
  return draggable;
}

bool beginStrategyOverlayDrag(int64_t strategyId, float mouseX, float mouseY, platform::gfx::PointF& pressOffset) {
  return withClientStrategy(strategyId, [&](FutureStrategy&, ClientStrategyAnnex& annex) {
    // Anchor minus mouse: an anchor at (120, 80) pressed at (110, 95) gives (10, -15), and adding
    // the mouse position gives the anchor back.
    pressOffset = platform::gfx::PointF{annex.chartAnchorX - mouseX, annex.chartAnchorY - mouseY};
  });
}

bool applyStrategyOverlayPress(int64_t strategyId, const StrategyOverlayWork& work) {
  if (!work) return false;
  return withClientStrategy(strategyId, work);
}

bool dragStrategyTrailStop(int64_t strategyId, bool& dragTaken, const StrategyOverlayWork& work) {
  return withClientStrategy(strategyId, [&](FutureStrategy& strategy, ClientStrategyAnnex& annex) {
    // Set inside the callback, so the drag counts as taken only when the strategy exists, even
    // with no work to do.
    dragTaken = true;
    if (work) work(strategy, annex);
  });
}

bool copyClientStrategy(int64_t strategyId, FutureStrategy& out, int32_t& status, int32_t& display) {
  return withClientStrategy(strategyId, [&](FutureStrategy& strategy, ClientStrategyAnnex& annex) {
    out = strategy;
    status = annex.overlayStatus;
    display = annex.overlayDisplay;
  });
}

bool sendStrategyAnchorUpdate(int64_t strategyId, const tillerbay::ZRContract& contract, const AnchorSender& send,
                              std::string* failure) {
  auto record = std::make_unique<FutureStrategy>();
  int32_t status = 0, display = 0;
  if (!copyClientStrategy(strategyId, *record, status, display)) return false;
  // Sent with the map released: nothing waits on the back end while the map is locked.
  std::string reason = send ? send(contract, *record) : std::string();
  // True means the strategy was found and copied; what the sender reported is in failure, which is
  // empty without a sender.
  if (failure != nullptr) *failure = std::move(reason);
  return true;
}

bool strategyButtonToolTipUnderLock(int64_t strategyId, platform::gfx::PointF position, const ButtonTipText& tip,
                                    std::string& text) {
  // Cleared first, so a failed call leaves no earlier tip behind.
  text.clear();
  if (!tip) return false;
  return withClientStrategy(strategyId, [&](FutureStrategy& strategy, ClientStrategyAnnex& annex) {
    text = tip(strategy, annex, position);
  });
}

}  // namespace panes::chart
