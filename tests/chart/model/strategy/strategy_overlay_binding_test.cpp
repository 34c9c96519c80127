// The chart model's side of its bound strategy: binding sets the overlay's shown leg and display value
// and lays out the card; trigger lines are re-anchored only while a part of the overlay is in use; the
// plot's strategy element reaches the overlay through the model.

#include "chart/engine/plot/chart_element.h"
#include "chart/model/strategy/strategy_overlay_hit.h"
#include "strategy_overlay_fixture.h"

namespace strategy_overlay_test {
namespace {

constexpr int64_t kId = 7301;

class StrategyOverlayBinding : public StrategyOverlayTest {};

TEST_F(StrategyOverlayBinding, BindingShowsTheLegAndTheDisplayValueAndLaysOutTheCard) {
  FutureStrategy& s = strategy(kId);
  s.leg_count = 2;
  restore();
  model.strategyId = kId;
  model.autoTradeDisplayValue = 3;
  model.bindStrategyOverlay(1);
  StrategyOverlayState st = overlayOf(kId);
  EXPECT_EQ(st.selectedLeg, 1);
  EXPECT_EQ(st.displayValue, 3);
  EXPECT_EQ(st.lineCount, 4);
  EXPECT_GT(st.cardHeight, 0);
  EXPECT_EQ(model.legIndex, 1);
  model.bindStrategyOverlay(-5);
  EXPECT_EQ(overlayOf(kId).selectedLeg, -1);
  EXPECT_EQ(model.legIndex, -1);
}

TEST_F(StrategyOverlayBinding, TriggerLinesAreReanchoredOnlyWhileThePointerIsOnTheOverlay) {
  strategy(kId);
  model.strategyId = kId;
  auto vertical = line(41, kId, {0, 0}, {1, 1});
  vertical->x1 = vertical->x2 = barTime(3);
  vertical->y2 = 123;
  model.refreshTriggerLineAnchors();
  EXPECT_EQ(vertical->remoteX, 0) << "no part of the overlay is hit";
  editOverlay(kId, [](StrategyOverlayState& st) { st.hitCode = kOverlayTriggerLine; });
  model.refreshTriggerLineAnchors();
  EXPECT_EQ(vertical->remoteX, barTime(3));
  EXPECT_DOUBLE_EQ(vertical->remotePrice, 123);
  model.strategyId = kId + 1;  // a strategy the map does not hold
  vertical->remoteX = 0;
  model.refreshTriggerLineAnchors();
  EXPECT_EQ(vertical->remoteX, 0);
}

TEST_F(StrategyOverlayBinding, ThePlotsStrategyElementHitsAndDragsTheBoundStrategysCard) {
  strategy(kId);
  model.strategyId = kId;
  editOverlay(kId, [](StrategyOverlayState& st) {
    st.cardX = 100;
    st.cardY = 150;
    st.cardWidth = 100;
    st.cardHeight = 50;
  });
  plot->showStrategyCostLines = true;
  chart::engine::IChartElement* element = nullptr;
  for (const auto& e : plot->elementList())
    if (std::string(e->id()) == "contract-strategy") element = e.get();
  ASSERT_NE(element, nullptr);
  chart::engine::ChartElementHit hit;
  ASSERT_TRUE(element->hitTest(120, 160, &hit));
  EXPECT_EQ(hit.kind, 1);
  EXPECT_EQ(overlayOf(kId).hitCode, kOverlayCard);
  chart::engine::ChartElementDrag d;
  d.buttons = 0x1;
  d.pressX = 120;
  d.pressY = 160;
  d.pixelOffsetX = 30;
  d.pixelOffsetY = 20;
  EXPECT_TRUE(element->drag(d));
  d.pixelOffsetX = 40;  // offsets count from the press: the card moves from where it was then
  EXPECT_TRUE(element->drag(d));
  EXPECT_FLOAT_EQ(overlayOf(kId).cardX, 140);
  EXPECT_FLOAT_EQ(overlayOf(kId).cardY, 170);
  EXPECT_NEAR(live(kId).y, 130, 1e-6);
  EXPECT_FALSE(element->hitTest(350, 20, &hit));
}

}  // namespace
}  // namespace strategy_overlay_test
