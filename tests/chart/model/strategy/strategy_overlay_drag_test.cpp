// Drags of the overlay's parts: the trailing stop (the left button only widens it, the middle one
// also narrows it), the card moving the strategy's anchor, trigger lines moved by whole bars, the
// trade lock, and the undo of a refused stop change.

#include "chart/model/strategy/strategy_overlay_drag.h"
#include "contract/zr_contract.h"
#include "strategy_overlay_fixture.h"

namespace strategy_overlay_test {
namespace {

using chart::model::dragStrategyOverlay;
using chart::model::releaseStrategyOverlay;
using chart::model::restoreTrailStopOnFailure;
using chart::model::StrategyOverlayDragStep;

constexpr int64_t kDragId = 7101;

class StrategyOverlayDrag : public StrategyOverlayTest {
 protected:
  // One drag step of the part, as the map's guarded access runs it.
  void step(int32_t part, double price, int32_t buttons = 0x1, int32_t bars = 0, PointF pixels = {1, 1},
            PointF start = {}) {
    ASSERT_TRUE(withClientStrategy(kDragId, [&](FutureStrategy& s, ClientStrategyAnnex& a) {
      a.overlay.hitCode = part;
      StrategyOverlayDragStep d;
      d.buttons = buttons;
      d.start = start;
      d.pixelDelta = pixels;
      d.barDelta = bars;
      d.priceDelta = price;
      dragStrategyOverlay(s, a, *plot, d);
    }));
  }
  // The trailing stop of a strategy at (ticks, initial stop, stop) after one drag step from the start.
  struct Stop {
    int32_t ticks;
    double init, trail;
  };
  Stop dragStop(int32_t direction, double price, int32_t buttons) {
    FutureStrategy& s = strategy(kDragId);
    s.direction = direction;
    s.hhv_price = 200;
    s.llv_price = 100;
    s.trail_stop_tick = 20;
    s.actual_init_stop_price = direction == 1 ? 170 : 130;
    s.actual_trail_stop_price = direction == 1 ? 180 : 120;
    restore();
    step(kOverlayTrailTag, price, buttons);
    const FutureStrategy after = live(kDragId);
    return {after.trail_stop_tick, after.actual_init_stop_price, after.actual_trail_stop_price};
  }
};

TEST_F(StrategyOverlayDrag, TheLeftButtonOnlyWidensTheTrailingStopAndTheMiddleButtonAlsoNarrowsIt) {
  const struct {
    int32_t direction;
    double price;
    int32_t buttons;
    Stop expected;
  } cases[] = {
      {1, 5, 0x1, {20, 170, 185}},     // long, towards the market: 15 ticks kept at 20, initial stop kept
      {1, 5, 0x10, {15, 185, 185}},    // the middle button narrows
      {1, -15, 0x1, {35, 165, 165}},   // away from the market: wider, initial stop follows
      {-1, -5, 0x1, {20, 130, 115}},   // short, towards the market
      {-1, -5, 0x11, {15, 115, 115}},
      {-1, 15, 0x1, {35, 135, 135}},
  };
  for (const auto& c : cases) {
    const Stop got = dragStop(c.direction, c.price, c.buttons);
    EXPECT_EQ(got.ticks, c.expected.ticks) << c.direction << " " << c.price << " " << c.buttons;
    EXPECT_DOUBLE_EQ(got.init, c.expected.init) << c.direction << " " << c.price;
    EXPECT_DOUBLE_EQ(got.trail, c.expected.trail) << c.direction << " " << c.price;
  }
}

TEST_F(StrategyOverlayDrag, AFirstLegWithoutATickCountsTheStopInTheChartContractsTicks) {
  tillerbay::ZRContract shown("rb2410", 2);
  shown.minTick = 2;
  model.setShownContract(&shown);
  FutureStrategy& s = strategy(kDragId);
  s.legs[0].mintick = 0;
  s.hhv_price = 200;
  s.trail_stop_tick = 20;
  s.actual_init_stop_price = 170;
  s.actual_trail_stop_price = 180;
  restore();
  // From 180, 5 higher: 185 lies 15 points, 7.5 ticks of 2, under the high of 200.
  step(kOverlayTrailTag, 5, 0x10);
  EXPECT_EQ(live(kDragId).trail_stop_tick, 8);
  EXPECT_DOUBLE_EQ(live(kDragId).actual_trail_stop_price, 185);
  model.setShownContract(nullptr);
}

TEST_F(StrategyOverlayDrag, AStopDragKeepsTheValuesOfItsStartAndARefusalRestoresThem) {
  dragStop(1, -15, 0x1);
  step(kOverlayTrailTag, -5);  // a second step: the saved values stay those of the start
  ClientStrategyAnnex annex;
  ASSERT_TRUE(clientStrategyAnnex(kDragId, &annex));
  EXPECT_TRUE(annex.overlay.dragging);
  EXPECT_EQ(annex.trailStopEditing, 1);
  EXPECT_EQ(annex.overlay.savedTrailStopTick, 20);
  EXPECT_DOUBLE_EQ(annex.overlay.savedTrailStopPrice, 180);
  // While the drag runs a refusal of an earlier change leaves the stop alone.
  restoreTrailStopOnFailure(kDragId, 20, 170, 180, -1, "refused");
  EXPECT_DOUBLE_EQ(live(kDragId).actual_trail_stop_price, 160);
  withClientStrategy(kDragId, [](FutureStrategy& s, ClientStrategyAnnex& a) {
    a.overlay.hitCode = 1;  // release without sending anything worth testing here
    releaseStrategyOverlay(s, a, nullptr);
  });
  ASSERT_TRUE(clientStrategyAnnex(kDragId, &annex));
  EXPECT_FALSE(annex.overlay.dragging);
  EXPECT_EQ(annex.trailStopEditing, 0);
  restoreTrailStopOnFailure(kDragId, 20, 170, 180, 0, "");  // success: kept
  EXPECT_DOUBLE_EQ(live(kDragId).actual_trail_stop_price, 160);
  restoreTrailStopOnFailure(kDragId, 20, 170, 180, -1, "refused");
  const FutureStrategy s = live(kDragId);
  EXPECT_EQ(s.trail_stop_tick, 20);
  EXPECT_DOUBLE_EQ(s.actual_init_stop_price, 170);
  EXPECT_DOUBLE_EQ(s.actual_trail_stop_price, 180);
}

TEST_F(StrategyOverlayDrag, ALockedOrNotRunningStrategyOrOneWithoutLegsKeepsItsStop) {
  for (int variant = 0; variant < 3; ++variant) {
    FutureStrategy& s = strategy(kDragId);
    s.actual_trail_stop_price = 180;
    s.is_trade_locked = variant == 0 ? 1 : 0;
    s.status = variant == 1 ? 0 : 1;
    s.leg_count = variant == 2 ? 0 : 1;
    restore();
    step(kOverlayTrailTag, -15);
    EXPECT_DOUBLE_EQ(live(kDragId).actual_trail_stop_price, 180) << variant;
    EXPECT_FALSE(overlayOf(kDragId).dragging) << variant;
  }
}

TEST_F(StrategyOverlayDrag, TheCardFollowsThePointerAndMovesTheAnchorToTheBarAndPriceUnderIt) {
  strategy(kDragId);
  step(kOverlayCard, 0, 0x1, 0, {50, -40}, {100, 150});
  const StrategyOverlayState st = overlayOf(kDragId);
  EXPECT_FLOAT_EQ(st.cardX, 150);
  EXPECT_FLOAT_EQ(st.cardY, 110);
  const FutureStrategy s = live(kDragId);
  EXPECT_EQ(s.x, plot->dateAxis->pixelToTime(150, kArea));
  EXPECT_NEAR(s.y, 190, 1e-6);
  // Nothing moves while the pointer has not.
  step(kOverlayCard, 0, 0x1, 0, {0, 0}, {0, 0});
  EXPECT_FLOAT_EQ(overlayOf(kDragId).cardX, 150);
}

TEST_F(StrategyOverlayDrag, TriggerLinesMoveByWholeBarsAndAHorizontalLineKeepsItsTimes) {
  strategy(kDragId);
  auto sloped = line(31, kDragId, {0, 0}, {1, 1});
  sloped->x1 = barTime(3);
  sloped->y1 = 100;
  sloped->x2 = barTime(38);
  sloped->y2 = 120;
  auto flat = line(32, kDragId, {0, 0}, {1, 1});
  flat->horizon_type = 1;
  flat->x1 = flat->x2 = barTime(5);
  flat->y1 = flat->y2 = 140;
  const auto moveLine = [&](int32_t index, int32_t hitKind, int32_t end, int32_t bars, double price) {
    editOverlay(kDragId, [&](StrategyOverlayState& st) {
      st.hitTriggerLine = index;
      st.triggerLineHit = hitKind;
      st.triggerLineEnd = end;
    });
    step(kOverlayTriggerLine, price, 0x1, bars);
  };
  moveLine(0, 1, 0, 2, 5);  // both ends would move; the second end leaves the bars and stays
  EXPECT_EQ(sloped->x1, barTime(5));
  EXPECT_DOUBLE_EQ(sloped->y1, 105);
  EXPECT_EQ(sloped->x2, barTime(38));
  EXPECT_DOUBLE_EQ(sloped->y2, 120);
  sloped->x1 = barTime(5) + 20;  // between bars: taken from the nearer bar
  moveLine(0, 2, 0, -1, 1);
  EXPECT_EQ(sloped->x1, barTime(4));
  moveLine(1, 1, 0, 3, -10);  // the body of a horizontal line with equal times
  EXPECT_EQ(flat->x1, barTime(5));
  EXPECT_EQ(flat->x2, barTime(5) + 86400);
  EXPECT_DOUBLE_EQ(flat->y1, 130);
  EXPECT_DOUBLE_EQ(flat->y2, 130);
  moveLine(1, 2, 0, 1, 4);  // an end of a horizontal line sets both prices
  EXPECT_DOUBLE_EQ(flat->y1, 134);
  EXPECT_DOUBLE_EQ(flat->y2, 134);
  flat->status = kTriggerStatusTriggered;
  moveLine(1, 1, 0, 1, 4);
  EXPECT_DOUBLE_EQ(flat->y1, 134) << "only an active line moves";
  stored.is_trade_locked = 1;
  restore();
  moveLine(0, 1, 0, 1, 7);
  EXPECT_DOUBLE_EQ(sloped->y1, 106) << "a trade-locked strategy keeps its lines";
}

}  // namespace
}  // namespace strategy_overlay_test
