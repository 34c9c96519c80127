#pragma once
// The texts of the chart pane's self-drawn tool-tips and the hit tests behind its cursors: which
// button of the chart, the strategy label or the auto-trade panel lies under the pointer, and what it
// says (UTF-8; an empty text means no tool-tip). The areas are the ones the last drawing left, in
// the pane's client pixels. UI thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/d2d_types.h"
#include "platform/ui/types.h"

namespace chart::engine {
class ZRCombinedDomainXYPlot;
class ZRXYPlot;
}  // namespace chart::engine

namespace panes::chart {

// A point inside a rectangle that is not empty (left and top edges inside, right and bottom outside).
bool insideArea(const platform::gfx::RectF& r, platform::gfx::PointF p);

// A sub-plot's value axis (right of its inner rectangle) and date axis (below it).
platform::gfx::RectF valueAxisArea(const ::chart::engine::ZRXYPlot& sub);
platform::gfx::RectF dateAxisArea(const ::chart::engine::ZRXYPlot& sub);

// The sub-plot whose lower edge lies within 2 pixels of y (|y - edge| < 3); -1 with fewer than two
// sub-plots or none that close.
int32_t hitTestPlotDivider(const ::chart::engine::ZRCombinedDomainXYPlot& plot, float y);

// The right blank-space edge within 2 pixels of x: 0 the inner one (plot right less the first space),
// 1 the outer one (less both spaces, only while the second is not 0); -1 for none.
int32_t hitTestRightSpaceEdge(const ::chart::engine::ZRXYPlot& first, float x);

// The eraser's cursor, our own "cursor_eraser" picture with its hotspot at the centre: made on the
// first call and kept for the process; null when it cannot be had (never tried again).
platform::ui::HCURSOR eraserCursor();

// The label buttons of a strategy on the chart and the state their texts show.
struct StrategyButtonAreas {
  platform::gfx::RectF tradeLock, copyTrading, tradeHistory, stopLoss, closeBehaviour;
};
struct StrategyButtonState {
  bool tradeLocked = false;
  bool anyLegLocked = false;  // one of its first four legs (at most its leg count)
  bool copyTrading = false;
  bool closesWhenFlat = false;  // the strategy closes itself once flat
};
std::string strategyButtonToolTip(const StrategyButtonAreas& areas, const StrategyButtonState& state,
                                  platform::gfx::PointF p);

// The chart's own buttons: the auto-trade panel (when shown), the first sub-plot's controls and the
// toolbar, with the state their texts carry.
struct ChartTipAreas {
  bool autoTradeShown = false;
  // The panel's buttons in the order of autoTradePanelButtons(): close, status, can-open, operate, log,
  // trade history, settings; running, can-open and data-ready as the live status gives them.
  std::array<platform::gfx::RectF, 7> autoTradePanel{};
  bool autoTradeRunning = false, autoTradeCanOpen = false, autoTradeDataReady = true;
  platform::gfx::RectF timeSalesToggle{}, underlyingToggle{}, impliedVolToggle{};
  std::vector<platform::gfx::RectF> messageVolumeRows;
  bool hasModel = false;
  platform::gfx::RectF renkoRawBars{}, renkoStepUp{}, renkoStepDown{}, renkoTickCount{};
  int32_t brickStepTicks = 0;
  int32_t chartType = 0;  // 0 candles, 1 close line, 2 renko
  // contract, period, chart type, add formula, drawing toolbar, combination, new strategy or auto-trade
  std::array<platform::gfx::RectF, 7> toolbar{};
};
std::string chartToolTipText(const ChartTipAreas& areas, platform::gfx::PointF p);

// "K线", "收盘线", "砖形图"; any other type is named like candles.
const char* chartTypeName(int32_t chartType);

}  // namespace panes::chart
