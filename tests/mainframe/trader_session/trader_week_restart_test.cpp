// A trader's week on the paper CTP, the exit and the start again in the same work folder: the ladder
// and the chart come back on the contract they showed, ticking, also when the strategy they traded
// closed with its last lot before the exit (the workstation closes a strategy that is flat again), so
// that the log-in brings it no more; an order left resting went with the old books and shows nowhere.

#include <gtest/gtest.h>

#include "session_driver.h"

namespace first_day_test {
namespace {

using panes::chart::dom::DomColumn;

class TraderWeekRestart : public SessionDriver {
 protected:
  // The ladder's strategy holds `lots` (signed), or is closed when `lots` is 0 (gone from the list).
  bool strategyHolds(int64_t id, int lots) {
    return uit::PumpUntil([&] {
      const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(id);
      if (lots == 0) return s == nullptr || s->status == kStrategyClosed;
      return s != nullptr && s->accumulate_quantity == lots;
    }, 30000);
  }
  // After the start again: the layout's ladder and chart on the contract, the ladder taking ticks.
  void expectLadderAndChartTicking() {
    ASSERT_TRUE(restart()) << failure();
    EXPECT_TRUE(uit::PumpUntil([&] { return chart_->contract() != nullptr && code_ == chart_->contract()->contract; }, 30000))
        << "the chart came back on " << (chart_->contract() != nullptr ? chart_->contract()->contract : "no contract");
    ASSERT_NE(dom_->contract(), nullptr);
    EXPECT_EQ(code_, dom_->contract()->contract);
    const uint64_t first = dom_->lastTickTime();
    EXPECT_TRUE(uit::PumpUntil([&] { return dom_->lastTickTime() != first; }, 30000)) << "the ladder takes the next tick";
  }
};

TEST_F(TraderWeekRestart, TheLadderAndTheChartComeBackTicking) {
  ASSERT_TRUE(openSession()) << failure();
  ASSERT_NO_FATAL_FAILURE(expectLadderAndChartTicking());
  EXPECT_TRUE(uit::PumpUntil([&] { return dom_->strategyId() == strategies_.back(); }, 30000))
      << "the ladder trades its strategy again, not " << dom_->strategyId();
}

TEST_F(TraderWeekRestart, TheLadderAndTheChartOfAStrategyClosedWithItsLastLotComeBackTicking) {
  ASSERT_TRUE(openSession()) << failure();
  const int64_t id = dom_->strategyId();
  // A lot bought through the market and sold again: the strategy is flat and closes.
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Bid, askIndex() + 3));
  ASSERT_TRUE(strategyHolds(id, 1)) << "the buy filled for the strategy";
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Ask, bidIndex() - 3));
  ASSERT_TRUE(strategyHolds(id, 0)) << "the strategy closed when flat";
  ASSERT_NO_FATAL_FAILURE(expectLadderAndChartTicking());
  EXPECT_EQ(dom_->strategyId(), 0) << "the closed strategy is not traded again";
}

// The simulated books begin again at the log-in after the start: an order left resting on the ladder
// went with the old books, and neither the ladder nor the strategy's lines show it afterwards.
TEST_F(TraderWeekRestart, AnOrderLeftRestingIsNotShownAfterTheRestart) {
  ASSERT_TRUE(openSession()) << failure();
  const int64_t id = dom_->strategyId();
  ASSERT_NO_FATAL_FAILURE(clickLadder(*dom_, DomColumn::Bid, bidIndex() - 3));
  ASSERT_TRUE(uit::PumpUntil([&] { return ladderRestingLots(*dom_).first == 1 && PaperBooks::workingOrders().size() == 1; }, 30000))
      << "the buy rests on the ladder and at the counter";
  ASSERT_NO_FATAL_FAILURE(expectLadderAndChartTicking());
  ASSERT_TRUE(uit::PumpUntil([&] { return dom_->strategyId() == id; }, 30000)) << "the ladder trades its strategy again";
  EXPECT_TRUE(PaperBooks::workingOrders().empty()) << "the counter's books began again";
  EXPECT_TRUE(uit::PumpUntil([&] { return restingLinesOf(id).empty() && ladderRestingLots(*dom_).first == 0; }, 15000))
      << "the ladder still marks " << ladderRestingLots(*dom_).first << " lots of the old books: "
      << listedOrders(restingLinesOf(id));
}

// A seconds period has no bars to download: its bars come from the ticks. The chart draws them once
// there are two, and the toolbar's buttons that need a drawn chart work; the same on the chart the
// layout brings back on that period after the restart.
TEST_F(TraderWeekRestart, AChartOnASecondsPeriodDrawsTheBarsItsTicksMakeAlsoAfterTheRestart) {
  ASSERT_TRUE(openSession()) << failure();
  ASSERT_EQ(pickPeriod(3), Outcome::Done) << failure();  // 15秒
  ASSERT_EQ(chart_->chartModel()->periodType, 4);
  const auto drawsBars = [&] {
    return uit::PumpUntil([&] { return chart_->chartView()->plot != nullptr && !chart_->chartView()->plot->subplots.empty(); }, 30000);
  };
  const auto bars = [&] { return chart_->chartModel()->displaySeries ? chart_->chartModel()->displaySeries->count() : 0; };
  EXPECT_TRUE(drawsBars()) << "the chart draws none of its " << bars() << " bars";
  ASSERT_TRUE(restart()) << failure();
  ASSERT_EQ(chart_->chartModel()->periodType, 4) << "the chart came back on another period";
  EXPECT_TRUE(drawsBars()) << "after the restart the chart draws none of its " << bars() << " bars";
  EXPECT_EQ(addIndicatorRow(0), Outcome::Done);
  EXPECT_TRUE(failure().empty()) << failure();
  EXPECT_TRUE(notes().empty()) << notes().front();
  EXPECT_EQ(chart_->chartModel()->primaryIndicatorNames.size() + chart_->chartModel()->secondaryIndicatorNames.size(), 1u)
      << "the indicator picked was not added";
}

}  // namespace
}  // namespace first_day_test
