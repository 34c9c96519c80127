// The guarded strategy lookups: a strategy's legend texts, a strategy gone between two frames, a nested
// access from inside a drawing caught as the map's error while the frame finishes, and the bound
// auto-trade's panel with its strategy rows.

#include <memory>
#include <stdexcept>
#include <string>

#include "chart/engine/plot/chart_strategy_collector.h"
#include "chart/engine/plot/chart_strategy_lookups.h"
#include "chart/engine/render/layer_compositor.h"
#include "platform/os/debug_output.h"
#include "transport/proxy/client_strategy_map.h"
#include "view_fixture.h"

namespace {

using namespace chart_view_test;
using namespace chart::engine;

// Exercises lookups into the client strategy map, first by direct calls and then through a drawn
// pane. The fixture stores strategies under one account and gives the chart model the same account
// id. It purges that account before and after each test, because the map is shared and entries
// left behind would show up in the next test's collection or panel. Tests that draw read the
// results back from the model, where drawing a frame leaves the panel's layout.
constexpr const char* kAccount = "paper-chart-1";

class ChartStrategyTest : public ChartViewTest {
 protected:
  void SetUp() override {
    ChartViewTest::SetUp();
    purgeClientStrategiesOfAccount(kAccount);
    model.accountId = kAccount;
  }
  void TearDown() override {
    purgeClientStrategiesOfAccount(kAccount);
    ChartViewTest::TearDown();
  }
  // Builds a strategy with one leg and puts it in the map. The profit goes in last, through a
  // lookup by id, because it lives in the annex beside the strategy and can be reached only once
  // the entry exists.
  static void store(int64_t id, int32_t number, const char* name, const char* code, int32_t status, double profit) {
    auto s = std::make_shared<FutureStrategy>();
    s->id = id;
    s->sequence = number;
    s->status = status;
    std::snprintf(s->account_id, sizeof s->account_id, "%s", kAccount);
    std::snprintf(s->strategy_name, sizeof s->strategy_name, "%s", name);
    std::snprintf(s->legs[0].contract, sizeof s->legs[0].contract, "%s", code);
    storeClientStrategy(id, s);
    withClientStrategy(id, [&](FutureStrategy&, ClientStrategyAnnex& a) { a.floatProfitShown = profit; });
  }
};

TEST_F(ChartStrategyTest, ChartStrategyProfitTextsAndAStrategyGoneBetweenFrames) {
  store(9301, 12, "A", "rb2410", 0, -35.5);
  double profit = 0;
  StrategyLegendText text;
  // The unrounded profit comes back through this pointer, while the label and the two-decimal text
  // are written into the struct itself.
  text.value = &profit;
  ASSERT_TRUE(formatStrategyProfit(9301, &text));
  EXPECT_STREQ(text.label, "12-A ");
  EXPECT_STREQ(text.profit, "-35.50");
  EXPECT_DOUBLE_EQ(profit, -35.5);
  // The colour depends on the sign alone: a loss, exactly zero and a gain each have their own, and
  // 0.01 is already a gain.
  EXPECT_EQ(strategyProfitColour(profit), 0x35AC35u);
  EXPECT_EQ(strategyProfitColour(0), 0xFFFFFFu);
  EXPECT_EQ(strategyProfitColour(0.01), 0x3232FFu);

  // The id stays the same but its entry is gone, as when a strategy is removed between two frames.
  // Both lookups must report false, leave the output as it was and not run the drawing callback.
  purgeClientStrategiesOfAccount(kAccount);
  StrategyLegendText untouched;
  EXPECT_FALSE(formatStrategyProfit(9301, &untouched));
  EXPECT_STREQ(untouched.label, "");
  int drawn = 0;
  EXPECT_FALSE(drawStrategyOverlayById(9301, {}, [&](const FutureStrategy&, const ClientStrategyAnnex&,
                                                     const StrategyDrawArgs&) { ++drawn; }));
  EXPECT_EQ(drawn, 0);
}

TEST_F(ChartStrategyTest, ChartStrategyCollectsTheChartsLiveStrategies) {
  store(9311, 3, "open", "rb2410", 0, 0);
  store(9312, 4, "stopped", "rb2410", 3, 0);
  store(9313, 5, "closed", "rb2410", 4, 0);
  store(9314, 6, "other", "ag2412", 0, 0);
  store(9315, 1, "second", "rb2410", 1, 0);
  // Of the five, 9312 and 9313 drop out by status (3 and 4) and 9314 by contract. Status 1 still
  // counts as live. Number 3 comes before number 1, so the result is not sorted by strategy
  // number.
  const auto kept = collectChartStrategies(model);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].id, 9311);
  EXPECT_EQ(kept[0].number, 3);
  EXPECT_EQ(kept[1].id, 9315);
}

TEST_F(ChartStrategyTest, ChartStrategyNestedAccessIsCaughtAndTheFrameFinishes) {
  store(9321, 7, "B", "rb2410", 0, 12);
  // Direct: the nested lookup throws instead of waiting on the map the thread holds.
  try {
    // The callback runs while the outer lookup still holds the map, so the inner lookup is the
    // nested one.
    drawStrategyOverlayById(9321, {}, [](const FutureStrategy&, const ClientStrategyAnnex&, const StrategyDrawArgs&) {
      StrategyLegendText inner;
      formatStrategyProfit(9321, &inner);
    });
    ADD_FAILURE() << "no reentrancy error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "CLIENT_FUTURE_STRATEGY_MAP reentrancy detected");
  }
  StrategyLegendText after;
  EXPECT_TRUE(formatStrategyProfit(9321, &after)) << "the map and the thread's flag were released";

  // Through the chart: the strategy element's drawing nests; the element is skipped, the rest drawn.
  TestPane pane(&global, 480, 300, 1.0f);
  auto view = open(pane, &model);
  pane.frame();  // the labels' glyphs into the window's atlas, so the frames below draw them alike
  int overlays = 0;
  model.strategyOverlay = [&](const FutureStrategy& s, const ClientStrategyAnnex&, const StrategyDrawArgs& a) {
    // Counted before the lookup that throws, so a count of one proves the element was reached and
    // not left out for another reason.
    ++overlays;
    EXPECT_EQ(s.id, 9321);
    EXPECT_EQ(a.chartModel, &model);
    StrategyLegendText inner;
    formatStrategyProfit(s.id, &inner);
  };
  // Without this the layers could be reused from the frame before and the new overlay would not be
  // called.
  pane.layerCompositor().markAllDirty();
  platform::os::DebugCapture capture;
  const gfx::Image shown = pane.frame();
  EXPECT_EQ(overlays, 1);
  // The two counters tell where the exception stopped: one failure at the element and none at the
  // layer.
  EXPECT_EQ(view->plot->subplots.front()->elementFailures(), 1);
  EXPECT_TRUE(capture.contains("reentrancy detected"));
  EXPECT_EQ(view->layerFailures(), 0) << "caught at the element, the layer finished";
  // The overlay threw before drawing anything, so a frame without it must match the failed frame
  // pixel for pixel. A difference would mean that the exception cost other elements their drawing.
  model.strategyOverlay = nullptr;
  pane.layerCompositor().markAllDirty();
  EXPECT_EQ(comparePixels(pane.frame(), shown, 0).differing, 0) << "everything else was drawn";
  EXPECT_TRUE(formatStrategyProfit(9321, &after));
}

}  // namespace

namespace {

TEST_F(ChartStrategyTest, ChartStrategyAutoTradePanelRowsAnchorAndDrag) {
  store(9331, 12, "A", "rb2410", 0, -35.5);
  store(9332, 3, "B", "rb2410", 0, 8);
  model.hasAutoTrade = true;
  model.autoTradeId = 77;
  model.autoTradeType = 1;
  model.autoTradeFormula = "MACD_X";
  model.autoTradeContract = "rb2410";
  model.autoTradePeriod = 6;
  model.autoTradeProfit = 120.5;
  model.autoTradeEnabled = true;
  TestPane pane(&global, 640, 360, 1.0f);
  auto view = open(pane, &model);
  expectMatchesReference(pane.frame(), "chart_strategy_autotrade_panel", 24, 60);
  const ZRXYPlot& p = *view->plot->subplots.front();
  // Number 3 (9332) precedes number 12 (9331) although it was stored second. The ids and the row
  // rectangles are filled in by the frame just drawn.
  ASSERT_EQ(model.panelStrategyIds, (std::vector<int64_t>{9332, 9331})) << "by strategy number";
  ASSERT_EQ(model.strategyRowRects.size(), 2u);
  EXPECT_LT(model.strategyRowRects[0].top, model.strategyRowRects[1].top);
  // The midpoint is cut to a whole pixel, so 177.5 becomes 177.
  const float middle = static_cast<float>(static_cast<int32_t>((p.innerRect.top + p.innerRect.bottom) / 2));
  EXPECT_FLOAT_EQ(model.panelOrigin.y, middle) << "first placed at the middle";
  const double anchor = model.panelAnchorPrice;
  EXPECT_NE(anchor, 0);
  EXPECT_GT(model.panelCloseButtonRect.right, model.panelButtonRects[0].right);
  EXPECT_FLOAT_EQ(model.panelButtonRects[1].left, model.runButtonRect.right + 4) << "the log button first in the row";

  // An anchor off the area: drawn at the middle, the anchor kept.
  model.panelAnchorPrice = 99999;
  pane.layerCompositor().markAllDirty();
  pane.frame();
  EXPECT_FLOAT_EQ(model.panelOrigin.y, middle);
  EXPECT_DOUBLE_EQ(model.panelAnchorPrice, 99999);
  // While dragging the panel follows the drag.
  model.panelDragging = true;
  // The anchor is still 99999 here, so a top edge at 80 shows that the drag position wins over
  // both the anchor and the fallback to the middle.
  model.panelDragY = 80;
  pane.layerCompositor().markAllDirty();
  pane.frame();
  EXPECT_FLOAT_EQ(model.panelOrigin.y, 80);
  EXPECT_FLOAT_EQ(model.panelRect.top, 80);
}

}  // namespace
