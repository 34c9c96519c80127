// The multi-account balance pane offscreen, on a proxy whose funds pushes and logins the test feeds as
// the stream would: one column per logged-in account ("--" until its funds come), a total column for
// two or more whose equities are worked out from the summed parts, a logout taking its column away;
// the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "backend/account_ledger.h"
#include "panes/trading/multibalance/funds_total.h"
#include "panes/trading/multibalance/multi_balance_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/paint.h"
#include "trading_pane_fixture.h"

namespace {

using namespace trading_pane_test;
using panes::trading::CDockingMultiAccountBalanceWnd;

// Builds one account's funds with every part multiplied by scale, so that the sum of several
// accounts is the parts at the sum of their scales.
QKBalanceUpdate fundsOf(const char* account, double scale) {
  QKBalanceUpdate r{};
  std::snprintf(r.accountId, sizeof r.accountId, "%s", account);
  r.preBalance = 100000 * scale;
  r.deposit = 1000 * scale;
  r.withdraw = 500 * scale;
  r.closeProfit = 300 * scale;
  r.positionProfit = -200 * scale;
  r.commission = 10 * scale;
  r.cashIn = 5 * scale;
  r.premiumIn = 40 * scale;
  r.premiumOut = 15 * scale;
  r.currMargin = 20000 * scale;
  r.frozenMargin = 100 * scale;
  r.frozenCommission = 2 * scale;
  r.frozenCash = 3 * scale;
  // Figures a total must not simply add up.
  r.staticEquity = 1;
  // These four are deliberately unrelated to the parts. Adding up the available funds of two such
  // records would give 8, far from the figure worked out from the parts.
  r.balance = 2;
  r.dynamicEquity = 3;
  r.available = 4;
  return r;
}

// Scales 1 and 2 sum to 3, so each part is three times its base. Each equity then builds on the
// one before: static 301500, balance 301785, dynamic 301860 after premiums of +120 and -45,
// available 241545 after margin, frozen sums and fees. An empty map must give zeros.
TEST(MultiBalanceTotal, EquitiesComeFromTheSummedParts) {
  const std::map<std::string, QKBalanceUpdate> funds{{"A1", fundsOf("A1", 1)}, {"B2", fundsOf("B2", 2)}};
  const QKBalanceUpdate t = panes::trading::totalFunds(funds);
  EXPECT_DOUBLE_EQ(t.preBalance, 300000);
  EXPECT_DOUBLE_EQ(t.currMargin, 60000);
  EXPECT_DOUBLE_EQ(t.staticEquity, 300000 + 3000 - 1500);
  EXPECT_DOUBLE_EQ(t.balance, 301500 + 900 - 600 - 30 + 15);
  EXPECT_DOUBLE_EQ(t.dynamicEquity, 120 - 45 + 301785);
  EXPECT_DOUBLE_EQ(t.available, 301860 - 60000 - 300 - 6 - 9);
  EXPECT_DOUBLE_EQ(panes::trading::totalFunds({}).available, 0);
}

class MultiBalancePaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerMultiAccountBalancePaneType();
  }
  CDockingMultiAccountBalanceWnd* open(RECT r = RECT{0, 0, 560, 520}) {
    return make<CDockingMultiAccountBalanceWnd>(panes::trading::kMultiAccountBalancePaneType, r);
  }
  // Sends the record as raw bytes of event 320 and pumps messages until the pane has applied it.
  // The counter is read before the push, so an update applied straight away isn't missed.
  void feed(CDockingMultiAccountBalanceWnd* p, const QKBalanceUpdate& r) {
    const uint64_t before = p->updatesApplied();
    proxy_->onCodedEvent(320, reinterpret_cast<const unsigned char*>(&r), static_cast<int>(sizeof r));
    ASSERT_TRUE(PumpUntil([&] { return p->updatesApplied() > before; }, 30000));
  }
  // Counts the funds requests sent so far, over all accounts.
  std::size_t count106() {
    std::size_t n = 0;
    for (uint16_t c : command_->codes()) n += c == 106 ? 1 : 0;
    return n;
  }
};

TEST_F(MultiBalancePaneTest, ColumnsFollowTheAccountsAndTheTotalAddsThemUp) {
  logIn("A1");
  logIn("B2");
  CDockingMultiAccountBalanceWnd* p = open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->accounts(), (std::vector<std::string>{"A1", "B2"}));
  EXPECT_TRUE(p->totalShown());
  EXPECT_EQ(count106(), 2u) << "each account's worker is asked to publish its funds";
  EXPECT_EQ(p->valueText(16, 1), "--") << "no funds yet";

  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("A1", 1)));
  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("B2", 2)));
  // Columns 1 and 2 are A1 and B2, column 3 the total. The first cell shows an account's own
  // available funds as pushed, 4. The market-value equity is instead worked out from the parts,
  // 100000 + 1000 - 500 + 300 - 200 - 10 + 5 + 40 - 15 = 100620, and the risk ratio divides by
  // that and not by the pushed equity of 3.
  const struct {
    int32_t row, column;
    const char* text;
  } cells[] = {
      {16, 1, "4.00"},         // an account's own available funds
      {16, 3, "241545.00"},    // the total's, worked out again
      {5, 3, "301500.00"},     // static equity
      {6, 2, "600.00"},        // close profit
      {17, 1, "19.88%"},       // risk ratio: 20000 x 100 / 100620
      {20, 1, "100620.00"},    // market-value equity (no options)
      {1, 4, "--"},            // past the last column
  };
  for (const auto& c : cells) EXPECT_EQ(p->valueText(c.row, c.column), c.text) << c.row << "/" << c.column;

  // A record that is ignored leaves nothing to wait for, so a valid push follows it and the
  // counter must have moved by one, not two.
  QKBalanceUpdate anonymous = fundsOf("", 1);
  const uint64_t before = p->updatesApplied();
  proxy_->onCodedEvent(320, reinterpret_cast<const unsigned char*>(&anonymous), static_cast<int>(sizeof anonymous));
  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("A1", 1)));
  EXPECT_EQ(p->updatesApplied(), before + 1) << "a record naming no account is ignored";

  // A logout takes the account's column and the total away.
  QKAccountListUpdate out{};
  std::strcpy(out.accountId, "B2");
  out.kind = 2;
  // A logout also moves the update counter, and the wait below depends on that. With one account
  // left the total goes too, so column 2 lies past the end and reads "--".
  const uint64_t applied = p->updatesApplied();
  proxy_->onAccountListUpdate(out);
  ASSERT_TRUE(PumpUntil([&] { return p->updatesApplied() > applied; }, 30000));
  EXPECT_EQ(p->accounts(), std::vector<std::string>{"A1"});
  EXPECT_FALSE(p->totalShown());
  EXPECT_EQ(p->valueText(16, 2), "--");

  // A later login asks for its funds; its column comes with them.
  logIn("C3");
  // Two requests from opening plus one for C3; A1 is not asked again.
  EXPECT_EQ(count106(), 3u);
  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("C3", 1)));
  EXPECT_EQ(p->accounts(), (std::vector<std::string>{"A1", "C3"}));
}

TEST_F(MultiBalancePaneTest, TheTableFollowsEveryPush) {
  logIn("A1");
  CDockingMultiAccountBalanceWnd* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("A1", 1)));
  const HWND table = p->table().hwnd();
  // Waits out the first paint so that it can't pass for the redraw the loop looks for.
  ASSERT_TRUE(PumpUntil([&] { return PaintCount(table) > 0; }, 30000));
  // Both profits differ from the -200 already shown, so each push changes what the table has to
  // draw.
  for (const double profit : {-10.0, 30.0}) {
    QKBalanceUpdate moved = fundsOf("A1", 1);
    moved.positionProfit = profit;
    // Taken before feed(), which pumps messages itself and may already let the table paint.
    const int painted = PaintCount(table);
    ASSERT_NO_FATAL_FAILURE(feed(p, moved));
    EXPECT_TRUE(PumpUntil([&] { return PaintCount(table) > painted; }, 30000))
        << "the table is drawn again with the market's move " << profit;
  }
}

TEST_F(MultiBalancePaneTest, PicturesAtBothScales) {
  logIn("A1");
  logIn("B2");
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 560, 520}, "multi_balance_pane"}, {{1400, 100, 2240, 880}, "multi_balance_pane_150"}};
  // The second rectangle is 840 x 780, the first one times 1.5. Only A1 is fed, so the picture
  // also has an account still without funds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    SetCursorPos(3000, 3000);
    CDockingMultiAccountBalanceWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("A1", 1)));
    InvalidateRect(p->hwnd(), nullptr, false);
    p->table().refresh();
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

// Nobody is logged in, so there are no columns and the picture is of the waiting state.
TEST_F(MultiBalancePaneTest, WithoutAccountsItWaitsForTheWorkers) {
  const RECT where{0, 0, 560, 200};
  CDockingMultiAccountBalanceWnd* p = open(where);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->accounts().empty());
  InvalidateRect(p->hwnd(), nullptr, true);
  expectPicture(where, "multi_balance_pane_waiting", 40, 400);
}

}  // namespace
