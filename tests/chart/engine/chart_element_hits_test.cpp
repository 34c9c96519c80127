// The price plot's interactive elements at their edges: spread tiers within 8 pixels, trigger lines
// grabbed strictly within 8 pixels of an anchor and moved within 8 of their segment, the auto-trade
// panel's buttons in their order and its drag, and the strategy element handing over to the model.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/chart_element.h"
#include "chart/engine/plot/interactive_elements.h"
#include "chart/engine/plot/plot_chart_model.h"
#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_test_support.h"
#include "transport/proxy/trigger_line_pushes.h"

namespace {

using namespace chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;

// Strategies and trigger lines are registered under this account, so that TearDown can remove them
// by it.
constexpr const char* kAccount = "element-hits";
constexpr int64_t kStrategy = 8801;
// As SetUp gives the value axis the range 0 to 300, this height makes one pixel one unit of price,
// counted from the bottom: y 50 is price 250.
const RectF kArea{0, 0, 400, 300};

// Answers the elements with fixed rules and records what they ask of it. The records are mutable
// because the overridden methods are const.
class HitModel : public PlotChartModel {
 public:
  double magicPrice() const override { return std::nan(""); }
  bool hitTestStrategyOverlayAt(float x, float y) const override {
    ++hits;
    // Hits only below 100 in both directions, so a test chooses the model's answer by the point it
    // passes.
    return x < 100 && y < 100;
  }
  void dragStrategyOverlayStep(const ChartElementDrag& d, const ZRXYPlot&) const override { dragged.push_back(d.buttons); }
  mutable int hits = 0;
  mutable std::vector<int32_t> dragged;
};

// Sets a plot with its own elements over forty flat one-minute bars and puts a test model behind
// it. Tests look an element up by id, write the positions it reads into the model by hand and call
// hitTest or drag directly, without drawing.
class ChartElementsHits : public ::testing::Test {
 protected:
  void SetUp() override {
    bars = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, 40);
    for (int32_t k = 0; k < 40; ++k) bars->setBar(k, 1719795600 + 60 * k, 150, 152, 148, 150, 10);
    bars->updateRange(0, 39);
    auto value = std::make_unique<ZRValueAxis>();
    value->lower = 0;
    value->upper = 300;
    auto date = std::make_unique<ZRDateAxis>(bars.get(), 0, 39);
    plot = std::make_unique<ZRXYPlot>("price", bars.get(), std::move(value), std::move(date), nullptr);
    // The data area fills the whole plot, so test points need no offset.
    plot->dataRect = plot->plotRect = kArea;
    plot->isPricePlot = true;
    plot->showStrategyCostLines = true;
    plot->dateAxis->bindSeries(bars.get());
    // The plot gets the address of the fixture's member, so a change a test makes to model counts
    // from the next hit test on.
    plot->chartModel = &model;
  }
  // The registries live outside the fixture. Without the purge, a test's strategy and lines would
  // still be there for the next one, which uses the same ids.
  void TearDown() override {
    purgeClientStrategiesOfAccount(kAccount);
    purgeClientTriggerLinesOfAccount(kAccount);
  }
  IChartElement& element(const char* id) {
    for (const auto& e : plot->elementList())
      if (std::strcmp(e->id(), id) == 0) return *e;
    // A wrong id ends the test with that id as the message.
    throw std::runtime_error(id);
  }
  // The hit's (kind, item), or (0, -1) for none.
  std::pair<int32_t, int32_t> hit(const char* id, float x, float y) {
    ChartElementHit h;
    if (!element(id).hitTest(x, y, &h)) return {0, -1};
    return {h.kind, h.index};
  }
  void bindStrategy() {
    auto s = std::make_shared<FutureStrategy>();
    s->id = kStrategy;
    std::strcpy(s->account_id, kAccount);
    storeClientStrategy(kStrategy, s);
    model.strategyId = kStrategy;
  }
  // Registers a line and adds its drawn counterpart with the given anchors. The returned reference
  // points into model.triggerLines, and adding another line may move its elements, so a test keeps
  // only the reference from its last call.
  ChartTriggerLine& drawnLine(int64_t id, PointF first, PointF second, int32_t status = 0) {
    auto l = std::make_shared<TriggerOrder>();
    l->id = id;
    l->strategy_id = kStrategy;
    l->status = status;
    std::strcpy(l->account_id, kAccount);
    upsertClientTriggerLine(l);
    ChartTriggerLine d;
    d.line = std::make_shared<TriggerOrder>(*l);  // the chart draws a copy of the registered line
    d.first = first;
    d.second = second;
    model.triggerLines.push_back(d);
    return model.triggerLines.back();
  }

  // Declared before plot and so destroyed after it, because the plot and its date axis were given
  // its raw pointer.
  std::unique_ptr<tillerbay::ZROHLCDataSerial> bars;
  std::unique_ptr<ZRXYPlot> plot;
  HitModel model;
};

TEST_F(ChartElementsHits, ASpreadTierIsHitWithinEightPixelsOfItsRow) {
  model.autoTradeType = kSpreadTierAutoTrade;
  model.tiers.resize(3);
  model.tierHitY[0] = 0;  // off the area
  model.tierHitY[1] = 100;
  model.tierHitY[2] = 110;
  // Tiers 1 and 2 are ten pixels apart, so their reach overlaps. At y 108 tier 1 is eight pixels
  // away and tier 2 only two, yet tier 1 is reported: the first in order wins, not the nearest.
  // Eight pixels still count and 8.5 do not. Tier 0 is not hit even at its own y of 0.
  const struct {
    float x, y;
    std::pair<int32_t, int32_t> expected;
  } cases[] = {{200, 92, {5, 1}}, {200, 91.5f, {0, -1}}, {200, 108, {5, 1}}, {200, 109, {5, 2}},
               {200, 118, {5, 2}}, {200, 118.5f, {0, -1}}, {401, 100, {0, -1}}, {200, 0, {0, -1}}};
  for (const auto& c : cases) EXPECT_EQ(hit("spread-tier-line", c.x, c.y), c.expected) << c.x << "," << c.y;
  model.autoTradeType = 1;
  EXPECT_EQ(hit("spread-tier-line", 200, 100).first, 0) << "only a spread-tier auto-trade has tiers";
}

TEST_F(ChartElementsHits, ATriggerLineIsGrabbedStrictlyWithinEightPixelsOfAnAnchorAndMovedNearItsSegment) {
  EXPECT_EQ(hit("trigger-line", 100, 100).first, 0) << "no bound strategy";
  bindStrategy();
  drawnLine(1, {0, 0}, {0, 0});                   // not drawn: skipped
  drawnLine(2, {50, 250}, {350, 250}, 3);         // neither active nor suspended
  ChartTriggerLine& line = drawnLine(3, {100, 100}, {300, 200});
  // Anchors are tested in x and y separately: (107, 107) is 7 off in each, though 9.9 in a
  // straight line. The segment goes by perpendicular distance: at x 200 it lies at y 150, where
  // 8.9 pixels below make 7.96 across and 9.0 make 8.05. (92, 100) is under 4 pixels from the line
  // prolonged but 8 from its end, and misses.
  const struct {
    float x, y;
    int32_t hover, handle;
  } cases[] = {{107, 107, 2, 0}, {108, 100, 1, -1}, {300, 192.5f, 2, 1}, {200, 158.9f, 1, -1},
               {200, 159.0f, 0, -1}, {92, 100, 0, -1}};
  // (108, 100) is exactly 8 from the first anchor in x: not grabbed, but within 8 of the segment.
  for (const auto& c : cases) {
    const auto got = hit("trigger-line", c.x, c.y);
    // The item is the line's place in model.triggerLines, 2 for the third one added, and not its
    // id.
    EXPECT_EQ(got, c.hover != 0 ? std::make_pair(2, 2) : std::make_pair(0, -1)) << c.x << "," << c.y;
    // The cases share one line, so a miss after a hit also shows that the old hover state and
    // handle are cleared.
    EXPECT_EQ(line.hoverState, c.hover) << c.x << "," << c.y;
    EXPECT_EQ(line.grabbedHandle, c.handle) << c.x << "," << c.y;
  }
  EXPECT_FALSE(element("trigger-line").drag(ChartElementDrag{}));
}

// The hover walk reads the bound strategy's lines on the UI thread while the stream's pushes rewrite
// the registered lines on the proxy's thread: it reads copies taken under the registry's lock.
TEST_F(ChartElementsHits, SharedDataATriggerLineThePushesRewriteIsGrabbed) {
  QKClientProxy proxy(std::make_unique<proxy_test::FakeCommandTransport>(),
                      std::make_unique<proxy_test::FakeStreamTransport>());
  bindStrategy();
  ChartTriggerLine& line = drawnLine(3, {100, 100}, {300, 200});
  proxy_test::TriggerLinePushes pushes(proxy, {3});
  // One line is drawn here, so its item is 0 although its id is 3.
  pushes.whileReading([&] { EXPECT_EQ(hit("trigger-line", 107, 107), std::make_pair(2, 0)); });
  EXPECT_EQ(line.grabbedHandle, 0);
}

TEST_F(ChartElementsHits, TheAutoTradePanelReportsItsButtonsInOrderThenItsRowsAndTakesALeftDrag) {
  model.hasAutoTrade = true;
  model.panelRect = {10, 10, 200, 100};
  model.powerButtonRect = {20, 30, 30, 40};
  model.runButtonRect = {30, 30, 40, 40};  // shares its left edge with the power button: power first
  model.panelCloseButtonRect = {180, 12, 190, 22};
  model.panelButtonRects[0] = {50, 30, 60, 40};
  model.panelButtonRects[1] = {60, 30, 70, 40};
  model.panelButtonRects[2] = {70, 30, 80, 40};
  model.panelButtonRects[3] = {80, 30, 90, 40};
  model.strategyRowRects = {{40, 50, 200, 60}, {40, 60, 200, 70}};
  const struct {
    float x, y;
    int32_t code, item;
  } cases[] = {{25, 35, kPanelStatus, -1},     {30, 35, kPanelStatus, -1},     {35, 35, kPanelCanOpen, -1},
               {185, 15, kPanelClosePanel, -1}, {55, 35, kPanelOperations, -1}, {65, 35, kPanelLog, -1},
               {75, 35, kPanelHistory, -1}, {85, 35, kPanelSettings, -1}, {100, 65, kPanelStrategyRow, 1},
               {100, 90, kPanelBody, -1},   {300, 90, -1, -1}};
  for (const auto& c : cases) {
    // A miss is kind 0 but still overwrites the stored code and item with -1. The first drag below
    // depends on that, as it follows a miss.
    const auto got = hit("contract-autotrade", c.x, c.y);
    EXPECT_EQ(got.first, c.code == -1 ? 0 : 4) << c.x << "," << c.y;
    EXPECT_EQ(model.panelHitCode, c.code) << c.x << "," << c.y;
    EXPECT_EQ(model.panelHitItem, c.item) << c.x << "," << c.y;
  }
  ChartElementDrag d;
  d.buttons = 0x10;
  d.pressX = 100;
  d.pressY = 90;
  d.pixelOffsetY = -40;
  EXPECT_FALSE(element("contract-autotrade").drag(d)) << "no part hit at the last test";
  hit("contract-autotrade", 100, 90);
  EXPECT_FALSE(element("contract-autotrade").drag(d)) << "the middle button does not move the panel";
  d.buttons = 0x1;
  EXPECT_TRUE(element("contract-autotrade").drag(d));
  // The press at y 90 moved by -40 gives y 50, which is price 250. The time is the one under the
  // press at x 100, as no sideways offset is set.
  EXPECT_NEAR(model.panelAnchorPrice, 250, 1e-6);
  EXPECT_EQ(model.panelAnchorTime, plot->dateAxis->pixelToTime(100, kArea));
}

TEST_F(ChartElementsHits, TheStrategyElementAsksTheModelAndTakesLeftOrMiddleDrags) {
  EXPECT_EQ(hit("contract-strategy", 50, 50).first, 0);
  EXPECT_EQ(model.hits, 0) << "no bound strategy: the model is not asked";
  model.strategyId = kStrategy;
  EXPECT_EQ(hit("contract-strategy", 50, 50), std::make_pair(1, 0));
  EXPECT_EQ(hit("contract-strategy", 150, 50).first, 0);
  ChartElementDrag d;
  // 0x1 is the left button, 0x2 the right and 0x10 the middle. The last hit test missed, yet two
  // of the drags are taken, so this element does not depend on its last hit as the panel does.
  for (int32_t buttons : {0x1, 0x2, 0x10}) {
    d.buttons = buttons;
    EXPECT_EQ(element("contract-strategy").drag(d), buttons != 0x2) << buttons;
  }
  EXPECT_EQ(model.dragged, (std::vector<int32_t>{0x1, 0x10}));
  // The next point is one the model accepts, so the switch alone causes the miss.
  plot->showStrategyCostLines = false;
  EXPECT_EQ(hit("contract-strategy", 50, 50).first, 0) << "disabled without the strategy switch";
}

}  // namespace
