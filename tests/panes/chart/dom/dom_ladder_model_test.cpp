// The ladder model alone: the column layouts, the centring rules and the row summaries of the lines.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "panes/chart/dom/dom_ladder_model.h"

namespace {

using panes::chart::dom::DomColumn;
using panes::chart::dom::DomColumnModel;
using panes::chart::dom::DomLadder;
using panes::chart::dom::DomScrollPlan;
using panes::chart::dom::planScroll;

std::shared_ptr<StrategyTriggerLine> line(int action, double price, int volume, int status = 0, int traded = 0) {
  auto l = std::make_shared<StrategyTriggerLine>();
  l->trigged_action = action;
  l->y1 = l->y2 = price;
  l->trigged_position = volume;
  l->tradedVolume = traded;
  l->status = status;
  return l;
}

TEST(DomLadderColumns, BothModesGiveTheirRolesAndBoundaries) {
  DomColumnModel five;
  five.setMode(1);
  five.layout(403);  // W = 400
  EXPECT_EQ(five.x, (std::vector<int>{0, 63, 163, 263, 343, 403}));
  EXPECT_EQ(five.index(DomColumn::Bid), 1);
  EXPECT_EQ(five.index(DomColumn::ActiveBuy), -1);
  EXPECT_EQ(five.titles[3], "价格");
  DomColumnModel seven;
  seven.setMode(2);
  seven.layout(403);
  EXPECT_EQ(seven.count(), 7);
  EXPECT_EQ(seven.index(DomColumn::ActiveSell), 1);
  EXPECT_EQ(seven.index(DomColumn::Bid), 2);
  EXPECT_EQ(seven.index(DomColumn::Position), 6);
  EXPECT_EQ(seven.x.back(), 403);
  // Hit tests are strict: a boundary belongs to no column.
  EXPECT_EQ(five.columnAt(63), -1);
  EXPECT_EQ(five.columnAt(64), 1);
  DomColumnModel none;
  none.setMode(3);
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(none.columnAt(10), -1);
}

TEST(DomLadderRows, PricesRoundToTheNearestTickAndEmptyLevelsToNone) {
  struct Case {
    double price, tick;
    int64_t ticks;
  } cases[] = {{3500.4, 1, 3500}, {3500.5, 1, 3501}, {50.24, 0.2, 251}, {1.7976931348623157e308, 1, 0},
               {3500, 0, 0}, {std::nan(""), 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(panes::chart::dom::priceToTick(c.price, c.tick), c.ticks) << c.price;
}

TEST(DomLadderCentring, TheDistanceChoosesScrollSpeedOrJump) {
  struct Case {
    double away;
    int visible;
    DomScrollPlan::Kind kind;
    int step;
  } cases[] = {
      {1, 40, DomScrollPlan::None, 0},   {3, 40, DomScrollPlan::Scroll, 1},  {9, 40, DomScrollPlan::Scroll, 2},
      {15, 40, DomScrollPlan::Scroll, 5}, {25, 60, DomScrollPlan::Scroll, 10}, {25, 40, DomScrollPlan::Jump, 0},
      {-3, 40, DomScrollPlan::Scroll, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.away << " ticks, " << c.visible << " rows");
    const DomScrollPlan plan = planScroll(1000, 1000 + c.away, c.visible);
    EXPECT_EQ(plan.kind, c.kind);
    if (c.kind == DomScrollPlan::Scroll) {
      EXPECT_EQ(plan.step, c.step);
      EXPECT_EQ(plan.direction, c.away > 0 ? 1 : -1);
    }
  }
}

TEST(DomLadderCentring, TheScrollMovesARowPerRowHeightAndStopsNextToTheTarget) {
  DomLadder ladder;
  ASSERT_TRUE(ladder.recalcRows(400, 1.0f, 20, true));  // 20 px rows: 21 visible, 23 in all
  EXPECT_EQ(ladder.visible, 21);
  ladder.centreOnTick(1000, true);
  EXPECT_EQ(ladder.topTick, 1000 + 1 + 11);
  EXPECT_EQ(ladder.rowTicks.front(), ladder.topTick);
  ladder.targetCentreTick = 1003;
  ladder.follow(1003, true);
  ASSERT_TRUE(ladder.animating);
  int ticks = 0;
  while (ladder.animating && ticks < 1000) {
    ladder.animate(true);
    ++ticks;
  }
  EXPECT_EQ(ladder.centreTick, 1002);  // within a tick of the target the scroll ends
  EXPECT_EQ(ticks, 40);                // 1 px per timer tick, 20 px per row
  // A far price jumps at once.
  ladder.follow(1100, true);
  EXPECT_FALSE(ladder.animating);
  EXPECT_EQ(ladder.centreTick, 1100);
  // The same row count after a resize keeps the arrays and their prices.
  const double top = ladder.rowTicks.front();
  EXPECT_FALSE(ladder.recalcRows(395, 1.0f, 20, true));
  EXPECT_EQ(ladder.rowTicks.front(), top);
}

TEST(DomLadderRows, RowsAndTotalsShowTheRemainingVolumeOfLiveLines) {
  DomLadder ladder;
  ladder.recalcRows(200, 1.0f, 20, true);
  ladder.centreOnTick(100, true);
  const double tick = 0.5;  // tick index 100 is price 50
  std::vector<std::shared_ptr<StrategyTriggerLine>> lines = {
      line(kTriggerActionRestBuy, 50.0, 2),
      line(kTriggerActionBuy, 50.0, 3, 0, 2),       // 1 left
      line(kTriggerActionRestSell, 51.0, 4, 6),     // armed: the row is marked
      line(kTriggerActionSell, 51.0, 7, 4),         // cancelled: nowhere
      line(kTriggerActionRestSell, 5000.0, 5),      // beyond the rows: totals only
  };
  lines[1]->remotePrice = 50.2;  // the current price wins over y2, rounded to the nearest tick
  lines[1]->y2 = 77;
  ladder.refreshOrders(lines, tick);
  const int row = ladder.rowOfTick(100);
  ASSERT_GE(row, 0);
  EXPECT_EQ(ladder.rowOrders[row].restingBuy, 2);
  EXPECT_EQ(ladder.rowOrders[row].triggerBuy, 1);
  EXPECT_EQ(ladder.rowOrders[row].suspended, 0);
  const int up = ladder.rowOfTick(102);
  EXPECT_EQ(ladder.rowOrders[up].restingSell, 4);
  EXPECT_EQ(ladder.rowOrders[up].triggerSell, 0);
  EXPECT_EQ(ladder.rowOrders[up].suspended, 1);
  EXPECT_EQ(ladder.totalBuyVolume, 3);
  EXPECT_EQ(ladder.totalSellVolume, 9);
}

}  // namespace
