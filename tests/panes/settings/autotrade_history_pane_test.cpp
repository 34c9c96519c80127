// The auto-trade history pane: the profit curve of its closed strategies, the bar window of the trade
// chart, the trade labels, and the pane offscreen taking the back end's answers (a list, the trades of
// the awaited strategy only, another click on the selected row going back to the curve), and its
// pictures at 1.0 and 1.5 of the curve and of a strategy's trades marked on one-minute bars.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "autotrade_list_fixture.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "pattern_scratch.h"
#include "strategy_trade_bars.h"
#include "core/china_time.h"
#include "panes/settings/autotrade/autotrade_history_pane.h"
#include "panes/settings/autotrade/strategy_history_figures.h"

namespace {

using namespace strategy_trade_test;
using namespace autotrade_list_test;
namespace ps = panes::settings;
using ps::CDockingCTPAutotradeHistoryWnd;

constexpr int32_t kDay = 1704418200;  // 2024-01-05 09:30:00 China time

// Only the fields the curve and the list need are filled. A closeTime of 0 stands for a record
// without a close time, for which updated is the fallback.
std::shared_ptr<FutureStrategy> closed(int64_t id, double result, int32_t closeTime, int32_t updated = 0) {
  auto s = std::make_shared<FutureStrategy>();
  s->id = id;
  s->final_gain_loss = result;
  s->final_close_time = closeTime;
  s->last_updated_date = updated;
  std::strcpy(s->account_id, "8001");
  return s;
}

std::vector<double> valuesOf(const std::vector<ps::CurvePoint>& points) {
  std::vector<double> v;
  for (const auto& p : points) v.push_back(p.value);
  return v;
}

TEST(AutotradeHistoryPaneFigures, TheCurveSumsTheResultsFromTheOldestUp) {
  // Newest first, as the back end lists them: 20 (newest), -5, 10 (oldest).
  const ps::StrategyList list = {closed(3, 20, kDay + 7200), closed(2, -5, kDay + 3600), closed(1, 10, kDay + 600)};
  const auto curve = ps::profitCurvePoints(list, 0, 28800);
  // The list is walked from its end: a zero point first, then 10, 10 - 5 = 5 and 5 + 20 = 25. Four
  // points therefore stand for three strategies, and index 0 is the start, not a close.
  EXPECT_EQ(valuesOf(curve), (std::vector<double>{0, 10, 5, 25}));
  // The oldest close is 09:40, cut down to 09:00, which is 1800 seconds before kDay. The creation
  // time passed here is 0 and plays no part while there are strategies.
  EXPECT_EQ(curve[0].time, kDay - 1800) << "the oldest close's whole hour";
  EXPECT_EQ(curve[3].time, kDay + 7200);

  const auto empty = ps::profitCurvePoints({}, kDay + 1500, 28800);
  ASSERT_EQ(empty.size(), 1u) << "without strategies only the creation hour";
  // Created at 09:55, so the hour is again 09:00.
  EXPECT_EQ(empty[0].time, kDay - 1800);
  EXPECT_EQ(empty[0].value, 0);

  // A record refreshed without a close time stands at its last update.
  const auto fallback = ps::profitCurvePoints({closed(4, 7, 0, kDay + 60)}, 0, 28800);
  EXPECT_EQ(fallback[1].time, kDay + 60);
  // Exchange kind 7 cuts hours in UTC.
  EXPECT_EQ(ps::zoneOffsetOfExchangeKind(7), 0);
  EXPECT_EQ(ps::zoneOffsetOfExchangeKind(0), 28800);
}

// A span of n bars below 80 grows by (80 - n) / 2 whole bars on each side, then by a margin of a
// fifth of the widened span times the zoom. One bar: 39 each side makes 79 bars, margin 15, so 500
// gives 446 to 554; at zoom 2 the margin is 30 and gives 431 to 569.
TEST(AutotradeHistoryPaneFigures, TheTradeWindowShowsAboutEightyBarsPlusTheZoomedMargin) {
  struct Case {
    int32_t first, last, count;
    double zoom;
    // A window that runs over an end of the series is cut, not shifted. For bar 10 the figures are
    // -44 to 64, shown as 0 to 64; for 990 to 995 they are 937 to 1048, shown as 937 to 999.
    int32_t from, to;
  } cases[] = {
      {500, 500, 1000, 1, 446, 554},   // one bar b: b - 54 .. b + 54
      {500, 500, 1000, 2, 431, 569},   // each step towards the user one more margin
      {500, 509, 1000, 1, 449, 560},   // ten bars widened to 80, margin 16
      {10, 10, 1000, 1, 0, 64},        // kept inside the series at the start
      {990, 995, 1000, 1, 937, 999},   // and at the end
      {100, 400, 1000, 1, 40, 460},    // a long span keeps its ends, margin 60
  };
  for (const Case& c : cases) {
    const ps::BarWindow w = ps::tradeChartWindow(c.first, c.last, c.count, c.zoom);
    EXPECT_EQ(w.first, c.from) << c.first << ".." << c.last << " zoom " << c.zoom;
    EXPECT_EQ(w.last, c.to) << c.first << ".." << c.last << " zoom " << c.zoom;
  }
}

TEST(AutotradeHistoryPaneFigures, TradeLabelsNameDirectionOffsetVolumeAndPrice) {
  struct Case {
    // Only 1 reads as a buy; both -1 and 0 read as a sell.
    int32_t direction;
    // A flag the label does not know, such as "FORCE", adds no word, and the label goes straight
    // from direction to volume.
    const char* flag;
    int32_t volume;
    // The decimals of the price follow the tick: a tick of 1 prints none, 0.5 prints one and 0.01
    // prints two.
    double price, tick;
    const char* label;
  } cases[] = {
      {1, "CLOSE_TODAY", 2, 3520, 1, "买入平今 2手@3520"},
      {-1, "OPEN", 1, 3521.5, 0.5, "卖出开 1手@3521.5"},
      {0, "CLOSE", 3, 12.34, 0.01, "卖出平 3手@12.34"},
      {1, "FORCE", 1, 7, 1, "买入 1手@7"},
  };
  for (const Case& c : cases) {
    ps::StrategyTradeMark t;
    t.direction = c.direction;
    t.offsetFlag = c.flag;
    t.volume = c.volume;
    t.price = c.price;
    EXPECT_EQ(ps::tradeMarkLabel(t, c.tick), c.label);
  }
  // The record's fields at their places.
  std::vector<unsigned char> record(ps::kStrategyTradeBytes, 0);
  const int32_t type = 2, direction = 1, volume = 4;
  const double price = 3600;
  const int64_t when = kDay;
  std::memcpy(&record[280], &type, 4);
  std::memcpy(&record[288], &direction, 4);
  std::memcpy(&record[292], "OPEN", 4);
  std::memcpy(&record[336], &volume, 4);
  std::memcpy(&record[352], &price, 8);
  std::memcpy(&record[1272], &when, 8);
  const ps::StrategyTradeMark t = ps::readStrategyTrade(record.data());
  EXPECT_EQ(ps::tradeMarkLabel(t, 1), "买入开 4手@3600");
  EXPECT_EQ(t.type, 2);
  EXPECT_EQ(t.createdDate, kDay);
}

class AutotradeHistoryPaneTest : public AutotradeListTest {
 protected:
  void SetUp() override {
    AutotradeListTest::SetUp();
    ps::registerAutotradeHistoryPaneType();
    // The Direct3D context is shared by the whole process. The fixture creates one only when none
    // exists and remembers that, so TearDown never destroys a context that somebody else made.
    ownGlobal_ = tillerbay::d3dGlobalContext() == nullptr;
    if (ownGlobal_) {
      ASSERT_TRUE(tillerbay::createD3DGlobalContext());
    }
  }
  void TearDown() override {
    // The windows go before the graphics context they may still draw with. A test may have
    // destroyed its pane already, hence the IsWindow check, and clearing made_ keeps the base
    // TearDown from handling the same handles again.
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    made_.clear();
    if (ownGlobal_) tillerbay::destroyD3DGlobalContext();
    AutotradeListTest::TearDown();
  }
  CDockingCTPAutotradeHistoryWnd* open(RECT r = RECT{0, 0, 640, 320}) {
    auto* p = make<CDockingCTPAutotradeHistoryWnd>(ps::kAutotradeHistoryPaneType, r);
    // The helper returns a pointer, so it cannot use ASSERT, which needs a void function; callers
    // check for null themselves.
    if (p == nullptr) return nullptr;
    AutotradeRow record = rowOf({77, 7, "8001", "rb2410", 1, 1, 1, 0, 25, "", period_});
    std::strcpy(record.contractName, "rb2410");
    record.createdDate = kDay;
    p->showAutotrade(nullptr, &record);
    EXPECT_FALSE(p->hasRecord()) << "nothing without the chart's contract";
    tillerbay::ZRContract contract("rb2410", tillerbay::kContractFuture);
    contract.minTick = 1;
    // The same record is shown a second time, now with a contract, and only then does the pane
    // take it. The 7 at the end of the title is the record's sequence number, not its id 77.
    p->showAutotrade(&contract, &record);
    EXPECT_EQ(platform::os::utf16ToUtf8(GetWindowText(p->hwnd())), "算法交易历史成交-7");
    return p;
  }
  void answerList(CDockingCTPAutotradeHistoryWnd* p, const ps::StrategyList& list, int64_t autotrade = 77) {
    // The answer carries the pane's instance id and the auto-trade it was asked for, which is how
    // the pane tells a late answer from a current one. SendMessage returns after the pane has
    // handled it, so a test can check the result on the next line without pumping.
    auto* a = new CDockingCTPAutotradeHistoryWnd::StrategiesAnswer;
    a->instanceId = p->instanceId();
    a->autotradeId = autotrade;
    for (const auto& s : list) a->strategies.push_back(*s);
    SendMessage(p->hwnd(), ps::kAutotradeHistoryStrategiesMessage, 0, reinterpret_cast<LPARAM>(a));
  }
  void answerTrades(CDockingCTPAutotradeHistoryWnd* p, int64_t strategy, std::size_t n) {
    auto* a = new CDockingCTPAutotradeHistoryWnd::TradesAnswer;
    a->instanceId = p->instanceId();
    a->strategyId = strategy;
    a->trades.resize(n);
    // Trades beyond those in trades_ stay default ones, so a test can ask for a number of trades
    // without describing them.
    for (std::size_t k = 0; k < n && k < trades_.size(); ++k) a->trades[k] = trades_[k];
    SendMessage(p->hwnd(), ps::kAutotradeHistoryTradesMessage, 0, reinterpret_cast<LPARAM>(a));
  }
  void clickRow(CDockingCTPAutotradeHistoryWnd* p, int row) {
    // The row position comes from the list rectangle of the last paint, so the pane must have been
    // painted before a click. The 16 aims inside the row, past the 10 above the first one.
    const int y = p->painted().list.top + 10 + row * ps::kAutotradeHistoryRowHeight + 16;
    SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(20, y));
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(20, y));
  }
  void paint(CDockingCTPAutotradeHistoryWnd* p) {
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
  }
  bool ownGlobal_ = false;
  int32_t period_ = 8;
  std::vector<ps::StrategyTradeMark> trades_;
};

TEST_F(AutotradeHistoryPaneTest, TheListTheAwaitedTradesAndASecondClickBackToTheCurve) {
  CDockingCTPAutotradeHistoryWnd* p = open();
  ASSERT_NE(p, nullptr);
  paint(p);
  EXPECT_EQ(p->painted().shownRows, 0);
  EXPECT_FALSE(p->painted().endMarker) << "no strategies: only the count";
  // An empty strategy list would still give a curve of one point, so a size of 0 shows that no
  // curve is built before the list answer arrives.
  ASSERT_EQ(p->curve().size(), 0u);

  answerList(p, {closed(3, 20, kDay + 7200), closed(2, -5, kDay + 3600), closed(1, 10, kDay + 600)});
  answerList(p, {closed(9, 1, kDay)}, 76);  // an auto-trade shown before: dropped
  ASSERT_EQ(p->strategies().size(), 3u);
  EXPECT_EQ(valuesOf(p->curve()), (std::vector<double>{0, 10, 5, 25}));
  paint(p);
  EXPECT_EQ(p->painted().shownRows, 3);
  EXPECT_TRUE(p->painted().endMarker);

  clickRow(p, 1);
  EXPECT_EQ(p->selected(), 1);
  // Rows keep the order of the answer, 3, 2, 1, so row 1 is strategy 2. The pane awaits the id,
  // not the row.
  EXPECT_EQ(p->awaitedStrategy(), 2);
  EXPECT_TRUE(p->loadingTrades());
  answerTrades(p, 3, 4);  // trades of a strategy chosen before: dropped
  EXPECT_TRUE(p->trades().empty());
  EXPECT_TRUE(p->loadingTrades());
  // An empty answer for the awaited strategy still counts as its answer: it ends the loading,
  // while the one for strategy 3 above did not.
  answerTrades(p, 2, 0);  // no trades: no chart, no loading text
  EXPECT_FALSE(p->loadingTrades());
  EXPECT_FALSE(p->hasTradeChart());

  clickRow(p, 1);
  EXPECT_EQ(p->selected(), -1) << "the selected row clicked again";
  // 0 means that no strategy's trades are awaited.
  EXPECT_EQ(p->awaitedStrategy(), 0);
  clickRow(p, 2);
  EXPECT_EQ(p->selected(), 2);
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(20, 300));  // below the last row
  EXPECT_EQ(p->selected(), -1);
}

TEST_F(AutotradeHistoryPaneTest, PicturesOfTheCurveAndOfATradeChartAtBothScales) {
  const std::filesystem::path scratch = patternScratchFolder("autotrade_history");
  // The bars are written to and read from this scratch folder as long as root lives, so it is
  // declared before the bars are written and outlasts both panes.
  const ScopedKlineRoot root(scratch.string());
  writeMinuteBars("rb2410", 200);
  // The period has to be set before open, which copies it into the record; 6 is the one-minute
  // period that matches the bars written above.
  period_ = 6;
  trades_ = {tradeAt(100, 1, "OPEN", 3500), tradeAt(110, -1, "CLOSE_TODAY", 3504)};
  struct Case {
    RECT where;
    const char* curve;
    const char* trades;
  } cases[] = {{{0, 0, 640, 320}, "autotrade_history_pane", "autotrade_history_pane_trades"},
               {{1400, 100, 2360, 580}, "autotrade_history_pane_150", "autotrade_history_pane_trades_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    SetCursorPos(3000, 3000);
    CDockingCTPAutotradeHistoryWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    auto last = closed(3, 20, kFirstMinute + 60 * 110);
    std::strcpy(last->final_close_reason, "止盈平仓");
    answerList(p, {last, closed(2, -5, kFirstMinute + 60 * 80), closed(1, 10, kFirstMinute + 60 * 40)});
    paint(p);
    expectPicture(c.where, c.curve, 40, 800);

    clickRow(p, 0);
    // clickRow moved the mouse over the row, so the pane is told that it left; otherwise the hover
    // look would be in the second picture.
    SendMessage(p->hwnd(), WM_MOUSELEAVE, 0, 0);
    answerTrades(p, 3, trades_.size());
    ASSERT_TRUE(p->hasTradeChart());
    // The trades lie on bars 100 and 110, a span of 11. Each side gets (80 - 11) / 2 = 34 bars,
    // which makes 79, and a fifth of that is the margin of 15. The window is 51 to 159, inside the
    // 200 bars, so nothing is cut.
    EXPECT_EQ(p->tradeWindow().first, 100 - 34 - 15);
    EXPECT_EQ(p->tradeWindow().last, 110 + 34 + 15);
    paint(p);
    EXPECT_EQ(p->painted().markLabels, (std::vector<std::string>{"买入开 2手@3500", "卖出平今 2手@3504"}));
    expectPicture(c.where, c.trades, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
