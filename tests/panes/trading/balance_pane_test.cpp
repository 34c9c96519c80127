// The account balance pane offscreen, on a proxy whose funds pushes the test feeds as the stream
// would: the cells an account's exchange kind shows with their texts and colours, the account shown
// (chosen, else the only logged-in one), the picker offered only with two accounts logged in, a
// logout emptying the cells until the next push; the pictures at 1.0 and 1.5.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/kestrune_app.h"
#include "backend/account_ledger.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "panes/trading/balance/balance_items.h"
#include "panes/trading/balance/balance_pane.h"
#include "platform/ui/input.h"
#include "shared/records/ctp_account.h"
#include "trading_pane_fixture.h"
#include "ui/docking/workspace.h"

namespace {

using namespace trading_pane_test;
using panes::trading::BalanceItem;
using panes::trading::BalanceSubject;
using panes::trading::CDockingCTPAccountBalanceWnd;

// Funds records built here are checked in two ways: directly through buildBalanceItems, and
// through a pane whose proxy receives them as coded events. The pane fixture lists A1 (kind 0) and
// B2 (kind 3); logins, logouts and choose() then decide whose cells show. A further fixture docks
// the pane in a workspace so that its choice is written and read back. The record's own
// dynamicEquity, 499999, differs on purpose from the 502964.50 its other fields add up to, so a
// test can tell which of the two a cell shows.
QKBalanceUpdate fundsOf(const char* account) {
  QKBalanceUpdate r{};
  std::snprintf(r.accountId, sizeof r.accountId, "%s", account);
  r.deposit = 1000;
  r.preBalance = 500000;
  r.withdraw = 200;
  r.closeProfit = 1500;
  r.positionProfit = -300;
  r.commission = 45.5;
  r.cashIn = 10;
  r.premiumIn = 800;
  r.premiumOut = 300;
  r.optionLongValue = 1200;
  r.optionShortValue = 700;
  r.dynamicEquity = 499999;
  r.currMargin = 80000;
  r.available = 420000;
  r.futuresFloatProfit = -12.5;
  r.optionFloatProfit = 0;
  r.optionCloseProfit = 66.6;
  return r;
}

// Joins the labels in order with a "|" after each, the last included, so one string comparison
// catches a missing, extra or misplaced cell.
std::string labels(const std::vector<BalanceItem>& items) {
  std::string out;
  for (const BalanceItem& i : items) out += std::string(acpToUtf8(i.label.c_str())) + "|";
  return out;
}

// Returns a pointer into the given vector, or null when no cell has the label. It is good for as
// long as that vector lives: a result found in a temporary has to be used within the same
// expression.
const BalanceItem* find(const std::vector<BalanceItem>& items, const char* label) {
  for (const BalanceItem& i : items)
    if (std::string(acpToUtf8(i.label.c_str())) == label) return &i;
  return nullptr;
}

TEST(BalancePaneItems, EachExchangeKindShowsItsCells) {
  const QKBalanceUpdate r = fundsOf("A1");
  const std::string futures =
      "账号|上次结算准备金|动态权益(含期权)|期货浮动盈亏|期权浮动盈亏|保证金|可用资金|期货平仓盈亏|期权平仓盈亏|手续费|"
      "权利金(支出)|权利金(收入)|权利金(净)|";
  const std::string stockOptions =
      "账号|上次结算准备金|动态权益|期权浮动盈亏|保证金|可用资金|期权平仓盈亏|手续费|权利金(支出)|权利金(收入)|权利金(净)|";
  const std::string other =
      "账号|上次结算准备金|期权浮动盈亏|保证金|可用资金|期权平仓盈亏|手续费|权利金(支出)|权利金(收入)|权利金(净)|";
  // `shown` outranks the kind: {false, 3} expects the futures cells, although kind 3 with an
  // account shown gives the stock-option ones. Kinds 5 and 7 stand for the remaining kinds, whose
  // list has no equity cell. `expected` is a reference, so the strings above must outlive the
  // table.
  const struct {
    bool shown;
    int32_t kind;
    const std::string& expected;
  } cases[] = {{true, 0, futures}, {true, 1, futures}, {true, 2, futures}, {true, 4, futures}, {false, 3, futures},
               {true, 3, stockOptions}, {true, 5, other}, {true, 7, other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << (c.shown ? "" : " (no account shown)"));
    EXPECT_EQ(labels(panes::trading::buildBalanceItems(BalanceSubject{c.shown, "inv", c.kind}, &r)), c.expected);
  }
}

TEST(BalancePaneItems, ValuesReadAsTheTraderExpects) {
  QKBalanceUpdate r = fundsOf("A1");
  // A value that is not finite must read "-" in the neutral colour instead of being printed as a
  // number; NaN is tried here and negative infinity further down.
  r.optionCloseProfit = std::numeric_limits<double>::quiet_NaN();
  std::vector<BalanceItem> items = panes::trading::buildBalanceItems(BalanceSubject{true, "9001", 0}, &r);
  const struct {
    const char* label;
    const char* value;
    platform::ui::COLORREF colour;
  } cases[] = {
      {"账号", "9001", panes::trading::kBalanceNeutral},
      // 1000 + 500000 - 200 + 1500 - 300 - 45.5 + 10 + (800 - 300) + 1200 - 700
      {"动态权益(含期权)", "502964.50", panes::trading::kBalanceNeutral},
      {"期货浮动盈亏", "-12.50", panes::trading::kBalanceNegative},
      {"期权浮动盈亏", "0.00", panes::trading::kBalanceNeutral},
      {"期货平仓盈亏", "1500.00", panes::trading::kBalancePositive},
      {"期权平仓盈亏", "-", panes::trading::kBalanceNeutral},
      {"保证金", "80000.00", panes::trading::kBalanceNeutral},
      {"权利金(净)", "500.00", panes::trading::kBalanceNeutral},
  };
  // The kind 0 equity cell is the sum worked out in the table, not the record's 499999. The
  // colours show that sign matters for profit cells alone: -12.50 is negative, 1500.00 positive
  // and 0.00 neutral, while the margin of 80000.00 stays neutral.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const BalanceItem* item = find(items, c.label);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value, c.value);
    EXPECT_EQ(item->colour, c.colour);
  }
  r.optionFloatProfit = -std::numeric_limits<double>::infinity();
  // Kind 3 labels its equity cell differently, so the lookup below uses the shorter label.
  // Reassigning items also ends the life of the cells that find pointed to in the loop above.
  items = panes::trading::buildBalanceItems(BalanceSubject{true, "9001", 3}, &r);
  EXPECT_EQ(find(items, "期权浮动盈亏")->value, "-");
  EXPECT_EQ(find(items, "动态权益")->value, "499999.00") << "a stock-option account shows the record's own equity";

  // Without a record every value but the account reads "-"; without an account that reads "-" too.
  for (const BalanceSubject& s : {BalanceSubject{true, "9001", 0}, BalanceSubject{}}) {
    items = panes::trading::buildBalanceItems(s, nullptr);
    EXPECT_EQ(items.front().value, s.shown ? "9001" : "-");
    // Starts at 1 because the first cell is the account, which has been checked just before and
    // may hold a real value without a record.
    for (std::size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].value, "-") << acpToUtf8(items[i].label.c_str());
  }
}

class BalancePaneTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerBalancePaneType();
    // The list is global and outlives a test: TearDown empties it but keeps the object, so it is
    // created just when there is none. Entries left behind would be listed twice once the next
    // SetUp adds A1 and B2 again.
    if (!tillerbay::frontendAccountList) tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    listAccount("A1", "9001", 0);
    listAccount("B2", "7002", 3);
  }
  void TearDown() override {
    TradingPaneTest::TearDown();
    if (tillerbay::frontendAccountList) tillerbay::clearAccountList(*tillerbay::frontendAccountList);
  }
  static void listAccount(const char* id, const char* investor, int kind) {
    auto a = std::make_unique<CTPAccount>();
    std::snprintf(a->id, sizeof a->id, "%s", id);
    std::snprintf(a->investor_id, sizeof a->investor_id, "%s", investor);
    a->exchange_type = kind;
    tillerbay::frontendAccountList->push_back(std::move(a));
  }
  CDockingCTPAccountBalanceWnd* open(RECT r = RECT{0, 0, 560, 260}) {
    return make<CDockingCTPAccountBalanceWnd>(panes::trading::kBalancePaneType, r);
  }
  // Sends the record as the raw bytes of event 320 and waits for the pane to take it. The count is
  // read first, so a push taken during the call itself still counts. The pane counts a push
  // whether or not its account is the one shown, which is why tests can feed B2 while nothing is
  // chosen.
  void feed(CDockingCTPAccountBalanceWnd* p, const QKBalanceUpdate& r) {
    const uint64_t before = p->updatesTaken();
    proxy_->onCodedEvent(320, reinterpret_cast<const unsigned char*>(&r), static_cast<int>(sizeof r));
    ASSERT_TRUE(PumpUntil([&] { return p->updatesTaken() > before; }, 30000));
  }
  // Kind 2 is the update the pane's tests use as a logout. The zeroed record leaves its remaining
  // fields at 0, and strcpy relies on the id fitting accountId.
  void logOut(const char* account) {
    QKAccountListUpdate u{};
    std::strcpy(u.accountId, account);
    u.kind = 2;
    proxy_->onAccountListUpdate(u);
  }
  // UpdateWindow paints at once instead of leaving it to the message loop, so the tests can read
  // pickerRect or take a picture straight afterwards.
  static void repaint(CDockingCTPAccountBalanceWnd* p) {
    InvalidateRect(p->hwnd(), nullptr, false);
    UpdateWindow(p->hwnd());
  }
};

TEST_F(BalancePaneTest, TheSoleOrChosenAccountIsShownAndALogoutEmptiesItsCells) {
  logIn("A1");
  CDockingCTPAccountBalanceWnd* p = open();
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("A1")));
  repaint(p);
  EXPECT_EQ(p->shownAccount(), "A1");
  EXPECT_EQ(find(p->currentItems(), "可用资金")->value, "420000.00");
  EXPECT_TRUE(IsRectEmpty(p->pickerRect())) << "one account logged in: no picker";

  // A second login: nothing chosen shows no account, and the first cell offers the picker.
  logIn("B2");
  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("B2")));
  repaint(p);
  EXPECT_EQ(p->shownAccount(), "");
  EXPECT_EQ(find(p->currentItems(), "可用资金"), nullptr) << "no cell of dashes while no account is chosen";
  ASSERT_FALSE(IsRectEmpty(p->pickerRect()));
  const RECT icon = p->pickerRect();
  // Six pixels left of the icon's edge, so the click lands in the pane but outside the picker's
  // rectangle.
  SendMessage(p->hwnd(), WM_LBUTTONDOWN, 0x0001, MAKELPARAM(icon.left - 6, icon.top + 2));
  EXPECT_EQ(p->chosenAccount(), "") << "a click beside the icon is not the picker's";

  p->choose("B2");
  EXPECT_EQ(p->shownAccount(), "B2");
  EXPECT_EQ(labels(p->currentItems()).find("期货平仓盈亏"), std::string::npos) << "B2 trades stock options";
  EXPECT_EQ(p->currentItems().front().value, "7002");

  // The chosen account logs out: it stays chosen but the sole logged-in account shows; its record is
  // gone until the next push after it logs in again.
  logOut("B2");
  EXPECT_EQ(p->chosenAccount(), "B2");
  EXPECT_EQ(p->shownAccount(), "A1");
  // B2 shows again without a new choose(), since the choice outlived the logout. Its available
  // funds read "-" although 420000.00 was fed earlier, which proves that the old record was
  // dropped.
  logIn("B2");
  EXPECT_EQ(p->shownAccount(), "B2");
  EXPECT_EQ(find(p->currentItems(), "可用资金")->value, "-");
  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("B2")));
  EXPECT_EQ(find(p->currentItems(), "可用资金")->value, "420000.00");
}

TEST_F(BalancePaneTest, OpensWithTheProxysFundsAndANarrowPaneKeepsOneColumn) {
  logIn("A1");
  QKBalanceUpdate r = fundsOf("A1");
  // Sent directly and not through feed(), which needs an open pane whose count it can watch.
  proxy_->onCodedEvent(320, reinterpret_cast<const unsigned char*>(&r), static_cast<int>(sizeof r));
  CDockingCTPAccountBalanceWnd* p = open(RECT{0, 0, 40, 600});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(find(p->currentItems(), "保证金")->value, "80000.00") << "the funds the proxy held before the pane opened";
  repaint(p);  // one column, one cell per row: drawn without fault
  EXPECT_TRUE(IsRectEmpty(p->pickerRect()));
}

// The pane in a workspace of its own, so that its state file is written and read again by the next
// pane of the same id, as a restart restores it.
class BalancePaneRestartTest : public BalancePaneTest {
 protected:
  // The key is fixed, so state left on disk by an earlier run would be restored into the first
  // pane; the folder is emptied before the workspace is created.
  void SetUp() override {
    BalancePaneTest::SetUp();
    std::filesystem::remove_all(folder());
    ws_ = ui::docking::QKWorkspaceList::instance().createWorkspace(kKey, u"B", top(RECT{0, 0, 600, 300}).hwnd(), 31900);
    ASSERT_NE(ws_, nullptr);
    MoveWindow(ws_->manager.hwnd(), 0, 0, 600, 300, false);
    ws_->setVisible(true);
  }
  // The workspace goes before its folder is deleted, and both before the base teardown.
  void TearDown() override {
    ui::docking::QKWorkspaceList::instance().removeWorkspace(ws_);
    PumpFor(1);
    std::filesystem::remove_all(folder());
    BalancePaneTest::TearDown();
  }
  // Uses the same pane id, 1414, on each call, so a later pane finds the state the earlier one
  // saved. Returns null if the type does not match; callers assert on it.
  CDockingCTPAccountBalanceWnd* openDocked() {
    auto* p = dynamic_cast<CDockingCTPAccountBalanceWnd*>(
        createPaneByType(panes::trading::kBalancePaneType, u"funds", 1414, ws_->manager.hwnd()));
    if (p != nullptr) ws_->manager.dockPane(p, nullptr, 0.5f);
    return p;
  }
  // Flushes the state before closing, so the next openDocked reads the latest choice. The caller's
  // pointer must not be used afterwards; the tests overwrite it with the reopened pane.
  static void close(CDockingCTPAccountBalanceWnd* p) {
    p->flushWindowState();
    ASSERT_TRUE(p->canClose());
    p->closePane();
    PumpFor(1);
  }
  // Must end in the same kKey that createWorkspace receives, otherwise the clean-up would miss the
  // pane's state file.
  static std::filesystem::path folder() { return std::filesystem::path(appRootDir()) / "data" / "window" / kKey; }
  static constexpr const char* kKey = "balance_restart";
  ui::docking::QKWorkspace* ws_ = nullptr;
};

TEST_F(BalancePaneRestartTest, TheChosenAccountIsKeptAcrossARestartAndANonTextOneIsIgnored) {
  logIn("A1");
  logIn("B2");
  CDockingCTPAccountBalanceWnd* p = openDocked();
  ASSERT_NE(p, nullptr);
  p->choose("B2");
  ASSERT_NO_FATAL_FAILURE(close(p));
  p = openDocked();
  ASSERT_NE(p, nullptr);
  // Both accounts are logged in, so an unrestored choice would show no account at all; seeing B2
  // can come from the saved state alone.
  EXPECT_EQ(p->chosenAccount(), "B2");
  EXPECT_EQ(p->shownAccount(), "B2");

  Json::Value notText(Json::objectValue);
  notText["accountId"] = 42;
  // Puts a number where the account id's text belongs, in the pane's own section, then closes and
  // reopens so that it passes through the normal restore. The choice comes back empty and not as
  // "42": the number is ignored, not converted.
  ASSERT_TRUE(p->writeStateSection("state", notText, "balance"));
  ASSERT_NO_FATAL_FAILURE(close(p));
  p = openDocked();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->chosenAccount(), "");
  EXPECT_EQ(p->shownAccount(), "") << "two accounts logged in, none chosen";
}

TEST_F(BalancePaneTest, PicturesAtBothScales) {
  logIn("A1");
  logIn("B2");
  // The second rectangle is the first at scale 1.5: 560 by 260 becomes 840 by 390.
  struct Case {
    RECT where;
    const char* picture;
  } cases[] = {{{0, 0, 560, 260}, "balance_pane"}, {{1400, 100, 2240, 490}, "balance_pane_150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Parks the cursor outside both rectangles, so hovering cannot alter the picture.
    SetCursorPos(3000, 3000);
    CDockingCTPAccountBalanceWnd* p = open(c.where);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("A1")));
    // With two accounts logged in the pane shows no figures until one is chosen, so without this
    // the picture would be of the hint.
    p->choose("A1");
    repaint(p);
    expectPicture(c.where, c.picture, 40, 800);
    DestroyWindow(p->hwnd());
  }
}

// Two accounts logged in, none chosen: the pane says which account to choose and how, not a grid of
// "-"; once one is chosen its figures show.
TEST_F(BalancePaneTest, TraderReadsWhichAccountToChooseAndHow) {
  logIn("A1");
  logIn("B2");
  const RECT where{0, 0, 560, 260};
  SetCursorPos(3000, 3000);
  CDockingCTPAccountBalanceWnd* p = open(where);
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(feed(p, fundsOf("A1")));
  repaint(p);
  EXPECT_EQ(acpToUtf8(p->choiceHint().c_str()), std::string("已登录 2 个账户: 点击\"账号\"旁的图标, 选择要查看资金的账户"));
  const std::vector<BalanceItem> items = p->currentItems();
  // A single cell, the account's, remains while none is chosen. The assertion also guards items[0]
  // below.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(acpToUtf8(items[0].value.c_str()), std::string("未选择"));
  EXPECT_FALSE(IsRectEmpty(p->pickerRect())) << "the icon the hint names";
  expectPicture(where, "balance_pane_choose_account", 40, 800);
  // Nothing is fed after this choice, so the figures checked below come from the push the pane
  // took while no account was shown.
  p->choose("A1");
  EXPECT_EQ(p->choiceHint(), "");
  EXPECT_EQ(find(p->currentItems(), "可用资金")->value, "420000.00");
  DestroyWindow(p->hwnd());
}

}  // namespace
