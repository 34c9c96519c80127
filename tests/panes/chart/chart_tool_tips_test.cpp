// The chart pane's tool-tip texts by the button under the pointer, and the divider hit test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "panes/chart/chart_tool_tips.h"

namespace {

using namespace panes::chart;
using platform::gfx::PointF;
using platform::gfx::RectF;

// Boxes are 10 wide and the tests place them 20 apart within a row, so a point inside one cannot
// hit its neighbour.
RectF box(float x, float y) { return RectF{x, y, x + 10, y + 10}; }
// The centre of a rectangle made by box.
PointF in(const RectF& r) { return PointF{r.left + 5, r.top + 5}; }

TEST(ChartPaneToolTips, StrategyLabelButtons) {
  StrategyButtonAreas a;
  a.tradeLock = box(0, 0);
  a.copyTrading = box(20, 0);
  a.tradeHistory = box(40, 0);
  a.stopLoss = box(60, 0);
  a.closeBehaviour = box(80, 0);
  // The cases fix how the four flags are read. The first wins over the second: both set gives the
  // locked text, and the second alone gives the text about a locked leg. The fourth works in
  // reverse: when it is true, the option to keep the strategy after closing is reported as off.
  struct Case {
    RectF at;
    StrategyButtonState state;
    const char* text;
  };
  const std::vector<Case> cases = {
      {a.tradeLock, {true, true, false, false}, "锁定交易: 已锁定(点击解锁)"},
      {a.tradeLock, {false, true, false, false}, "锁定交易: 策略未锁, 但有腿已锁(策略级操作不可发)"},
      {a.tradeLock, {}, "锁定交易: 未锁定(点击锁定)"},
      {a.copyTrading, {false, false, true, false}, "跟单: 已启用(点击停用)"},
      {a.copyTrading, {}, "跟单: 未启用(点击选择账号组)"},
      {a.tradeHistory, {}, "成交历史"},
      {a.stopLoss, {true, false, false, false}, "止损设置(锁定交易中不能开启止损)"},
      {a.stopLoss, {}, "止损设置(点击修改)"},
      {a.closeBehaviour, {false, false, false, true}, "平仓不关闭策略: 未开启(平仓后关闭策略)"},
      {a.closeBehaviour, {}, "平仓不关闭策略: 已开启"},
      {box(200, 200), {}, ""},
  };
  // The last case points at a place outside the five areas and expects an empty text.
  for (const Case& c : cases) EXPECT_EQ(strategyButtonToolTip(a, c.state, in(c.at)), c.text) << c.text;
}

TEST(ChartPaneToolTips, PanelControlsAndToolbar) {
  ChartTipAreas a;
  a.autoTradeShown = true;
  // The panel row lies at y 0 and the toolbar row at y 100, so equal x positions do not collide.
  for (int i = 0; i < 7; ++i) a.autoTradePanel[static_cast<size_t>(i)] = box(20.0f * static_cast<float>(i), 0);
  for (int i = 0; i < 7; ++i) a.toolbar[static_cast<size_t>(i)] = box(20.0f * static_cast<float>(i), 100);
  a.timeSalesToggle = box(0, 200);
  a.underlyingToggle = box(20, 200);  // the implied-volatility toggle is not drawn: empty
  a.messageVolumeRows = {box(0, 220), box(0, 232)};
  a.renkoRawBars = box(0, 300);
  a.renkoStepUp = box(20, 300);
  a.renkoStepDown = box(40, 300);
  a.renkoTickCount = box(60, 300);
  a.brickStepTicks = 5;
  a.chartType = 2;
  // The areas are captured by reference, so each flag changed below takes effect at the next call
  // without building them again.
  auto tip = [&](const RectF& r) { return chartToolTipText(a, in(r)); };
  a.autoTradeRunning = false;
  a.autoTradeCanOpen = true;
  EXPECT_EQ(tip(a.autoTradePanel[1]), "挂起");
  EXPECT_EQ(tip(a.autoTradePanel[2]), "禁止开仓(算法已挂起)");  // whatever its can-open flag
  a.autoTradeRunning = true;
  a.autoTradeDataReady = false;
  EXPECT_EQ(tip(a.autoTradePanel[1]), "预热中(数据未ready, 不开仓)");
  a.autoTradeDataReady = true;
  EXPECT_EQ(tip(a.autoTradePanel[1]), "正常");
  EXPECT_EQ(tip(a.autoTradePanel[2]), "允许开仓");
  a.autoTradeCanOpen = false;
  EXPECT_EQ(tip(a.autoTradePanel[2]), "禁止开仓");
  // The entries 1 and 2 are null because their texts depend on the running state and were checked
  // above.
  const char* panel[] = {"关闭面板(取消联动)", nullptr, nullptr, "操作", "查看日志", "查看历史成交", "设置"};
  for (size_t i = 0; i < 7; ++i) {
    if (panel[i] == nullptr) continue;
    EXPECT_EQ(tip(a.autoTradePanel[i]), panel[i]);
  }
  EXPECT_EQ(tip(a.timeSalesToggle), "右侧分时(逐笔)开/关");
  EXPECT_EQ(tip(a.underlyingToggle), "底层标的");
  EXPECT_EQ(tip(a.messageVolumeRows[1]), "信息量");
  EXPECT_EQ(tip(a.renkoStepUp), "");  // the renko controls speak only with a chart model
  a.hasModel = true;
  EXPECT_EQ(tip(a.renkoRawBars), "显示/隐藏原始K线");
  // The 5 in the text is brickStepTicks set above, and the third toolbar text names chart type 2
  // in the same way.
  EXPECT_EQ(tip(a.renkoStepUp), "砖高增加 5 tick");
  EXPECT_EQ(tip(a.renkoStepDown), "砖高减少 5 tick");
  EXPECT_EQ(tip(a.renkoTickCount), "tick数");
  const char* toolbar[] = {"单击选择合约", "单击切换周期", "单击切换K线类型（当前: 砖形图）", "单击添加公式到界面",
                           "显示/隐藏左侧绘图工具栏", "单击后打开组合控制面板修改组合",
                           "单击弹出菜单，直接新建策略或算法交易"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(tip(a.toolbar[i]), toolbar[i]);
  EXPECT_EQ(chartToolTipText(a, PointF{500, 500}), "");
  // An unknown type such as 7 gets the name of type 0.
  for (const auto& [type, name] : std::vector<std::pair<int, std::string>>{{0, "K线"}, {1, "收盘线"}, {2, "砖形图"}, {7, "K线"}})
    EXPECT_EQ(chartTypeName(type), name);
}

TEST(ChartPaneCursor, DividerWithinTwoPixelsNotThree) {
  chart::engine::ZRCombinedDomainXYPlot plot;
  // Only plotRect is set to a meaningful value here, since the test is about the edges of the
  // sub-plots.
  auto subPlot = [](float top, float bottom) {
    auto p = std::make_unique<chart::engine::ZRXYPlot>("p", nullptr, std::make_unique<chart::engine::ZRValueAxis>(),
                                                        std::make_unique<chart::engine::ZRDateAxis>(nullptr, 0, 0), nullptr);
    p->plotRect = RectF{0, top, 400, bottom};
    return p;
  };
  plot.subplots.push_back(subPlot(0, 300));
  EXPECT_EQ(hitTestPlotDivider(plot, 300), -1);  // one sub-plot: no divider
  plot.subplots.push_back(subPlot(300, 400));
  struct Case {
    float y;
    int32_t hit;
  };
  // The hit is the index of the sub-plot whose lower edge is near. For the edge at 300, 298 and
  // 302 still hit while 297 and 303 do not. With two sub-plots the bottom edge at 400 counts too,
  // so 399 gives 1.
  for (const Case c : {Case{300, 0}, Case{298, 0}, Case{302, 0}, Case{297, -1}, Case{303, -1}, Case{150, -1}, Case{399, 1}})
    EXPECT_EQ(hitTestPlotDivider(plot, c.y), c.hit) << c.y;
}

}  // namespace
