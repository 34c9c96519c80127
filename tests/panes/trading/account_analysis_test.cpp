// The account analysis pane and its figures: the summary of a range of days, the calendar's month
// arithmetic, and the pane offscreen on a proxy whose 908, 906 and 907 answers the test scripts (the
// account analysed, every page of the range taken, the calendar placed by the newest day and moved by
// its buttons, the download's progress and end, replies for another account or an older request
// dropped); the pictures at 1.0 and 1.5, side by side and stacked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "panes/trading/analysis/account_analysis_figures.h"
#include "panes/trading/analysis/account_analysis_pane.h"
#include "panes/trading/analysis/account_analysis_summary.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingAccountAnalysisWnd;
using panes::trading::QKDailyEquityRow;
using panes::trading::dailyEquityRow;

// The arguments of dailyEquityRow are the day, the opening equity, the closing equity, the day's
// profit and the margin. An empty range must give plain zeros, with no division by a missing first
// day.
TEST(AccountAnalysisSummary, FiguresOfARange) {
  const auto empty = panes::trading::computeSummary({});
  EXPECT_EQ(empty.rows, 0);
  EXPECT_EQ(empty.intervalProfit, 0);
  EXPECT_FALSE(empty.anyLoss);

  // The profit is 100 - 50 + 0 + 30 = 80, and 80 over the first opening equity of 1000 is a return
  // of 0.08. The flat day counts neither way, so the win rate is 2 of 3. The profit factor is the
  // gains over the losses, 130 / 50 = 2.6.
  const auto mixed = panes::trading::computeSummary({dailyEquityRow("20240301", 1000, 1100, 100, 0),
                                                     dailyEquityRow("20240304", 1100, 1050, -50, 0),
                                                     dailyEquityRow("20240305", 1050, 1050, 0, 0),
                                                     dailyEquityRow("20240306", 1050, 1080, 30, 0)});
  EXPECT_DOUBLE_EQ(mixed.intervalProfit, 80);
  EXPECT_NEAR(mixed.winRate, 2.0 / 3, 1e-12);
  EXPECT_NEAR(mixed.profitFactor, 2.6, 1e-12);
  EXPECT_TRUE(mixed.anyLoss);
  EXPECT_NEAR(mixed.returnRate, 0.08, 1e-12);

  // The day profits are all 0, so the drawdown must come from the closing equities: from the peak
  // of 100000 down to 0 is 100000, an amount and not a share. The usage is margin over closing
  // equity, 50000 / 100000 and 45000 / 90000, both 0.5; the last day would divide by zero and is
  // left out.
  const auto drawdown = panes::trading::computeSummary({dailyEquityRow("20240301", 100000, 100000, 0, 50000),
                                                        dailyEquityRow("20240304", 100000, 90000, 0, 45000),
                                                        dailyEquityRow("20240305", 90000, 95000, 0, 0),
                                                        dailyEquityRow("20240306", 95000, 80000, 0, 0),
                                                        dailyEquityRow("20240307", 80000, 0, 0, 9000)});
  EXPECT_DOUBLE_EQ(drawdown.maxDrawdown, 100000);
  EXPECT_DOUBLE_EQ(drawdown.maxUsage, 0.5) << "a day without closing equity does not count";

  // An opening equity of 0 leaves the return rate at 0 instead of dividing by it.
  const auto noBase = panes::trading::computeSummary({dailyEquityRow("20240301", 0, 10, 10, 0)});
  EXPECT_EQ(noBase.returnRate, 0);
  EXPECT_FALSE(noBase.anyLoss) << "no losing day: the profit factor shows as a dash";
  EXPECT_EQ(noBase.winRate, 1);
}

TEST(AccountAnalysisSummary, CalendarMonthsAndTheCurveWithoutABase) {
  // Weekdays count from Sunday as 0, so 1 February 2024, a Thursday, is 4. The years 2100 and 2000
  // check the century rule: 2100 divides by 100 but not by 400 and has 28 days in February, while
  // 2000 has 29.
  const struct {
    int year, month, days, firstWeekday;
  } months[] = {{2024, 2, 29, 4}, {2100, 2, 28, 1}, {2000, 2, 29, 2}, {2023, 12, 31, 5}, {2024, 1, 31, 1}};
  for (const auto& m : months) {
    EXPECT_EQ(panes::trading::daysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;
    EXPECT_EQ(panes::trading::firstWeekdayOfMonth(m.year, m.month), m.firstWeekday) << m.year << "-" << m.month;
  }
  // Mode 1 needs a first opening equity other than 0 and falls back to mode 0 without one. Mode 2
  // does not depend on it and stays as chosen.
  const std::vector<QKDailyEquityRow> noBase = {dailyEquityRow("20240301", 0, 10, 10, 0), dailyEquityRow("20240304", 0, 5, -5, 0)};
  EXPECT_EQ(panes::trading::shownChartMode(noBase, 1), 0);
  EXPECT_EQ(panes::trading::shownChartMode(noBase, 2), 2);
  EXPECT_EQ(panes::trading::shownChartMode({dailyEquityRow("20240301", 5, 10, 10, 0)}, 1), 1);
}

// Plays the server for the pane: the responder answers from rows_ and logs what was asked. Replies
// wait in ui_ until await() drains them, so a test decides when the pane sees an answer. lock_
// guards the scripted data and the log, which the responder and the test both touch.
class AccountAnalysisPaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerAccountAnalysisPaneType();
    command_->responder = [this](const QKCommand& c) {
      // The lock is held for the whole answer. page() reads rows_ under it and must not lock
      // again, since std::mutex is not recursive.
      std::lock_guard<std::mutex> guard(lock_);
      // A log entry is the code and the account, and for 908 also the row offset, which travels in
      // the volume field: "908:A002@164" asks for the rows from 164 on.
      asked_.push_back(std::to_string(c.code) + ":" + c.accountId + (c.code == 908 ? "@" + std::to_string(c.volume) : ""));
      if (c.code == 908) return page(c.volume);
      if (c.code == 906) {
        // An accepted download answers with a four-byte 1. A text in downloadRefused_ turns the
        // answer into error 1009 with that text and no body.
        const int32_t started = 1;
        return downloadRefused_.empty() ? proxy_test::AnsweringCommandTransport::response(0, "", &started, 4)
                                        : proxy_test::AnsweringCommandTransport::response(1009, downloadRefused_.c_str());
      }
      return proxy_test::AnsweringCommandTransport::response(0);
    };
  }
  // Builds one page: a header of six 32-bit numbers, then rows of 48 bytes. The header gives its
  // own size, the row size, the rows in this page, the total and the start. At most 164 rows fit,
  // so 200 rows take two pages, 164 from offset 0 and 36 from offset 164. An offset outside the
  // table is clamped and may give a header alone.
  QKResponse page(int32_t offset) {
    const int32_t total = static_cast<int32_t>(rows_.size());
    const int32_t start = std::clamp(offset, 0, total);
    const int32_t n = std::min(total - start, 164);
    std::vector<unsigned char> body(24 + 48 * static_cast<std::size_t>(n));
    const int32_t header[6] = {24, 48, n, total, start, 0};
    std::memcpy(body.data(), header, sizeof header);
    // An empty table has no row data to point at, so the copy is skipped.
    if (n > 0) std::memcpy(body.data() + 24, rows_.data() + start, 48 * static_cast<std::size_t>(n));
    return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
  }
  // Consecutive days from a date on, each with its profit.
  void days(int year, int month, int firstDay, const std::vector<double>& profits, double equity = 100000) {
    // Each closing equity is the next opening one: with 100 and -50 the days run 100000, 100100,
    // 100050. The margin is 30% of the closing equity. The day number just counts up and does not
    // roll into the next month, so the list has to fit into the month given.
    std::lock_guard<std::mutex> guard(lock_);
    int day = firstDay;
    for (double pnl : profits) {
      char d[16];
      std::snprintf(d, sizeof d, "%04d%02d%02d", year, month, day++);
      rows_.push_back(dailyEquityRow(d, equity, equity + pnl, pnl, (equity + pnl) * 0.3));
      equity += pnl;
    }
  }
  // Without awaitRows the first answer is left in the queue, so a test can act on the pane before
  // it has any rows.
  CDockingAccountAnalysisWnd* open(RECT r = RECT{0, 0, 900, 520}, bool awaitRows = true) {
    auto* p = make<CDockingAccountAnalysisWnd>(panes::trading::kAccountAnalysisPaneType, r);
    if (p == nullptr) return nullptr;
    p->subscribe();
    if (awaitRows) {
      EXPECT_TRUE(await(p, 0)) << "the pane asks for its rows when it opens";
    }
    paint(p);
    return p;
  }
  static void paint(CDockingAccountAnalysisWnd* p) {
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
  }
  // Delivers a progress record, event 270, straight to the proxy; the pane takes it when the queue
  // is next drained. The tests use state 0 for a running download, 1 for a completed one and 2 for
  // a cancelled one. The day is copied as eight characters without a terminator into a zeroed
  // record.
  void progress(const char* account, int done, int total, int state) {
    QKSettlementDownloadProgress r{};
    std::snprintf(r.accountId, sizeof r.accountId, "%s", account);
    std::memcpy(r.currentDay, "20240315", 8);
    r.done = done;
    r.total = total;
    r.state = state;
    proxy_->onCodedEvent(270, reinterpret_cast<const unsigned char*>(&r), static_cast<int>(sizeof r));
  }
  // A copy made under the lock, so a comparison does not race with a request still being logged.
  std::vector<std::string> asked() {
    std::lock_guard<std::mutex> guard(lock_);
    return asked_;
  }
  static POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The press is in client coordinates. The pane is repainted at once, so a following click works
  // on the pane as it looks after this one.
  static void click(CDockingAccountAnalysisWnd* p, const RECT& r) {
    const POINT c = centre(r);
    SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(c.x, c.y));
    paint(p);
  }

  // Runs the replies waiting in the UI queue until the pane has taken more than `before`.
  bool await(CDockingAccountAnalysisWnd* p, uint64_t before) {
    // The queue is drained on every round, since a reply may arrive after the wait has begun. The
    // caller reads answersTaken() before it triggers the request; passing that count plus one
    // waits for two answers.
    return PumpUntil([&] {
      proxy_test::QueuePoster::discard(ui_.drain());
      return p->answersTaken() > before;
    }, 30000);
  }

  proxy_test::QueuePoster ui_;
  std::mutex lock_;
  std::vector<QKDailyEquityRow> rows_;
  std::vector<std::string> asked_;
  // While this is empty, downloads are accepted.
  std::string downloadRefused_;
};

TEST_F(AccountAnalysisPaneTest, TheFirstLoggedInAccountIsAnalysedOverEveryPageOfTheRange) {
  logIn("B001");
  logIn("A002");
  std::vector<double> profits(200, 10.0);
  {
    // Twenty-eight days are used per month, so every date exists: the 200 rows run from January
    // into August 2023.
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < 200; ++i) {
      char d[16];
      std::snprintf(d, sizeof d, "2023%02d%02d", 1 + i / 28, 1 + i % 28);
      rows_.push_back(dailyEquityRow(d, 1000, 1010, 10, 0));
    }
    // The last row is moved to March 2024, so the newest day lies apart from all the others and
    // shows which row places the calendar.
    rows_.back() = dailyEquityRow("20240315", 1000, 1010, 10, 0);
  }
  CDockingAccountAnalysisWnd* p = open();
  ASSERT_NE(p, nullptr);
  // A002 is chosen although B001 logged in before it.
  EXPECT_EQ(p->analysedAccount(), "A002");
  EXPECT_EQ(p->rows().size(), 200u) << "both pages";
  EXPECT_FALSE(p->truncated());
  EXPECT_EQ(asked(), (std::vector<std::string>{"908:A002@0", "908:A002@164"}));
  EXPECT_EQ(p->view().calendarYear, 2024);
  EXPECT_EQ(p->view().calendarMonth, 3);
  EXPECT_EQ(p->statusLine(), "");

  // The calendar's buttons: a month back from January is December of the year before.
  for (int i = 0; i < 2; ++i) click(p, p->hits().calendar[panes::trading::kCalendarPrevious]);
  // Two steps back from March 2024, where the rows had put the calendar.
  EXPECT_EQ(p->view().calendarMonth, 1);
  click(p, p->hits().calendar[panes::trading::kCalendarPrevious]);
  EXPECT_EQ(p->view().calendarYear, 2023);
  EXPECT_EQ(p->view().calendarMonth, 12);
  click(p, p->hits().calendar[panes::trading::kCalendarNext]);
  EXPECT_EQ(p->view().calendarYear, 2024);
  EXPECT_EQ(p->view().calendarMonth, 1);
  click(p, p->hits().modeButton);
  EXPECT_EQ(p->view().chartMode, 1);

  // A later request keeps the calendar where the user moved it.
  const uint64_t before = p->answersTaken();
  // The range buttons have consecutive ids, so this is the one for tab 4.
  p->onHeaderButton(CDockingAccountAnalysisWnd::kFirstRange + 4);
  ASSERT_TRUE(await(p, before));
  EXPECT_EQ(p->rangeTab(), 4);
  EXPECT_EQ(p->view().calendarMonth, 1);

  // Switching to an account without rows clears the rows and says how to get some.
  {
    std::lock_guard<std::mutex> guard(lock_);
    rows_.clear();
  }
  const uint64_t switched = p->answersTaken();
  p->applyAccountFilter("B001");
  ASSERT_TRUE(await(p, switched));
  EXPECT_EQ(p->analysedAccount(), "B001");
  EXPECT_TRUE(p->rows().empty());
  // Without rows the calendar has no month to show, and year 0 stands for that.
  EXPECT_EQ(p->view().calendarYear, 0);
  EXPECT_EQ(p->statusLine(), "暂无结算单数据 —— 点工具栏[下载结算单]拉取最近 6 个月");
}

TEST_F(AccountAnalysisPaneTest, ADownloadRunsOnceShowsItsProgressAndEndsWithARequery) {
  logIn("A1");
  days(2024, 3, 1, {100, -50});
  CDockingAccountAnalysisWnd* p = open();
  ASSERT_NE(p, nullptr);
  // Both calls come before any answer is taken, so the second one must be stopped by the running
  // state that the first has set.
  p->startSettlementDownload();
  p->startSettlementDownload();
  EXPECT_TRUE(p->downloading());
  // Counts log entries that begin with "906:"; rfind with position 0 matches at the start of the
  // text and nowhere else.
  const auto count906 = [&] {
    std::size_t n = 0;
    for (const std::string& a : asked()) n += a.rfind("906:", 0) == 0 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count906(), 1u) << "a running download is not asked again";

  uint64_t before = p->answersTaken();
  progress("A1", 3, 120, 0);
  ASSERT_TRUE(await(p, before));
  EXPECT_EQ(p->statusLine(), "正在下载结算单  3 / 120 天   20240315");
  progress("ZZ", 9, 120, 1);  // another account's record is ignored
  // Nothing is expected to arrive here, so the queue is drained once instead of waited on. The
  // count is read afterwards, which leaves the short record as the one thing that could still
  // change it. The record for ZZ carries the completed state and would have ended this download.
  proxy_test::QueuePoster::discard(ui_.drain());
  const uint64_t taken = p->answersTaken();
  // The bytes start with the right account id, so the record can be turned away for its length
  // alone.
  const unsigned char shortRecord[10] = {'A', '1'};
  proxy_->onCodedEvent(270, shortRecord, static_cast<int>(sizeof shortRecord));
  proxy_test::QueuePoster::discard(ui_.drain());
  EXPECT_EQ(p->answersTaken(), taken) << "a record shorter than a progress record reaches no one";
  p->onHeaderButton(CDockingAccountAnalysisWnd::kCancel);
  EXPECT_TRUE(p->downloading()) << "the line stays until the end arrives";
  EXPECT_EQ(p->statusText(), "已请求取消，等待当前查询结束");

  before = p->answersTaken();
  progress("A1", 4, 120, 2);
  // The end record is one answer and the rows it makes the pane ask for are the second. Waiting
  // for both also checks that the new rows do not wipe the message about the cancelled download.
  ASSERT_TRUE(await(p, before + 1)) << "the end and the rows asked again";
  EXPECT_FALSE(p->downloading());
  EXPECT_EQ(p->statusLine(), "已取消下载，已下载数据保留");
  const std::vector<std::string> sent = asked();
  // The first request came from opening the pane, the second from the end of the download.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "908:A1@0"), 2);

  // A download that ends with no statement at all says why the pane stays empty.
  {
    std::lock_guard<std::mutex> guard(lock_);
    rows_.clear();
  }
  p->startSettlementDownload();
  before = p->answersTaken();
  progress("A1", 120, 120, 1);
  ASSERT_TRUE(await(p, before + 1));
  EXPECT_TRUE(p->rows().empty());
  EXPECT_EQ(p->statusLine(),
            "下载完成, 但该账户近 6 个月没有结算单(模拟账户每个交易日收盘结算后才有), 有结算单后再点[下载结算单]");

  // A refused command says why and ends the download.
  {
    std::lock_guard<std::mutex> guard(lock_);
    downloadRefused_ = "已有下载在进行";
  }
  // The count is read before the start, because the refusal itself is the answer waited for.
  before = p->answersTaken();
  p->startSettlementDownload();
  ASSERT_TRUE(await(p, before));
  EXPECT_FALSE(p->downloading());
  EXPECT_EQ(p->statusLine(), "已有下载在进行");
}

TEST_F(AccountAnalysisPaneTest, ASavedCalendarWithoutAMonthWaitsForTheRowsAndANarrowPaneStacks) {
  logIn("A1");
  days(2024, 2, 1, {100, -40, 0, 25, 60});
  // The first reply stays in the queue until await() runs, so loadState() meets a calendar that no
  // rows have placed yet.
  CDockingAccountAnalysisWnd* p = open(RECT{0, 0, 900, 520}, false);
  ASSERT_NE(p, nullptr);
  Json::Value state;
  // The year comes without a month and the tab is out of range; the chart mode is the one complete
  // and valid value here and must still be taken over.
  state["analysis"]["calendarYear"] = 2024;
  state["analysis"]["chartMode"] = 2;
  state["analysis"]["rangeTab"] = 9;
  const uint64_t before = p->answersTaken();
  p->loadState(state);
  ASSERT_TRUE(await(p, before));
  EXPECT_EQ(p->view().chartMode, 2);
  EXPECT_EQ(p->rangeTab(), 1) << "an out-of-range tab is ignored";
  EXPECT_EQ(p->view().calendarYear, 2024) << "placed by the rows, not by the half-saved state";
  EXPECT_EQ(p->view().calendarMonth, 2);
  EXPECT_FALSE(p->stacked());

  // A width of 480 is too narrow for the side-by-side layout that 900 allows. The layout is then
  // run directly, so the areas read below belong to the new size.
  MoveWindow(p->hwnd(), 0, 0, 480, 400, true);
  p->layoutContent();
  EXPECT_TRUE(p->stacked());
  EXPECT_GT(p->contentHeight(), 400);
  EXPECT_LT(p->chartArea().bottom, p->calendarArea().top);
  const int top = p->chartArea().top;
  // Fifty notches down is far more than the content needs. The largest scroll position is the
  // content height less the 400 px that are visible. The chart's rectangle is given in window
  // coordinates and so moves up by the same amount.
  SendMessage(p->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120 * 50), 0);
  EXPECT_EQ(p->scrollPosition(), p->contentHeight() - 400) << "the content scrolls to its end and no further";
  EXPECT_EQ(p->chartArea().top, top - p->scrollPosition());
}

TEST_F(AccountAnalysisPaneTest, PicturesAtBothScales) {
  logIn("A1");
  // Twenty-nine profits fill February 2024 to its last day, with gains, losses and flat days, so
  // each kind of calendar cell is in the picture.
  days(2024, 2, 1, {1200, -800, 0, 350, 900, -1500, 400, 700, -200, 1000, 300, -600, 250, 800, 150, -300, 500, 0, 700,
                    -400, 900, 100, 600, -250, 300, 450, -100, 800, 200});
  // The second rectangle is 1350 by 780, which is 900 by 520 at scale 1.5. The third is narrow
  // enough to stack the calendar below the chart.
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 900, 520}, "account_analysis_pane"},
               {{1400, 100, 2750, 880}, "account_analysis_pane_150"},
               {{0, 0, 480, 560}, "account_analysis_pane_stacked"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingAccountAnalysisWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    paint(p);
    expectPicture(c.where, c.picture, 40, 1200);
    // Each pane is destroyed before the next one opens, while the login and the rows stay in place
    // for all three.
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
