/*
 * Finds the tool-tip text for a point of the chart pane. The bound strategy's label is asked
 * first, through a callback that runs inside the strategy map's guard; when it gives no text, the
 * chart's rectangles and auto-trade state are gathered afresh and searched. Nothing is kept
 * between two questions, so a tip tells the current state, placed by the rectangles of the last
 * drawing.
 */
#include "panes/chart/chart_tooltip_window.h"

#include <algorithm>

#include "chart/engine/plot/autotrade_panel_buttons.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_strategy_access.h"
#include "panes/chart/chart_tool_tips.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/os/code_page.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"

namespace panes::chart {

namespace gfx = platform::gfx;

namespace {

// The label's buttons and the state their texts show, read inside the strategy map's guard.
std::string strategyTip(const FutureStrategy& s, const ClientStrategyAnnex& annex, gfx::PointF at) {
  StrategyButtonAreas areas;
  areas.tradeLock = annex.overlay.lockButton;
  areas.copyTrading = annex.overlay.linkButton;
  areas.stopLoss = annex.overlay.stopText;
  StrategyButtonState state;
  state.tradeLocked = s.is_trade_locked != 0;
  // One locked leg is enough. At most four legs are read, even when leg_count is larger; with
  // leg_count 2 the loop reads legs 0 and 1.
  for (int32_t i = 0; i < std::min<int32_t>(s.leg_count, 4); ++i) state.anyLegLocked = state.anyLegLocked || s.legs[i].is_trade_locked != 0;
  state.copyTrading = s.follow_group_id != 0;
  return strategyButtonToolTip(areas, state, at);
}

// A missing model skips only the model's part, while a missing view or first sub-plot ends the
// gathering early. What was filled up to then is still returned, and the other areas keep their
// defaults.
ChartTipAreas tipAreas(const CDockingContractChartWnd& pane) {
  ChartTipAreas a;
  const ::chart::engine::D2DXYChartView* view = pane.chartView();
  const ::chart::model::ZRContractStatistics* model = pane.chartModel();
  if (model != nullptr) {
    a.hasModel = true;
    a.chartType = model->chartRenderType;
    a.brickStepTicks = model->renkoTickStep;
    if (model->hasAutoTrade) {
      a.autoTradeShown = true;
      const auto buttons = ::chart::engine::autoTradePanelButtons();
      for (size_t i = 0; i < buttons.size() && i < a.autoTradePanel.size(); ++i) a.autoTradePanel[i] = buttons[i].rect(*model);
      // Without a record the panel's rectangles stay set and the three live flags keep their
      // defaults.
      if (const tillerbay::ZRAutoTradeData* record = shownAutoTrade(pane)) {
        const AutoTradeLiveStatus live = autoTradeLiveStatus(*record);
        a.autoTradeRunning = live.running;
        a.autoTradeCanOpen = live.canOpen;
        a.autoTradeDataReady = live.dataReady;
      }
    }
  }
  if (view == nullptr) return a;
  for (size_t i = 0; i < a.toolbar.size() && i < view->toolbarItemRects.size(); ++i) a.toolbar[i] = view->toolbarItemRects[i];
  if (!view->plot || view->plot->subplots.empty() || !view->plot->subplots.front()) return a;
  const ::chart::engine::ZRXYPlot& first = *view->plot->subplots.front();
  a.timeSalesToggle = first.domToggleRect;
  a.underlyingToggle = first.underlyingButtonRect;
  a.impliedVolToggle = first.ivButtonRect;
  // A row gets an area only if its counter has a width: from 100 to 120 gives a rectangle 20 wide
  // and as tall as the row, from 120 to 120 gives none.
  for (const ::chart::engine::ContractRow& row : first.contractRows)
    if (row.counterEndX > row.counterStartX)
      a.messageVolumeRows.push_back(gfx::RectF{static_cast<float>(row.counterStartX), static_cast<float>(row.y),
                                               static_cast<float>(row.counterEndX), static_cast<float>(row.y + row.height)});
  a.renkoRawBars = first.renkoCandleButtonRect;
  a.renkoStepUp = first.renkoPlusButtonRect;
  a.renkoStepDown = first.renkoMinusButtonRect;
  a.renkoTickCount = first.renkoValueRect;
  return a;
}

}  // namespace

std::string chartToolTipAt(CDockingContractChartWnd& pane, gfx::PointF at) {
  const ::chart::model::ZRContractStatistics* model = pane.chartModel();
  if (model != nullptr && model->strategyId != 0) {
    std::string text;
    // An empty answer from the label does not end the search, so a control lying under it can
    // still give its tip.
    if (strategyButtonToolTipUnderLock(model->strategyId, at, strategyTip, text) && !text.empty()) return text;
  }
  return chartToolTipText(tipAreas(pane), at);
}

void attachChartToolTips(CDockingContractChartWnd& pane) {
  if (!pane.toolTips.createChild(pane.hwnd())) return;
  pane.toolTips.create(pane.hwnd());
  // The provider holds the pane by reference, so it must not be called once the pane is gone. The
  // window is the pane's own member.
  pane.toolTips.setTipProvider([&pane](platform::ui::POINT at) {
    return platform::os::utf8ToUtf16(
        chartToolTipAt(pane, gfx::PointF{static_cast<float>(at.x), static_cast<float>(at.y)}));
  });
}

}  // namespace panes::chart
