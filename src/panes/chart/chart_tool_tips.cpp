/*
 * Answers which area of the chart a point lies in and which text belongs to it. The functions keep
 * no state of their own apart from the cursor, which is made once; they read rectangles and flags
 * handed in by the caller. In both tool-tip functions the areas are tested in a fixed order and
 * the first hit returns, so the order decides where areas overlap.
 */
#include "panes/chart/chart_tool_tips.h"

#include <cmath>
#include <optional>
#include <span>

#include "chart/engine/draw/named_images.h"
#include "chart/engine/plot/autotrade_panel_buttons.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "platform/gfx/resources.h"
#include "platform/ui/input.h"

namespace panes::chart {

bool insideArea(const platform::gfx::RectF& r, platform::gfx::PointF p) {
  // A span of 10 to 20 holds 10 but not 20, so two adjoining areas never both claim their common
  // edge. A rectangle left at zero is never hit, which is how an absent button drops out.
  return r.right > r.left && r.bottom > r.top && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

platform::gfx::RectF valueAxisArea(const ::chart::engine::ZRXYPlot& sub) {
  return {sub.innerRect.right, sub.innerRect.top, sub.plotRect.right, sub.innerRect.bottom};
}

platform::gfx::RectF dateAxisArea(const ::chart::engine::ZRXYPlot& sub) {
  return {sub.innerRect.left, sub.innerRect.bottom, sub.innerRect.right, sub.plotRect.bottom};
}

int32_t hitTestPlotDivider(const ::chart::engine::ZRCombinedDomainXYPlot& plot, float y) {
  if (plot.subplots.size() < 2) return -1;
  // The first match wins. With an edge at 200, y = 202 hits and y = 203 does not.
  for (size_t i = 0; i < plot.subplots.size(); ++i)
    if (plot.subplots[i] && std::fabs(y - plot.subplots[i]->plotRect.bottom) < 3.0f) return static_cast<int32_t>(i);
  return -1;
}

int32_t hitTestRightSpaceEdge(const ::chart::engine::ZRXYPlot& first, float x) {
  // With the plot's right at 1000, an outer space of 80 and an inner one of 200, the edges lie at
  // 920 and 720.
  const float inner = first.plotRect.right - first.rightSpaceOuter;
  if (std::fabs(x - inner) <= 2.0f) return 0;
  // An inner space of 0 would put the second edge on top of the first.
  if (first.rightSpaceInner != 0.0f && std::fabs(x - (inner - first.rightSpaceInner)) <= 2.0f) return 1;
  return -1;
}

platform::ui::HCURSOR eraserCursor() {
  // The static initialiser runs once, so a failed load is remembered as null just as a good cursor
  // is kept.
  static const platform::ui::HCURSOR cursor = [] {
    const std::span<const uint8_t> bytes = ::chart::engine::builtInImageBytes("cursor_eraser");
    const std::optional<platform::gfx::Image> image = platform::gfx::DecodePng(bytes);
    if (bytes.empty() || !image) return platform::ui::HCURSOR{};
    // The decoded image is needed only for its size: a picture of 32 by 32 gets its hotspot at 16,
    // 16.
    return platform::ui::CreateCursorFromPng(bytes.data(), bytes.size(), image->width() / 2, image->height() / 2);
  }();
  return cursor;
}

std::string strategyButtonToolTip(const StrategyButtonAreas& a, const StrategyButtonState& s, platform::gfx::PointF p) {
  // The strategy's own lock is asked first, so the text about locked legs appears only while the
  // strategy itself is unlocked.
  if (insideArea(a.tradeLock, p)) {
    if (s.tradeLocked) return "锁定交易: 已锁定(点击解锁)";
    if (s.anyLegLocked) return "锁定交易: 策略未锁, 但有腿已锁(策略级操作不可发)";
    return "锁定交易: 未锁定(点击锁定)";
  }
  if (insideArea(a.copyTrading, p)) return s.copyTrading ? "跟单: 已启用(点击停用)" : "跟单: 未启用(点击选择账号组)";
  if (insideArea(a.tradeHistory, p)) return "成交历史";
  if (insideArea(a.stopLoss, p)) return s.tradeLocked ? "止损设置(锁定交易中不能开启止损)" : "止损设置(点击修改)";
  if (insideArea(a.closeBehaviour, p))
    return s.closesWhenFlat ? "平仓不关闭策略: 未开启(平仓后关闭策略)" : "平仓不关闭策略: 已开启";
  return {};
}

const char* chartTypeName(int32_t chartType) {
  switch (chartType) {
    case 1:
      return "收盘线";
    case 2:
      return "砖形图";
    default:
      return "K线";
  }
}

std::string chartToolTipText(const ChartTipAreas& a, platform::gfx::PointF p) {
  // The panel comes first and so wins over chart buttons it covers.
  if (a.autoTradeShown) {
    const auto buttons = ::chart::engine::autoTradePanelButtons();
    // The loop is bounded by the button list and by the rectangle array, so neither is read past
    // its end if their lengths differ.
    const ::chart::engine::AutoTradePanelFlags flags{a.autoTradeRunning, a.autoTradeCanOpen, a.autoTradeDataReady};
    for (size_t i = 0; i < buttons.size() && i < a.autoTradePanel.size(); ++i)
      if (insideArea(a.autoTradePanel[i], p)) return buttons[i].tip(flags);
  }
  if (insideArea(a.timeSalesToggle, p)) return "右侧分时(逐笔)开/关";
  if (insideArea(a.underlyingToggle, p)) return "底层标的";
  if (insideArea(a.impliedVolToggle, p)) return "隐含波动率";
  for (const platform::gfx::RectF& row : a.messageVolumeRows)
    if (insideArea(row, p)) return "信息量";
  if (a.hasModel) {
    const std::string step = std::to_string(a.brickStepTicks);
    if (insideArea(a.renkoRawBars, p)) return "显示/隐藏原始K线";
    if (insideArea(a.renkoStepUp, p)) return "砖高增加 " + step + " tick";
    if (insideArea(a.renkoStepDown, p)) return "砖高减少 " + step + " tick";
    if (insideArea(a.renkoTickCount, p)) return "tick数";
  }
  static const char* const kToolbar[7] = {"单击选择合约", "单击切换周期", "单击切换K线类型", "单击添加公式到界面",
                                          "显示/隐藏左侧绘图工具栏", "单击后打开组合控制面板修改组合",
                                          "单击弹出菜单，直接新建策略或算法交易"};
  for (size_t i = 0; i < a.toolbar.size(); ++i) {
    if (!insideArea(a.toolbar[i], p)) continue;
    std::string text = kToolbar[i];
    // Only the chart type button carries a state: type 2 gives "单击切换K线类型（当前: 砖形图）".
    if (i == 2 && a.hasModel) text += std::string("（当前: ") + chartTypeName(a.chartType) + "）";
    return text;
  }
  return {};
}

}  // namespace panes::chart
