// The account performance report: its ranges and trade window as tables, and the pane offscreen
// asking the back end (415 for the range, 412 then 416 for a clicked strategy), taking only the
// trades of the awaited strategy, the equity curve of the summed results, the texts of an empty
// chart area, and its pictures at 1.0 and 1.5 of the curve and of a strategy's trades on minute bars.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/china_time.h"
#include "panes/settings/reports/performance_report_pane.h"
#include "panes/settings/reports/performance_report_range.h"
#include "pattern_scratch.h"
#include "strategy_trade_bars.h"
#include "trading_pane_fixture.h"

namespace {

using namespace strategy_trade_test;
using namespace trading_pane_test;
namespace ps = panes::settings;
using Pane = ps::CDockingCTPAccountPerformanceReportWnd;

// Two table tests check the pure range and trade window arithmetic, and the fixture tests then
// drive a real pane window through its messages. The responder only records the pane's requests
// and returns an empty success, so each test plays the back end by sending the answer messages
// itself. The order matters: a list answer must come before a row click, and the strategy answer
// is what makes the pane ask for trades. Expected month and year starts are written in UTC: March
// 1 00:00 in China is February 29 16:00 UTC in 2024.
TEST(PerformanceReportRange, MonthAndYearStartInTheAccountsZone) {
  const int64_t midMarch = makeTimeAtZone(2024, 3, 15, 10, 0, 0, kChinaZoneOffset);
  struct Case {
    ps::ReportRange range;
    int64_t now;
    int zone;
    int64_t start;
  } cases[] = {
      {ps::ReportRange::Month, midMarch, kChinaZoneOffset, makeTimeAtZone(2024, 2, 29, 16, 0, 0, 0)},
      {ps::ReportRange::Year, midMarch, kChinaZoneOffset, makeTimeAtZone(2023, 12, 31, 16, 0, 0, 0)},
      {ps::ReportRange::All, midMarch, kChinaZoneOffset, 0},
      // 2024-03-31 20:00 UTC is already April in China, still March in UTC.
      {ps::ReportRange::Month, makeTimeAtZone(2024, 3, 31, 20, 0, 0, 0), kChinaZoneOffset,
       makeTimeAtZone(2024, 3, 31, 16, 0, 0, 0)},
      {ps::ReportRange::Month, makeTimeAtZone(2024, 3, 31, 20, 0, 0, 0), 0, makeTimeAtZone(2024, 3, 1, 0, 0, 0, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ps::reportRangeStart(c.range, c.now, c.zone), c.start)
        << static_cast<int>(c.range) << " at " << c.now << " zone " << c.zone;
}

// Bar index -1 means the trade has no bar. With both missing among 1000 bars, the last becomes 999
// and the first 999 - 120 = 879, and a margin of 24 more bars gives 855. Raising the zoom from 1
// to 3 widens each side from 54 to 84 bars. Without bars the window is 0 to -1, which is empty
// because the last lies before the first.
TEST(PerformanceReportRange, TradeWindowStandsInForTradesOutsideTheBars) {
  struct Case {
    int32_t first, last, count;
    double zoom;
    int32_t from, to;
  } cases[] = {
      {500, 500, 1000, 1, 446, 554},  // all trades on bar b: b - 54 .. b + 54
      {500, 500, 1000, 3, 416, 584},  // the zoom widens the margin
      {500, -1, 1000, 1, 400, 999},   // no bar for the last trade: the last bar
      {-1, -1, 1000, 1, 855, 999},    // neither: 120 bars before the last one
      {-1, 100, 1000, 1, 0, 120},     // and not below 0 when the last is below 121
      {3, 3, 0, 1, 0, -1},            // no bars
  };
  for (const Case& c : cases) {
    const ps::BarWindow w = ps::reportTradeWindow(c.first, c.last, c.count, c.zoom);
    EXPECT_EQ(w.first, c.from) << c.first << ".." << c.last << " of " << c.count;
    EXPECT_EQ(w.last, c.to) << c.first << ".." << c.last << " of " << c.count;
  }
  // The larger tick sits on the second leg, so an answer taken from the first leg alone would fail
  // here.
  FutureStrategy s{};
  s.leg_count = 2;
  s.legs[0].mintick = 0.2;
  s.legs[1].mintick = 1;
  EXPECT_EQ(ps::largestLegTick(s), 1);
}

// Builds a one-leg closed strategy for account 8001, the account the pane tests log in. The record
// starts zeroed and the GBK name is copied to one byte less than its field, so the name stays
// terminated even when cut.
FutureStrategy closed(int64_t id, int32_t sequence, const char* name, double result, int32_t closeTime) {
  FutureStrategy s{};
  s.id = id;
  s.sequence = sequence;
  std::strcpy(s.user_id, "trader");
  std::strcpy(s.account_id, "8001");
  const std::string gbk = platform::os::utf8ToGbk(name);
  std::strncpy(s.strategy_name, gbk.c_str(), sizeof s.strategy_name - 1);
  s.final_gain_loss = result;
  s.final_close_time = closeTime;
  s.leg_count = 1;
  std::strcpy(s.legs[0].contract, "rb2410");
  std::strcpy(s.underlying, "rb2410");
  s.legs[0].mintick = 1;
  return s;
}

// Window fixture in which requests are captured and answers are injected. The answer helpers stamp
// the pane's own instance id on a heap object and pass its pointer in LPARAM; SendMessage returns
// only after the pane has handled it, so checks can follow directly.
class PerformanceReportPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    ps::registerPerformanceReportPaneType();
    // The D3D context is process-wide, so it is created only when none exists, and TearDown
    // destroys it only if this fixture made it.
    ownGlobal_ = tillerbay::d3dGlobalContext() == nullptr;
    if (ownGlobal_) {
      ASSERT_TRUE(tillerbay::createD3DGlobalContext());
    }
    // Only the three report commands are recorded, as "code account payload". The payload length
    // is bounded by the field size because the text need not be terminated.
    command_->responder = [this](const QKCommand& c) {
      if (c.code == 415 || c.code == 412 || c.code == 416) {
        const std::lock_guard<std::mutex> guard(lock_);
        sent_.push_back(std::to_string(c.code) + " " + std::string(c.accountId) + " " +
                        std::string(reinterpret_cast<const char*>(c.payload), strnlen(reinterpret_cast<const char*>(c.payload), sizeof c.payload)));
      }
      return proxy_test::AnsweringCommandTransport::response(0);  // the answers are handed over by the test
    };
  }
  // Windows go before the D3D context they draw with. IsWindow skips those a test has already
  // destroyed, and clearing the shared account list keeps a logged-in account from leaking into
  // the next test.
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    made_.clear();
    if (ownGlobal_) tillerbay::destroyD3DGlobalContext();
    if (tillerbay::frontendAccountList) tillerbay::frontendAccountList->clear();
    TradingPaneTest::TearDown();
  }
  // Returns a copy made under the lock, so a caller can inspect it while the responder adds more.
  std::vector<std::string> sent() {
    const std::lock_guard<std::mutex> guard(lock_);
    return sent_;
  }
  Pane* open(RECT r = RECT{0, 0, 720, 320}) { return make<Pane>(ps::kPerformanceReportPaneType, r); }
  void answerList(Pane* p, const std::vector<FutureStrategy>& list) {
    auto* a = new Pane::StrategiesAnswer;
    a->instanceId = p->instanceId();
    a->strategies = list;
    SendMessage(p->hwnd(), ps::kPerformanceReportStrategiesMessage, 0, reinterpret_cast<LPARAM>(a));
  }
  // The entry comes from the pane's current list, so answerList must have run first. A null record
  // means the back end found none.
  void answerStrategy(Pane* p, int index, const FutureStrategy* fresh) {
    auto* a = new Pane::StrategyAnswer;
    a->instanceId = p->instanceId();
    a->entry = p->strategies()[static_cast<std::size_t>(index)];
    a->found = fresh != nullptr;
    if (fresh != nullptr) a->strategy = *fresh;
    SendMessage(p->hwnd(), ps::kPerformanceReportStrategyMessage, 0, reinterpret_cast<LPARAM>(a));
  }
  void answerTrades(Pane* p, int64_t strategy, const std::vector<ps::StrategyTradeMark>& trades) {
    auto* a = new Pane::TradesAnswer;
    a->instanceId = p->instanceId();
    a->strategyId = strategy;
    a->trades = trades;
    SendMessage(p->hwnd(), ps::kPerformanceReportTradesMessage, 0, reinterpret_cast<LPARAM>(a));
  }
  // A click on a list row (0 first) through the embedded table.
  void clickRow(Pane* p, int index) {
    // List row 0 is table row 1, hence the added one. The cell rectangle is relative to the table,
    // so the painted table's corner is added to get window coordinates; paint the pane before
    // clicking.
    const RECT cell = p->table().cellRect(index + 1, 1);
    const RECT& table = p->painted().table;
    const LPARAM at = MAKELPARAM(table.left + (cell.left + cell.right) / 2, table.top + (cell.top + cell.bottom) / 2);
    SendMessage(p->hwnd(), WM_MOUSEMOVE, 0, at);
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(p->hwnd(), WM_LBUTTONUP, 0, at);
  }
  // UpdateWindow delivers the paint before returning, so painted() describes the current state
  // afterwards.
  void paint(Pane* p) {
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
  }
  static std::vector<double> valuesOf(const std::vector<ps::CurvePoint>& points) {
    std::vector<double> v;
    for (const auto& pt : points) v.push_back(pt.value);
    return v;
  }

  bool ownGlobal_ = false;
  // Guards sent_, which the responder writes and the tests read.
  std::mutex lock_;
  std::vector<std::string> sent_;
};

TEST_F(PerformanceReportPaneTest, WithoutAnAccountNothingIsAskedAndTheAreaSaysSo) {
  Pane* p = open();
  ASSERT_NE(p, nullptr);
  paint(p);
  EXPECT_EQ(p->reportAccount(), nullptr);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(p->painted().centreText, "所选区间没有策略记录");
}

// Follows one pane from its first request to a changed range. A row click asks for the fresh
// record (412), its answer triggers the trades request (416), and only trades of the awaited
// strategy are accepted.
TEST_F(PerformanceReportPaneTest, TheRangeTheCurveTheAwaitedTradesAndASecondClickBackToTheCurve) {
  listAccount("8001", "主账户");
  logIn("8001");
  Pane* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->reportAccount(), nullptr) << "the only logged-in account";
  // The opening request may arrive late, so the test pumps messages until it is recorded; the
  // later requests are checked at once.
  ASSERT_TRUE(PumpUntil([&] { return !sent().empty(); }, 30000));
  EXPECT_EQ(sent()[0], "415 8001 " + std::to_string(p->rangeStart()) + " " + std::to_string(p->rangeEnd()));
  EXPECT_EQ(p->rangeStart(), ps::reportMonthStart(p->rangeEnd(), kChinaZoneOffset));

  // Newest first: 50, -30, 100 (oldest).
  answerList(p, {closed(3, 12, "三号", 50, kFirstMinute + 7200), closed(2, 11, "二号", -30, kFirstMinute + 3600),
                 closed(1, 10, "一号", 100, kFirstMinute + 600)});
  ASSERT_EQ(p->strategies().size(), 3u);
  // The list is newest first but the curve sums from the oldest: 0, then 100, 100 - 30 = 70 and 70
  // + 50 = 120. The leading zero gives the curve one point more than there are strategies.
  EXPECT_EQ(valuesOf(p->curve()), (std::vector<double>{0, 100, 70, 120}));
  EXPECT_EQ(p->curve()[0].time, kFirstMinute) << "the oldest close's whole hour";
  EXPECT_EQ(p->table().rowCount, 3);
  paint(p);
  EXPECT_EQ(p->painted().centreText, "") << "the curve is drawn";

  clickRow(p, 1);
  EXPECT_EQ(p->selected(), 1);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[1], "412 8001 2");
  paint(p);
  EXPECT_EQ(p->painted().centreText, "正在加载成交流水…");
  // The refreshed record has no close time: it stands at its last update.
  FutureStrategy fresh = closed(2, 11, "二号", -30, 0);
  fresh.last_updated_date = kFirstMinute + 3000;
  answerStrategy(p, 1, &fresh);
  ASSERT_EQ(sent().size(), 3u);
  EXPECT_EQ(sent()[2], "416 8001 2");
  EXPECT_EQ(p->awaitedStrategy(), 2);
  // With a close time of 0 the last update is used, which also proves that the fresh record
  // replaced the listed copy, closed at 3600.
  EXPECT_EQ(ps::strategyShownTime(*p->strategies()[1]), kFirstMinute + 3000);
  answerTrades(p, 3, {ps::StrategyTradeMark{}});  // trades of a strategy chosen before: dropped
  EXPECT_TRUE(p->trades().empty());
  EXPECT_EQ(p->awaitedStrategy(), 2);
  answerTrades(p, 2, {});
  // An empty answer still ends the wait: the awaited id returns to 0 and the loading text gives
  // way to the no-trades text.
  EXPECT_EQ(p->awaitedStrategy(), 0);
  EXPECT_FALSE(p->hasTradeChart());
  paint(p);
  EXPECT_EQ(p->painted().centreText, "该策略没有成交流水");

  clickRow(p, 1);
  EXPECT_EQ(p->selected(), -1) << "the selected row clicked again";
  paint(p);
  EXPECT_EQ(p->painted().centreText, "");

  // "全部" starts at 0; an unknown index changes nothing.
  p->selectRange(2);
  EXPECT_EQ(p->rangeStart(), 0);
  EXPECT_EQ(sent().back(), "415 8001 0 " + std::to_string(p->rangeEnd()));
  // The count is taken after the valid choice, so any request sent for index 5 would show.
  const std::size_t before = sent().size();
  p->selectRange(5);
  EXPECT_EQ(p->rangeChoice(), 2);
  EXPECT_EQ(sent().size(), before);
  EXPECT_EQ(p->strategies().size(), 3u) << "the list stays until the answer replaces it";
}

// Runs the same list, click and trades at both scales. The second rectangle is 1500 by 540, which
// is 1000 by 360 times 1.5. The bars are written under the scratch root before a pane opens, so
// the trade chart has data to load.
TEST_F(PerformanceReportPaneTest, PicturesOfTheCurveAndOfATradeChartAtBothScales) {
  const std::filesystem::path scratch = patternScratchFolder("performance_report");
  const ScopedKlineRoot root(scratch.string());
  writeMinuteBars("rb2410", 200);
  listAccount("8001", "主账户");
  logIn("8001");
  struct Case {
    RECT where;
    const char* curve;
    const char* trades;
  } cases[] = {{{0, 0, 1000, 360}, "performance_report_pane", "performance_report_pane_trades"},
               {{1400, 100, 2900, 640}, "performance_report_pane_150", "performance_report_pane_trades_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    // Parks the cursor outside both rectangles so that no hover effect enters the pictures.
    SetCursorPos(3000, 3000);
    Pane* p = open(c.where);
    ASSERT_NE(p, nullptr);
    FutureStrategy last = closed(3, 12, "三号", 50, kFirstMinute + 60 * 110);
    std::strcpy(last.final_close_reason, "止盈平仓");
    answerList(p, {last, closed(2, 11, "二号", -30, kFirstMinute + 60 * 80),
                   closed(1, 10, "一号", 100, kFirstMinute + 60 * 40)});
    paint(p);
    expectPicture(c.where, c.curve, 40, 800);

    clickRow(p, 0);
    // Ends the hover left by the click, which would otherwise be part of the trades picture.
    SendMessage(p->hwnd(), WM_MOUSELEAVE, 0, 0);
    answerStrategy(p, 0, nullptr);  // no record: the list's copy stays, the trades are asked for
    ASSERT_EQ(p->awaitedStrategy(), 3);
    // The third trade lies on bar 105, between the other two, so it leaves the window alone; its
    // price of 9999 is far from the bars and tests the missing marker.
    answerTrades(p, 3, {tradeAt(100, 1, "OPEN", 3500), tradeAt(110, -1, "CLOSE_TODAY", 3504), tradeAt(105, 1, "OPEN", 9999)});
    ASSERT_TRUE(p->hasTradeChart());
    // Trades on bars 100 and 110 get 49 bars on each side, giving 51 to 159. Both ends fall within
    // the 200 bars, so no clamping takes part.
    EXPECT_EQ(p->tradeWindow().first, 100 - 34 - 15);
    EXPECT_EQ(p->tradeWindow().last, 110 + 34 + 15);
    paint(p);
    EXPECT_EQ(p->painted().markLabels, (std::vector<std::string>{"买入开 2手@3500", "卖出平今 2手@3504"}))
        << "a price off the value axis gets no marker";
    EXPECT_EQ(p->painted().closeReason, "止盈平仓");
    expectPicture(c.where, c.trades, 40, 800);
    // Closes this pane before the next scale opens its own.
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
