// The overlay's hit test over the layout of the last paint: parts in their order, the tag over
// everything but the close button, trigger lines and their ends, and the guarded entry points.

#include <stdexcept>

#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/strategy/strategy_overlay_hit.h"
#include "strategy_overlay_fixture.h"

namespace strategy_overlay_test {
namespace {

using chart::model::HitQuery;
using chart::model::hitTestStrategyOverlay;
using chart::model::scaledPixels;

constexpr int64_t kHitId = 7001;

class StrategyOverlayHit : public StrategyOverlayTest {
 protected:
  void SetUp() override {
    StrategyOverlayTest::SetUp();
    FutureStrategy& s = strategy(kHitId);
    s.actual_trail_stop_price = 150;  // the tag's row: y 150
    s.ruleSet.isA0 = true;            // its stop on: the tag is there
    restore();
    editOverlay(kHitId, [](StrategyOverlayState& st) {
      st.cardX = 100;
      st.cardY = 100;
      st.cardWidth = 200;
      st.cardHeight = 80;
      st.statusBadge = {108, 104, 120, 116};
      st.closeButton = {280, 105, 292, 117};
      st.lockButton = {110, 125, 122, 137};
      st.stopText = {200, 140, 260, 152};
      st.tagWidth = 90;
      st.tagHeight = 30;
      st.tagX = 20;  // the tag spans x 20 + 10 .. 20 + 10 + 90 (scale 1), y 135 .. 165
    });
  }
  int32_t hit(float x, float y) {
    int32_t result = 5;
    HitQuery q{&result, &model, x, y};
    EXPECT_TRUE(hitTestStrategyOverlay(kHitId, q));
    const int32_t code = overlayOf(kHitId).hitCode;
    EXPECT_EQ(result, code == -1 ? -1 : 0);
    return code;
  }
};

TEST_F(StrategyOverlayHit, PartsAreTakenInTheirOrderAndTheTagWinsOverAllButTheCloseButton) {
  ASSERT_EQ(scaledPixels(10), 10) << "the layout above assumes scale 1";
  line(1, kHitId, {0, 250}, {400, 250});
  line(2, kHitId, {0, 160}, {400, 160});
  const struct {
    float x, y;
    int32_t code;
  } cases[] = {
      {286, 111, 2},   // close button
      {293.5f, 111, 2},  // grown by 2
      {297, 111, 1},   // past it: the card, grown by 2 too
      {301, 170, 1},
      {303, 170, -1},
      {114, 110, 7},   // status badge
      {116, 130, 5},   // lock button above the tag
      {116, 136, 4},   // lock button under the tag
      {230, 146, 10},  // stop text
      {150, 120, 1},   // card body
      {350, 255, 3},   // trigger line 1, 5 pixels off
      {350, 259, -1},  // 9 pixels off
      {60, 160, 4},    // the tag over trigger line 2
      {350, 20, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(hit(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST_F(StrategyOverlayHit, TheTagNeverTakesTheCloseButton) {
  editOverlay(kHitId, [](StrategyOverlayState& st) { st.tagX = 230; });  // the tag's centre at x 285
  FutureStrategy s = live(kHitId);
  s.actual_trail_stop_price = 189;  // y 111, the close button's row
  storeClientStrategy(kHitId, std::make_shared<FutureStrategy>(s));
  EXPECT_EQ(hit(286, 111), 2);
  EXPECT_EQ(hit(250, 111), 4);
}

// With its stop off (the card says "不止损") the strategy shows no tag, and none is taken.
TEST_F(StrategyOverlayHit, NoTagIsTakenWhileTheStopIsOff) {
  ASSERT_EQ(hit(60, 150), 4);
  FutureStrategy s = live(kHitId);
  s.ruleSet.isA0 = false;
  storeClientStrategy(kHitId, std::make_shared<FutureStrategy>(s));
  EXPECT_EQ(hit(60, 150), -1);
}

TEST_F(StrategyOverlayHit, ATriggerLineHitNamesItsIndexAndAnEndWithinEightPixels) {
  line(11, kHitId, {0, 0}, {0, 0});       // not drawn yet: skipped, keeps its index
  line(12, kHitId, {50, 250}, {350, 250});
  hit(200, 252);
  StrategyOverlayState st = overlayOf(kHitId);
  EXPECT_EQ(st.hitTriggerLine, 1);
  EXPECT_EQ(st.triggerLineHit, 1);
  // The end test runs on the points of the hit line; the segment test needs the foot inside it.
  hit(343, 255);
  st = overlayOf(kHitId);
  EXPECT_EQ(st.hitCode, 3);
  EXPECT_EQ(st.triggerLineHit, 2);
  EXPECT_EQ(st.triggerLineEnd, 1);
}

TEST_F(StrategyOverlayHit, ClosedAndLongFinishedLinesAreNotHit) {
  line(21, kHitId, {0, 250}, {400, 250})->status = kTriggerStatusClosed;
  auto filled = line(22, kHitId, {0, 270}, {400, 270});
  filled->status = kTriggerStatusFilled;
  filled->trigged_time = 1000;  // long ago
  EXPECT_EQ(hit(200, 250), -1);
  EXPECT_EQ(hit(200, 270), -1);
  filled->trigged_time = static_cast<int32_t>(std::time(nullptr));
  EXPECT_EQ(hit(200, 270), 3);
}

TEST_F(StrategyOverlayHit, NoCardOrNoPlotHitsNothing) {
  editOverlay(kHitId, [](StrategyOverlayState& st) { st.cardX = st.cardY = std::nanf(""); });
  EXPECT_EQ(hit(150, 120), -1);
  editOverlay(kHitId, [](StrategyOverlayState& st) { st.cardX = st.cardY = 100; });
  model.chartView = nullptr;
  EXPECT_EQ(hit(150, 120), -1);
}

TEST_F(StrategyOverlayHit, TheGuardedFormsAnswerFalseForAnUnknownIdAndRefuseReentry) {
  int32_t result = 5;
  HitQuery q{&result, &model, 150, 120};
  EXPECT_FALSE(hitTestStrategyOverlay(kHitId + 1, q));
  EXPECT_EQ(result, 5);
  EXPECT_FALSE(chart::model::measureStrategyOverlay(kHitId + 1, nullptr));
  bool threw = false;
  withClientStrategy(kHitId, [&](FutureStrategy&, ClientStrategyAnnex&) {
    try {
      hitTestStrategyOverlay(kHitId, q);
    } catch (const std::logic_error& e) {
      threw = std::string(e.what()) == "CLIENT_FUTURE_STRATEGY_MAP reentrancy detected";
    }
  });
  EXPECT_TRUE(threw);
  EXPECT_TRUE(hitTestStrategyOverlay(kHitId, q)) << "the flag is cleared after the refusal";
}

}  // namespace
}  // namespace strategy_overlay_test
