// The chart model's operations: binding contracts and strategies, the shared intraday core of a
// contract, a renko chart's switch between bricks and source bars, the implied volatility line and
// the far anchor of trigger lines.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/model/dom/ctp_dom_core.h"
#include "chart_model_fixture.h"
#include "core/strategy_trigger_line.h"
#include "options/pricing/black_scholes.h"
#include "transport/proxy/client_trigger_lines.h"

namespace chart_model_test {
namespace {

using chart::model::kChartModelChanged;

// Models that need per-contract settings or formulas come from this fixture. The implied
// volatility and trigger line tests build theirs on a null pane instead and fill in the series by
// hand.
class ChartModelOperations : public ChartModelTest {
 protected:
  // Ties the model to the fixture's pane, so it reads what a test put into pane.state, and looks
  // formulas up in formulaLibrary().
  std::unique_ptr<ZRContractStatistics> boundModel() {
    auto model = std::make_unique<ZRContractStatistics>(&pane);
    model->setFormulaLoader(&libraryFormula);
    return model;
  }
};

TEST_F(ChartModelOperations, SwitchingKeepsTheSeriesOfTheSameContractAndFindsTheCoreOfAReturningOne) {
  auto a = future("op2401");
  auto b = future("op2402");
  writeBars(*a, 6, *minuteBars(std::vector<double>(20, 3000.0)));
  writeBars(*b, 6, *minuteBars(std::vector<double>(30, 4000.0)));
  // Settings are kept under the contract's display key. The number 7 is taken as saved, while the
  // text "many" is not a number, so the minimum volume of b comes out as 1 further down.
  pane.state["byContract"][a->displayKey()]["minVolume"] = 7;
  pane.state["byContract"][b->displayKey()]["minVolume"] = "many";
  auto model = boundModel();
  model->switchContract(a.get(), 0, -1);
  ASSERT_TRUE(model->baseSeries);
  EXPECT_EQ(model->baseSeries->count(), 20);
  EXPECT_EQ(model->domMinVolume, 7);
  ASSERT_TRUE(model->domCore);
  EXPECT_EQ(model->domQueue, model->domCore->tickRing()) << "the depth column draws the core's queue";
  // Held for comparison: coming back to a later must find this very core, not a new one built for
  // the same contract.
  const auto coreOfA = model->domCore;
  // The address is kept because equal bar counts would not tell a kept series from one loaded
  // again.
  const ZROHLCDataSerial* bars = model->baseSeries.get();

  model->switchContract(a.get(), 42, 1);  // the same contract, another strategy
  EXPECT_EQ(model->baseSeries.get(), bars);
  EXPECT_EQ(model->strategyId, 42);
  EXPECT_EQ(model->legIndex, 1);
  // Leg 1 is passed here with strategy 0, yet the model stores -1: without a strategy no leg is
  // selected.
  model->switchContract(a.get(), 0, 1);
  EXPECT_EQ(model->strategyId, 0);
  EXPECT_EQ(model->legIndex, -1);

  model->switchContract(b.get(), 0, -1);
  EXPECT_EQ(model->baseSeries->count(), 30);
  EXPECT_EQ(model->domMinVolume, 1);
  EXPECT_NE(model->domCore, coreOfA);
  model->switchContract(a.get(), 0, -1);
  EXPECT_EQ(model->domCore, coreOfA);  // the same core, with its ticks
  EXPECT_EQ(model->domQueue, coreOfA->tickRing());

  // A contract without bars shows nothing of the one before.
  auto empty = future("op2409");
  // No bars were written for op2409, so every series pointer left from a has to be cleared; a
  // stale one would draw another contract's prices.
  model->switchContract(empty.get(), 0, -1);
  EXPECT_FALSE(model->baseSeries);
  EXPECT_FALSE(model->displaySeries);
  EXPECT_EQ(model->bars, nullptr);
  EXPECT_FALSE(model->series1m);

  // Null is a valid argument that unbinds the model, and the depth core and its queue go with the
  // contract.
  model->switchContract(nullptr, 0, -1);
  EXPECT_EQ(model->contract, nullptr);
  EXPECT_FALSE(model->domCore);
  EXPECT_FALSE(model->domQueue);
}

TEST_F(ChartModelOperations, SwitchingToACombinationRemovesTheVolumeIndicator) {
  formulaLibrary()["VOL"] = {"V:VOL;", "", 0};
  formulaLibrary()["MA"] = {"M:MA(C,3);", "", 1};
  auto model = boundModel();
  model->addIndicator(makeFormula("VOL"));
  model->addIndicator(makeFormula("MA"));
  // A stored parameter lets the test see that the indicator's settings are removed along with its
  // name.
  model->indicatorParams["VOL"]["N"] = 3;
  add(1, "opL1", 2);
  auto combo = std::make_unique<ZRContract>("SP opL1&opL1", 2);
  combo->exchange_type = 1;
  combo->isMultiLeg = true;
  // The switch edits the indicator lists themselves: VOL goes with its parameters, while MA, which
  // needs only closes, stays.
  model->switchContract(combo.get(), 0, -1);
  EXPECT_TRUE(model->secondaryIndicatorNames.empty());
  EXPECT_EQ(model->indicatorParams.count("VOL"), 0u);
  EXPECT_EQ(model->primaryIndicatorNames, std::vector<std::string>{"MA"});
}

TEST_F(ChartModelOperations, TogglingRenkoSourceBarsTwiceReturnsToTheStartingWindow) {
  auto rb = future("op2403", 10, 1);
  std::vector<double> closes;
  // The closes climb 3 a bar from 3000 to 3297 without turning back, so bricks keep forming. More
  // than 30 are required below so that the window from 20 to 5 lies inside them.
  for (int i = 0; i < 100; ++i) closes.push_back(3000 + 3 * i);
  writeBars(*rb, 6, *minuteBars(closes));
  auto model = boundModel();
  // The render type is set before the contract because the switch builds the bricks, which are
  // checked right after it.
  model->chartRenderType = 2;
  model->switchContract(rb.get(), 0, -1);
  ASSERT_TRUE(model->renkoBuilder.bricks);
  ASSERT_GT(model->renkoBuilder.bricks->count(), 30);
  // Begin is the larger of the two numbers, so the window spans 20 - 5 = 15 bricks. The first
  // toggle has to turn that into a wider span of source bars.
  model->dataSerialBegin = 20;
  model->dataSerialEnd = 5;
  model->toggleRenkoOriginBars();
  EXPECT_TRUE(model->isShowRenkoOriginKLine);
  EXPECT_EQ(model->displaySeries->count(), 100);
  // The same stretch of time on the source bars: more bars than bricks.
  EXPECT_GT(model->dataSerialBegin - model->dataSerialEnd, 15);
  // One notice in total up to here, the binding of the contract included.
  EXPECT_EQ(pane.count(kChartModelChanged), 1);
  model->toggleRenkoOriginBars();
  EXPECT_FALSE(model->isShowRenkoOriginKLine);
  // The start must come back exactly. Several source bars can share one brick, so a window
  // converted there and back by time could end up a brick off.
  EXPECT_EQ(model->dataSerialBegin, 20);
  EXPECT_EQ(model->dataSerialEnd, 5);
  EXPECT_TRUE(pane.state["chart"]["isShowRenkoOriginKLine"].isBool());
}

// A call on a futures contract, expiring 45 days after the fixture's day.
std::unique_ptr<ZRContract> callOption(const char* code, double strike) {
  auto option = std::make_unique<ZRContract>(code, 3);
  option->exchange_type = 1;
  option->callOrPut = 1;
  option->expireDate = cst(15, 0, 45);
  // The strike and the call flag are set on the first leg, which the constructor must already have
  // created for front() to be valid.
  option->legList.front()->strike = strike;
  option->legList.front()->cp = 1;
  return option;
}

TEST_F(ChartModelOperations, ImpliedVolatilityCarriesTheLastValueOverMissingUnderlyingBars) {
  auto option = callOption("op2406C3500", 3500);
  ZRContractStatistics model(nullptr);
  // A null pane is enough here: the contract is set directly and the series are assigned by hand,
  // so nothing is read from files.
  model.setShownContract(option.get());
  model.baseSeries = minuteBars({88, 89, 90, 91, 92, 93});
  // The underlying lacks the first bar and the fourth.
  auto underlying = std::make_unique<ZROHLCDataSerial>("ul", 6, 4);
  // Positions of the option bars that get an underlying bar; 0 and 3 are left out. Bars are
  // therefore matched by time, not by index: underlying bar 2 belongs to option bar 4.
  const int32_t kept[] = {1, 2, 4, 5};
  for (int32_t k = 0; k < 4; ++k)
    underlying->setBar(k, model.baseSeries->times[kept[k]], 3500, 3500, 3500, 3500, 1);
  model.underlyingSeries = std::move(underlying);
  const tillerbay::ZRXYDataSeries* iv = model.buildImpliedVolSeries();
  ASSERT_NE(iv, nullptr);
  ASSERT_EQ(iv->count(), 6);
  EXPECT_STREQ(iv->name, "隐波");
  // Bar 0 has no earlier value to carry, so it is a gap.
  EXPECT_TRUE(std::isnan(iv->values[0]));
  // Strike and underlying are both 3500, so the quote is all time value. With the usual estimate
  // of 0.4 * price * volatility * sqrt(years), a quote of 89 over 45 days gives roughly 0.18, well
  // above the bound.
  for (int32_t i : {1, 2, 4, 5}) EXPECT_GT(iv->values[i], 0.05) << i;
  // Exact equality shows the value was copied: solving the quote of 91 instead of 90 would have
  // given a slightly higher volatility.
  EXPECT_EQ(iv->values[3], iv->values[2]);
  EXPECT_LT(iv->values[1], iv->values[5]);  // a dearer option, the same underlying: a higher volatility
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(iv->times[i], model.baseSeries->times[i]);
}

TEST_F(ChartModelOperations, ImpliedVolatilityLeavesAGapWhereTheSolveFailsAndGrowsWithTheBars) {
  auto option = callOption("op2406C3400", 3400);
  ZRContractStatistics model(nullptr);
  model.setShownContract(option.get());
  // The second quote is below the call's intrinsic value of 100: no volatility solves it.
  model.baseSeries = minuteBars({130, 20, 135});
  auto underlying = std::make_unique<ZROHLCDataSerial>("ul", 6, 3);
  for (int32_t k = 0; k < 3; ++k) underlying->setBar(k, model.baseSeries->times[k], 3500, 3500, 3500, 3500, 1);
  model.underlyingSeries = std::move(underlying);
  const tillerbay::ZRXYDataSeries* iv = model.buildImpliedVolSeries();
  ASSERT_NE(iv, nullptr);
  EXPECT_GT(iv->values[0], options::kImpliedVolFailed);
  // A failed solve is a gap, even though bar 0 has a value that could be carried. Only a missing
  // underlying bar repeats the last value, and the solver's failure code must not reach the series
  // as a number.
  EXPECT_TRUE(std::isnan(iv->values[1])) << iv->values[1];
  EXPECT_GT(iv->values[2], options::kImpliedVolFailed);

  // A new bar: the visible range's recomputation extends the same series to it.
  model.showImpliedVol = true;
  model.baseSeries->reserve(4);
  model.baseSeries->setBar(3, model.baseSeries->times[2] + 60, 140, 140, 140, 140, 1);
  // The underlying was created with room for 3 bars, so it has to grow before index 3 is written.
  model.underlyingSeries->reserve(4);
  model.underlyingSeries->setBar(3, model.baseSeries->times[3], 3500, 3500, 3500, 3500, 1);
  // The display series owns what it is given, so it gets a clone; sharing the base series' pointer
  // would give one object two owners.
  model.displaySeries.reset(static_cast<ZROHLCDataSerial*>(model.baseSeries->clone()));
  model.recomputeVisibleRange();
  // Fatal on purpose: if the series had been replaced, iv might point to a freed object and the
  // lines below would read it.
  ASSERT_EQ(model.impliedVolSeries.get(), iv) << "refilled in place";
  ASSERT_EQ(iv->count(), 4);
  EXPECT_EQ(iv->times[3], model.baseSeries->times[3]);
  EXPECT_GT(iv->values[3], iv->values[2]);
}

TEST(ChartModelTriggerLines, FarAnchorIsTheSecondPointOrTheLastBar) {
  ZRContractStatistics model(nullptr);
  const int32_t now = static_cast<int32_t>(nowSeconds());
  // Three bars start two hours ago, so the last one is at now - 7200 + 120, the time the second
  // case expects.
  model.series1m = minuteBars({1, 2, 3}, 6, now - 7200);
  // A vertical line has x1 == x2 and takes its second point, price 20.5, however old it is. The
  // old slanted line takes the last minute bar's time but keeps its first price, 10.5. The recent
  // one finds no bars to use and keeps the initial 0 and NaN.
  struct Case {
    const char* label;
    int32_t x1, x2;
    int32_t wantX;
    double wantPrice;
  } cases[] = {
      {"vertical: its second point", now - 3 * 86400, now - 3 * 86400, now - 3 * 86400, 20.5},
      {"two days old: the last minute bar", now - 2 * 86400, now, now - 7200 + 120, 10.5},
      {"recent, no five-second bars: unchanged", now - 60, now, 0, std::nan("")},
  };
  for (const Case& c : cases) {
    StrategyTriggerLine line;
    line.x1 = c.x1;
    line.y1 = 10.5;
    line.x2 = c.x2;
    line.y2 = 20.5;
    model.anchorTriggerLine(line);
    EXPECT_EQ(line.remoteX, c.wantX) << c.label;
    // NaN never equals itself, so the untouched price needs its own check.
    if (std::isnan(c.wantPrice)) {
      EXPECT_TRUE(std::isnan(line.remotePrice)) << c.label;
    } else {
      EXPECT_EQ(line.remotePrice, c.wantPrice) << c.label;
    }
  }
}

TEST(ChartModelTriggerLines, StrategyLinesIncludeTheChartsOwnLineOfThatStrategy) {
  // The registry outlives a single test, so it is emptied before and after; lines left behind
  // would show up in the next test's results.
  resetClientTriggerLines();
  for (int64_t id : {71, 72}) {
    auto line = std::make_shared<StrategyTriggerLine>();
    line->id = id;
    line->strategy_id = id == 71 ? 900 : 901;
    upsertClientTriggerLine(line);
  }
  ZRContractStatistics model(nullptr);
  StrategyTriggerLine own;
  own.id = 73;
  own.strategy_id = 900;
  // The chart's own line is not registered. It is reached only through this pointer, and the
  // lookup has to add it itself.
  model.chartTriggerLine = &own;
  std::vector<int64_t> ids;
  for (const auto& line : model.triggerLinesForStrategy(900)) ids.push_back(line->id);
  EXPECT_EQ(ids, (std::vector<int64_t>{71, 73}));
  EXPECT_EQ(model.triggerLinesForStrategy(901).size(), 1u);
  // Strategy 0 stands for no strategy and yields no lines.
  EXPECT_TRUE(model.triggerLinesForStrategy(0).empty());
  resetClientTriggerLines();
}

// The chart reads its strategy's lines on the UI thread while pushes rewrite the registered ones on
// the proxy's thread: it is given copies taken under the registry's lock, never the registered line.
TEST(ChartModelTriggerLines, SharedDataStrategyLinesPushedWhileTheChartReadsThemAreItsOwnCopies) {
  resetClientTriggerLines();
  auto registered = std::make_shared<StrategyTriggerLine>();
  registered->id = 81;
  registered->strategy_id = 900;
  upsertClientTriggerLine(registered);
  ZRContractStatistics model(nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> pushed{0};
  std::thread pushes([&] {
    for (int i = 1; !stop.load(); ++i) {
      withClientTriggerLine(81, [i](StrategyTriggerLine& l) { l.y1 = i; });
      // Stored after the write has finished, so the reading loop counts completed pushes.
      pushed.store(i);
    }
  });
  int reads = 0;
  // Both counts must reach 200. With reads alone, the loop could end before the other thread had
  // started, and nothing would have overlapped.
  while (reads < 200 || pushed.load() < 200) {
    for (const auto& line : model.triggerLinesForStrategy(900)) {
      // Checks in this loop must not be fatal: an early return would destroy a thread still
      // joinable, which terminates the program.
      EXPECT_EQ(line->id, 81);
      EXPECT_GE(line->y1, 0);
    }
    ++reads;
  }
  stop.store(true);
  // The join must precede the comparison below, which reads the registered line without the lock.
  pushes.join();
  const auto lines = model.triggerLinesForStrategy(900);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines.front().get(), registered.get()) << "the registered line itself";
  EXPECT_EQ(lines.front()->y1, registered->y1);
  resetClientTriggerLines();
}

}  // namespace
}  // namespace chart_model_test
