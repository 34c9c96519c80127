// The chart pane's strategy-map operations: one guarded pass each, a nested pass caught, an unknown
// strategy left alone, and the anchor update sent with the map released.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "contract/zr_contract.h"
#include "panes/chart/chart_strategy_access.h"
#include "transport/proxy/client_strategy_map.h"

namespace {

using namespace panes::chart;

constexpr int64_t kStrategy = 7101;

// The strategy map is reached through free functions, so it is shared by the tests; each one
// starts with a fresh FutureStrategy stored under kStrategy.
class ChartPaneStrategyAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = std::make_shared<FutureStrategy>();
    s->id = kStrategy;
    storeClientStrategy(kStrategy, s);
  }
  void TearDown() override { purgeClientStrategiesOfAccount(""); }
};

TEST_F(ChartPaneStrategyAccessTest, NestedAccessThrowsWithoutWaitingAndTheMapStaysUsable) {
  std::string caught;
  // The inner read runs inside the callback, while the outer pass still holds the map. Its
  // logic_error is caught within the callback, so it does not unwind the outer pass, which still
  // reports that it found the strategy.
  const bool found = applyStrategyOverlayPress(kStrategy, [&](FutureStrategy&, ClientStrategyAnnex&) {
    StrategyAnchor inner;
    try {
      getStrategyAnchor(kStrategy, inner);
    } catch (const std::logic_error& e) {
      caught = e.what();
    }
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(caught, "CLIENT_FUTURE_STRATEGY_MAP reentrancy detected");
  StrategyAnchor after;
  EXPECT_TRUE(getStrategyAnchor(kStrategy, after));  // the outer pass released the map and its flag
}

TEST_F(ChartPaneStrategyAccessTest, UnknownStrategyAnswersFalseEverywhere) {
  constexpr int64_t unknown = 424242;
  StrategyAnchor anchor;
  // The outputs start with recognisable values (5, 1, 9), so an output that a failed call reset to
  // zero would show up below.
  platform::gfx::PointF offset{5, 5};
  FutureStrategy copy;
  copy.id = 1;
  int32_t status = 9, display = 9;
  bool taken = false;
  std::string text = "kept";
  bool sent = false;
  const tillerbay::ZRContract contract("rb2410", tillerbay::kContractFuture);
  EXPECT_FALSE(getStrategyAnchor(unknown, anchor));
  EXPECT_FALSE(clearStrategyAnchorMoved(unknown));
  EXPECT_FALSE(isStrategyOverlayDraggable(unknown));
  EXPECT_FALSE(beginStrategyOverlayDrag(unknown, 1, 1, offset));
  EXPECT_FALSE(dragStrategyTrailStop(unknown, taken, {}));
  EXPECT_FALSE(copyClientStrategy(unknown, copy, status, display));
  // For an unknown id the sender must not run at all; the flag it sets is checked after the calls.
  EXPECT_FALSE(sendStrategyAnchorUpdate(unknown, contract, [&](const auto&, const auto&) {
    sent = true;
    return std::string();
  }));
  EXPECT_FALSE(strategyButtonToolTipUnderLock(unknown, {}, [](const auto&, const auto&, auto) { return std::string("x"); }, text));
  EXPECT_FALSE(sent);
  EXPECT_FALSE(taken);
  EXPECT_EQ(offset.x, 5);
  EXPECT_EQ(copy.id, 1);
  EXPECT_EQ(status, 9);
}

TEST_F(ChartPaneStrategyAccessTest, DragStateFollowsTheOverlayStatus) {
  struct Case {
    int32_t status;
    bool draggable;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{-1, false}, Case{3, false}}) {
    // The change is made in its own pass, which has ended before the question is asked below;
    // asking from inside the callback would be a nested pass.
    withClientStrategy(kStrategy, [&](FutureStrategy&, ClientStrategyAnnex& a) {
      a.overlayStatus = c.status;
      a.chartAnchorX = 100;
      a.chartAnchorY = 40;
    });
    EXPECT_EQ(isStrategyOverlayDraggable(kStrategy), c.draggable) << c.status;
  }
  platform::gfx::PointF offset{};
  // The last case left the overlay at status 3, which is not draggable, yet the drag begins: this
  // call does not check the status. The offset is anchor minus pointer, 100 - 90 = 10 and 40 - 50
  // = -10.
  ASSERT_TRUE(beginStrategyOverlayDrag(kStrategy, 90, 50, offset));
  EXPECT_EQ(offset, (platform::gfx::PointF{10, -10}));
}

TEST_F(ChartPaneStrategyAccessTest, AnchorUpdateCarriesTheAnchorAndIsSentWithTheMapReleased) {
  withClientStrategy(kStrategy, [](FutureStrategy& s, ClientStrategyAnnex& a) {
    s.x = 1719795660;
    s.y = 3512.0;
    a.chartAnchorX = 120;
    a.chartAnchorY = 64;
    a.chartAnchorMoved = 1;
  });
  const tillerbay::ZRContract contract("rb2410", tillerbay::kContractFuture);
  int32_t sentTime = 0;
  double sentPrice = 0;
  StrategyAnchor seenWhileSending;
  std::string failure = "unset";
  // True means the strategy was found, not that the update was accepted: the sender's non-empty
  // answer is a refusal, and it comes back through the last argument.
  ASSERT_TRUE(sendStrategyAnchorUpdate(
      kStrategy, contract,
      [&](const tillerbay::ZRContract& c, const FutureStrategy& s) {
        EXPECT_STREQ(c.contract, "rb2410");
        sentTime = s.x;
        sentPrice = s.y;
        getStrategyAnchor(kStrategy, seenWhileSending);  // would throw inside the guard
        return std::string("拒绝");
      },
      &failure));
  EXPECT_EQ(sentTime, 1719795660);
  EXPECT_EQ(sentPrice, 3512.0);
  EXPECT_TRUE(seenWhileSending.placed);
  EXPECT_EQ(failure, "拒绝");
  ASSERT_TRUE(clearStrategyAnchorMoved(kStrategy));
  ClientStrategyAnnex annex;
  ASSERT_TRUE(clientStrategyAnnex(kStrategy, &annex));
  EXPECT_EQ(annex.chartAnchorMoved, 0);
  EXPECT_EQ(annex.chartAnchorX, 120);  // the anchor itself stays
}

}  // namespace
