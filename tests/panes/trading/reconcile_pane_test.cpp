// The strategy/position reconciliation pane offscreen, on a proxy whose command transport answers 905
// with rows the test scripts and whose answers run when the test empties the UI queue: the cells and
// descriptions of each kind of row, the first answering account selected, the "only unbalanced"
// filter, a click choosing another account, summary pushes coalesced into one round, and pictures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "panes/trading/reconcile/reconcile_pane.h"
#include "proxy_test_support.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingStrategyPositionReportWnd;
namespace pt = panes::trading;

// The short form of a row: {7, 2, 3, 1} is strategy 7 with 2 lots in its leg, 3 at the broker and
// 1 broken lot, with no expiry mark and side 1.
struct Leg {
  int64_t strategy;
  int legLots, broker, broken = 0, mark = 0;
  int side = 1;
};

QKStrategyPosReconcileRow row(const Leg& l) {
  // Zeroing the row first gives the fields not set below a fixed value, so the cells do not depend
  // on stack contents.
  QKStrategyPosReconcileRow r{};
  r.strategyId = l.strategy;
  // The name goes in as the ANSI code page text that the utf8 helper converts back.
  std::snprintf(r.strategyName, sizeof r.strategyName, "%s", utf8ToAcpString("螺纹套利").c_str());
  std::snprintf(r.contract, sizeof r.contract, "rb2410");
  std::snprintf(r.userId, sizeof r.userId, "trader");
  r.side = l.side;
  r.legLots = l.legLots;
  r.liveRemaining = l.broker;
  // Positive when the strategy holds more than the broker: 5 against 3 gives 2, and 2 against 3
  // gives -1.
  r.difference = l.legLots - l.broker;
  // Set only for a position without a strategy. A row such as {7, 5, 3} differs by 2 lots with
  // this flag at 0, so its red cells must come from the other fields.
  r.mismatch = l.strategy == 0 ? 1 : 0;
  r.danglingLots = l.broken;
  // In the closed rows below, 2 reads as expired, 1 shows the expiry date and 0 adds nothing. The
  // stamp is the same in each row, so the mark alone decides.
  r.contractState = l.mark;
  r.expiryStamp = 1718841600;  // 2024-06-20 08:00 China time
  return r;
}

std::string utf8(const pt::ReconcileCell& c) { return acpToUtf8(c.text.c_str()); }

TEST(ReconcilePaneCells, EachKindOfRowReadsAsTheTraderExpects) {
  // Broken lots are told first and a remaining difference after them: {7, 2, 3, 1} names 1 broken
  // lot and then 1 extra lot at the broker. Equal lots with a broken one still count as a problem,
  // which is why {7, 3, 3, 1} reads "+0" in red and not "0" in white.
  const struct {
    Leg leg;
    const char* strategy;
    const char* difference;
    platform::ui::COLORREF differenceColour;
    const char* description;
    platform::ui::COLORREF descriptionColour;
  } cases[] = {
      {{7, 5, 3}, "7 螺纹套利", "+2", pt::kReconcileRed, "策略多2手无对应持仓", pt::kReconcileRed},
      {{7, 2, 3, 1}, "7 螺纹套利", "-1", pt::kReconcileRed, "策略撇腿1手需手工处理; 另持仓多1手无对应策略", pt::kReconcileRed},
      {{7, 4, 3, 2}, "7 螺纹套利", "+1", pt::kReconcileRed, "策略撇腿2手需手工处理; 另策略多1手无对应持仓", pt::kReconcileRed},
      {{7, 3, 3, 1}, "7 螺纹套利", "+0", pt::kReconcileRed, "策略撇腿1手需手工处理", pt::kReconcileRed},
      {{7, 0, 0}, "7 螺纹套利", "0", pt::kReconcileWhite, "已平", pt::kReconcileGrey},
      {{7, 0, 0, 0, 2}, "7 螺纹套利", "0", pt::kReconcileWhite, "已平（腿已到期）", pt::kReconcileGrey},
      {{7, 0, 0, 0, 1}, "7 螺纹套利", "0", pt::kReconcileWhite, "已平（06-20 到期）", pt::kReconcileGrey},
      {{7, 3, 3}, "7 螺纹套利", "0", pt::kReconcileWhite, "", pt::kReconcileGrey},
      {{0, 0, 3}, "—", "-3", pt::kReconcileRed, "持仓多3手无对应策略", pt::kReconcileRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const QKStrategyPosReconcileRow r = row(c.leg);
    EXPECT_EQ(utf8(pt::detailCell(r, pt::kDetStrategy)), c.strategy);
    // The difference is plain ASCII, so it is compared without converting the code page.
    EXPECT_EQ(pt::detailCell(r, pt::kDetDifference).text, c.difference);
    EXPECT_EQ(pt::detailCell(r, pt::kDetDifference).colour, c.differenceColour);
    EXPECT_EQ(utf8(pt::detailCell(r, pt::kDetDescription)), c.description);
    EXPECT_EQ(pt::detailCell(r, pt::kDetDescription).colour, c.descriptionColour);
  }
  // With strategy 0 there is no leg to count, so the cell shows a dash and not "0".
  EXPECT_EQ(utf8(pt::detailCell(row({0, 0, 3}), pt::kDetLegPosition)), "—");
  EXPECT_EQ(pt::detailCell(row({7, 1, 1, 0, 0, 1}), pt::kDetLegDirection).colour, pt::kReconcileRed);
  EXPECT_EQ(utf8(pt::detailCell(row({7, 1, 1, 0, 0, -1}), pt::kDetLegDirection)), "空");
  const pt::ReconcileSummary s{"8001", "2024-06-10 09:00:00", 1, 4};
  // The mismatch cell is red even in a row that is not selected, while the item count changes
  // colour with the selection.
  EXPECT_EQ(pt::summaryCell(s, pt::kSumMismatch, false, "").colour, pt::kReconcileRed);
  EXPECT_EQ(pt::summaryCell(s, pt::kSumItems, false, "").colour, pt::kReconcileGrey);
  EXPECT_EQ(pt::summaryCell(s, pt::kSumItems, true, "").colour, pt::kReconcileWhite) << "the selected account";
}

class ReconcilePaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    pt::registerReconcilePaneType();
    // Installed before an account logs in, so the first query already finds the scripted rows. The
    // lock is the one script() takes, so rows are not replaced while an answer is being built from
    // them.
    command_->responder = [this](const QKCommand& c) {
      std::lock_guard<std::mutex> guard(scriptMutex_);
      // Other commands are answered with result 0 and no rows.
      if (c.code != 905) return proxy_test::AnsweringCommandTransport::response(0);
      // An account without a script gets an empty list from the map, so its answer is a valid one
      // with no rows rather than an error.
      const std::vector<QKStrategyPosReconcileRow>& rows = script_[c.accountId];
      std::vector<unsigned char> body(24 + sizeof(QKStrategyPosReconcileRow) * rows.size());
      const auto n = static_cast<int32_t>(rows.size());
      // Six 32-bit values make the 24 bytes in front of the rows: the header's size, the size of
      // one row, the row count twice and two zeros. Row size and count must match the bytes copied
      // behind them.
      const int32_t header[6] = {24, static_cast<int32_t>(sizeof(QKStrategyPosReconcileRow)), n, n, 0, 0};
      std::memcpy(body.data(), header, sizeof header);
      // An empty vector may give a null pointer, which memcpy must not be handed even for zero
      // bytes.
      if (!rows.empty()) std::memcpy(body.data() + 24, rows.data(), sizeof(QKStrategyPosReconcileRow) * rows.size());
      return proxy_test::AnsweringCommandTransport::response(0, "", body.data(), static_cast<int32_t>(body.size()));
    };
    // The accounts are listed but not logged in; each test logs in those it needs.
    for (const char* a : {"8001", "8002", "8003"}) listAccount(a, "");
  }
  void TearDown() override {
    TradingPaneTest::TearDown();
    // The account list is global, so it is emptied here to keep these accounts out of the next
    // test.
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  }
  void script(const char* account, std::vector<QKStrategyPosReconcileRow> rows) {
    std::lock_guard<std::mutex> guard(scriptMutex_);
    script_[account] = std::move(rows);
  }
  // Counts queries sent, not answers taken, so it shows a superfluous query even before its answer
  // is handled.
  std::size_t asked() {
    std::lock_guard<std::mutex> guard(command_->mutex);
    std::size_t n = 0;
    for (const QKCommand& c : command_->sent) n += c.code == 905 ? 1 : 0;
    return n;
  }
  // The number is a total since the pane opened, not a further amount: a test that waited for 4
  // passes 5 for one more. Emptying the queue inside the condition is what lets the pane take its
  // answers. The assertion ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void answer(CDockingStrategyPositionReportWnd* p, uint64_t answers) {
    ASSERT_TRUE(PumpUntil([&] {
      proxy_test::QueuePoster::discard(ui_.drain());
      return p->answersTaken() >= answers;
    }, 30000));
  }
  CDockingStrategyPositionReportWnd* open(RECT r = RECT{0, 0, 900, 320}) {
    return make<CDockingStrategyPositionReportWnd>(pt::kReconcilePaneType, r);
  }
  proxy_test::QueuePoster ui_;
  std::mutex scriptMutex_;
  std::map<std::string, std::vector<QKStrategyPosReconcileRow>> script_;
};

TEST_F(ReconcilePaneTest, TheFirstAnswerIsSelectedTheFilterKeepsWhatNeedsAttentionAndAClickSwitches) {
  CDockingStrategyPositionReportWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->hint(), "等待账户登录完成后自动对账…");
  EXPECT_EQ(p->summaryTable().rowCount, 0);
  EXPECT_EQ(asked(), 0u) << "no account logged in";
  // The pane without accounts is closed first, so the queries and answers below belong to the
  // second pane alone.
  DestroyWindow(p->hwnd());

  for (const char* a : {"8001", "8002", "8003"}) logIn(a);
  // One row off by 2 lots, one balanced, and one closed with expiry mark 1: three items, one of
  // them unbalanced. The scripts must be in place before the pane opens and asks.
  script("8001", {row({7, 5, 3}), row({7, 3, 3}), row({8, 0, 0, 0, 1})});
  script("8002", {row({9, 1, 1})});
  script("8003", {});
  p = open();
  ASSERT_NE(p, nullptr);
  // Three summaries, then the first answering account's rows.
  ASSERT_NO_FATAL_FAILURE(answer(p, 4));
  EXPECT_EQ(p->summaries().size(), 3u);
  EXPECT_EQ(p->selectedAccount(), "8001");
  EXPECT_EQ(p->summaries()[0].unbalanced, 1);
  EXPECT_EQ(p->summaries()[0].items, 3);
  EXPECT_EQ(p->visibleRows().size(), 3u);
  EXPECT_EQ(p->hint(), "");

  // The filter keeps the row with difference 2 and the closed row with mark 1, and drops 3 against
  // 3. Pressing the same button again brings the third row back.
  p->onHeaderButton(1);
  ASSERT_EQ(p->visibleRows().size(), 2u) << "the balanced row without an expiry mark is hidden";
  EXPECT_EQ(p->visibleRows()[0].difference, 2);
  EXPECT_EQ(p->visibleRows()[1].contractState, 1);
  EXPECT_EQ(p->detailTable().rowCount, 2);
  p->onHeaderButton(1);
  EXPECT_EQ(p->visibleRows().size(), 3u);

  // Table row 2 is summaries()[1], because the table counts its rows from 1.
  const RECT cell = p->summaryTable().cellRect(2, pt::kSumItems);
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  // The pointer moves to the centre of the cell before the button goes down and up, as in a real
  // click.
  SendMessage(p->summaryTable().hwnd(), WM_MOUSEMOVE, 0, at);
  SendMessage(p->summaryTable().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
  SendMessage(p->summaryTable().hwnd(), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(p->selectedAccount(), p->summaries()[1].accountId);
  // The fifth answer in total: the rows of the account just clicked.
  ASSERT_NO_FATAL_FAILURE(answer(p, 5));
  // Either remaining account may stand second in the summary. 8002 has one row and 8003 has none,
  // so the expected count follows the account found there.
  EXPECT_EQ(p->visibleRows().size(), p->summaries()[1].accountId == "8002" ? 1u : 0u);
}

TEST_F(ReconcilePaneTest, SummaryPushesAreTakenAsOneRoundOfQueries) {
  logIn("8001");
  logIn("8002");
  CDockingStrategyPositionReportWnd* p = open();
  ASSERT_NE(p, nullptr);
  // Two summaries and the rows of the selected account.
  ASSERT_NO_FATAL_FAILURE(answer(p, 3));
  const std::size_t before = asked();
  QKStrategyPosReconcileSummary push{};
  std::snprintf(push.accountId, sizeof push.accountId, "8001");
  // The three pushes arrive without the message loop running in between, so they can be gathered.
  // A round for each would make six queries instead of two.
  for (int i = 0; i < 3; ++i) proxy_->onCodedEvent(260, reinterpret_cast<const unsigned char*>(&push), static_cast<int>(sizeof push));
  ASSERT_TRUE(PumpUntil([&] { return asked() >= before + 2; }, 30000));
  // The wait above ends as soon as two queries are out; the extra time lets a surplus round show
  // up before the exact count is checked.
  PumpFor(50);
  EXPECT_EQ(asked(), before + 2) << "one query per logged-in account for the three pushes";
}

TEST_F(ReconcilePaneTest, PicturesAtBothScales) {
  logIn("8001");
  logIn("8002");
  // One row too many for the strategy, one with a broken leg, one closed and expired, and a
  // position without a strategy on side -1, so the picture covers the different colours and texts.
  script("8001", {row({7, 5, 3}), row({7, 2, 3, 1}), row({7, 0, 0, 0, 2}), row({0, 0, 3, 0, 0, -1})});
  script("8002", {row({9, 1, 1})});
  struct Case {
    // The second rectangle is 900 by 400, not the first one enlarged, so the two pictures differ
    // in layout as well as in scale.
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 900, 300}, "reconcile_pane"}, {{1400, 100, 2300, 500}, "reconcile_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingStrategyPositionReportWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    // A fixed time keeps the picture the same from run to run. It is set before the answers are
    // taken, which happens only when the queue is emptied below.
    p->setClock([] { return std::string("2024-06-10 09:30:00"); });
    ASSERT_NO_FATAL_FAILURE(answer(p, 3));
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

}  // namespace
