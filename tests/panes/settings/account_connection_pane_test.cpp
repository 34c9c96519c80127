// The account connection pane offscreen against the real back end on the paper CTP: its pictures at
// scales 1.0 and 1.5; the paper account logged in and out through its connect cell, another account's
// log-in refused beside it and its delete icon inert meanwhile; a rename stored by the back end (a
// blank name refused, the same name sending nothing); a delete confirmed removes the account.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "answering_pages.h"
#include "backend/account_commands.h"
#include "backend/account_lifecycle.h"
#include "core/code_page.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "paper_ui_fixture.h"
#include "platform/os/code_page.h"
#include "platform/ui/input.h"
#include "platform/ui/testing.h"
#include "proxy_test_support.h"
#include "transport/proxy/sender_records.h"
#include "transport/proxy/client_proxy.h"

namespace {

using namespace settings_ui_test;
using panes::settings::CDockingAccountConnectionWnd;

// Drives the connection pane through mouse messages and reads the result from three places: the
// pane's own rows, the proxy with its back end, and the message boxes. A test makes the pane,
// waits for its first reload, clicks a cell and then pumps messages until the expected state
// appears, because answers arrive asynchronously. The reload counter marks when a change has come
// back, so it is read before the action that should raise it. A derived fixture swaps the real
// back end for a scripted transport to produce a refused stop.
class AccountConnectionPaneTest : public PaperUiTest {
 protected:
  void SetUp() override {
    SettingsUiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(bootPaper(29671, 29672));
  }
  // The pane type is registered before it is created by name, and the row list is ready only after
  // the first reload, hence the wait. A null return means creation failed; a reload that times out
  // is recorded as a failure but still returns the pane.
  CDockingAccountConnectionWnd* make(RECT r, uint32_t paneId = 1053) {
    panes::settings::registerAccountConnectionPaneType();
    auto& host = top(r);
    auto* p = static_cast<CDockingAccountConnectionWnd*>(
        createPaneByType(panes::settings::kAccountConnectionPaneType, u"connections", paneId, host.hwnd()));
    if (p == nullptr) return nullptr;
    MoveWindow(p->hwnd(), 0, 0, r.right - r.left, r.bottom - r.top, false);
    ShowWindow(p->hwnd(), SW_SHOW);
    UpdateWindow(p->hwnd());
    EXPECT_TRUE(uit::PumpUntil([&] { return p->reloads() > 0; }, 20000));
    return p;
  }
  // A missing id records a failure and yields 0, so the test runs on with the first row instead of
  // an index past the end.
  static std::size_t rowOf(CDockingAccountConnectionWnd* p, const char* id) {
    for (std::size_t i = 0; i < p->accounts().size(); ++i)
      if (std::string(p->accounts()[i].accountId) == id) return i;
    ADD_FAILURE() << id << " is not listed";
    return 0;
  }
  // The index counts accounts from 0 while the table's account rows start at 1, so account 0 is
  // row 1. The click lands in the middle of the cell; SendMessage returns once each message is
  // handled, so the click's direct effects are in place afterwards.
  static void clickCell(CDockingAccountConnectionWnd* p, std::size_t index, int column) {
    const UiScaleScope scale(p->table().hwnd());
    const RECT cell = p->table().cellRect(static_cast<int32_t>(index + 1), column);
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessage(p->table().hwnd(), WM_LBUTTONDOWN, 0x0001, at);
    SendMessage(p->table().hwnd(), WM_LBUTTONUP, 0, at);
  }
  // Asks the back end through the proxy, so a test can tell what was really stored from what the
  // pane merely shows.
  std::vector<QKAccountConfig> stored() {
    std::vector<QKAccountConfig> rows;
    EXPECT_EQ(front_->proxy->queryAccountList(kLocalUserId, rows), 0);
    return rows;
  }
};

TEST_F(AccountConnectionPaneTest, AccountConnectionPanePicturesAtBothScales) {
  // The second rectangle is the first enlarged by 1.5: 820 by 240 becomes 1230 by 360 (2630 - 1400
  // and 460 - 100). Both pictures therefore show the same layout, at different scales.
  const struct {
    RECT where;
    uint32_t paneId;
    const char* picture;
  } cases[] = {{{0, 0, 820, 240}, 1053, "account_connection_pane"},
               {{1400, 100, 2630, 460}, 1054, "account_connection_pane_150"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    // The pointer is parked outside both rectangles before the pane appears, so no hover effect
    // gets into the picture.
    SetCursorPos(3000, 3000);
    CDockingAccountConnectionWnd* p = make(c.where, c.paneId);
    ASSERT_NE(p, nullptr);
    // Stops the case before row 0 is read if the list came back short.
    ASSERT_EQ(p->accounts().size(), 2u);
    EXPECT_STREQ(p->accounts()[0].accountId, "ctp-far") << "CTP accounts come first";
    RECT r;
    GetWindowRect(p->hwnd(), &r);
    expectPicture(r, c.picture, 40, 600);
  }
}

TEST_F(AccountConnectionPaneTest, AccountConnectionPaneLogsThePaperAccountInAndOutAndRefusesAnotherBesideIt) {
  CDockingAccountConnectionWnd* p = make(RECT{0, 0, 820, 240});
  ASSERT_NE(p, nullptr);
  const std::size_t paper = rowOf(p, kPaperAccountId), far = rowOf(p, "ctp-far");
  // Nothing is stored before the log-in, which makes the later "100/0" a result of this start.
  EXPECT_EQ(settings_paper_test::storedRiskOptions(kLocalUserId, kPaperAccountId), "");
  clickCell(p, paper, CDockingAccountConnectionWnd::kConnect);
  ASSERT_TRUE(uit::PumpUntil([&] { return p->accountState(p->accounts()[paper]) == 2; }, 120000));
  // Before the start the account's two limits were read and stored back.
  EXPECT_TRUE(uit::PumpUntil(
      [&] {
        return settings_paper_test::storedRiskOptions(kLocalUserId, kPaperAccountId) == "100/0";
      },
      20000))
      << settings_paper_test::storedRiskOptions(kLocalUserId, kPaperAccountId);
  EXPECT_TRUE(uit::PumpUntil([&] { return !p->book().pending(kPaperAccountId); }, 20000));

  // The paper account is now logged in and no longer pending, so the refusal comes from
  // exclusivity and not from a log-in still under way.
  clickCell(p, far, CDockingAccountConnectionWnd::kConnect);
  EXPECT_EQ(takeBox(), "账户登录|模拟回测不能与其他账户同时登录，请先注销当前账户。");
  clickCell(p, paper, CDockingAccountConnectionWnd::kDelete);
  EXPECT_EQ(takeBox(), "(no box)") << "a logged-in account is not deleted";

  // On a logged-in account the same connect cell asks to log out. The argument of takeBox picks
  // the answer: 3 declines and leaves the account as it was, 2 confirms.
  clickCell(p, paper, CDockingAccountConnectionWnd::kConnect);
  EXPECT_EQ(takeBox(3), "账户注销确认|确定注销账户 模拟回测 吗?");
  EXPECT_TRUE(front_->proxy->isAccountLoggedIn(kPaperAccountId)) << "否 keeps it";
  clickCell(p, paper, CDockingAccountConnectionWnd::kConnect);
  EXPECT_EQ(takeBox(2), "账户注销确认|确定注销账户 模拟回测 吗?");
  // The row is looked up again on each poll, since the list may be reloaded while the log-out
  // runs. The pane's state and the account's run state are awaited separately because one can
  // change before the other.
  EXPECT_TRUE(uit::PumpUntil([&] { return p->accountState(p->accounts()[rowOf(p, kPaperAccountId)]) == 0; }, 60000));
  EXPECT_TRUE(uit::PumpUntil([&] { return getAccountRunState(kPaperAccountId) != 2; }, 60000));
}

// The steps build on each other: the rename comes first, and both delete prompts must then carry
// the new name 近端.
TEST_F(AccountConnectionPaneTest, AccountConnectionPaneRenamesInPlaceAndDeletesAConfirmedAccount) {
  CDockingAccountConnectionWnd* p = make(RECT{0, 0, 820, 240});
  ASSERT_NE(p, nullptr);
  const int32_t row = static_cast<int32_t>(rowOf(p, "ctp-far") + 1);
  EXPECT_FALSE(p->validateCellEdit(&p->table(), row, CDockingAccountConnectionWnd::kName, " \t "));
  EXPECT_TRUE(p->validateCellEdit(&p->table(), row, CDockingAccountConnectionWnd::kName, "x"));
  // Cell text is in GBK while the account records hold UTF-8, so the text is converted before it
  // is compared. The buffer is then handed back unchanged as the edit that must send nothing.
  char text[128];
  p->getCellText(&p->table(), row, CDockingAccountConnectionWnd::kName, text, sizeof text);
  EXPECT_EQ(platform::os::gbkToUtf8(text), "远端");

  const int before = p->reloads();
  p->commitCellEdit(&p->table(), row, CDockingAccountConnectionWnd::kName, text);
  // Gives a request sent by mistake some time to come back and raise the counter before it is
  // compared.
  PumpFor(20);
  EXPECT_EQ(p->reloads(), before) << "the same name sends nothing";
  p->commitCellEdit(&p->table(), row, CDockingAccountConnectionWnd::kName, utf8ToAcpString("近端").c_str());
  ASSERT_TRUE(uit::PumpUntil([&] { return p->reloads() > before; }, 20000));
  EXPECT_STREQ(p->accounts()[rowOf(p, "ctp-far")].accountName, "近端");
  std::string storedName;
  for (const QKAccountConfig& r : stored())
    if (std::string(r.accountId) == "ctp-far") storedName = r.accountName;
  EXPECT_EQ(storedName, "近端");

  clickCell(p, rowOf(p, "ctp-far"), CDockingAccountConnectionWnd::kDelete);
  EXPECT_EQ(takeBox(3), "删除账户|请问你是否要删除账户 近端 ?");
  EXPECT_EQ(stored().size(), 2u) << "否 sends nothing";
  // The counter is read again because the rename has already raised it; an older value would end
  // the wait at once.
  const int beforeDelete = p->reloads();
  clickCell(p, rowOf(p, "ctp-far"), CDockingAccountConnectionWnd::kDelete);
  EXPECT_EQ(takeBox(2), "删除账户|请问你是否要删除账户 近端 ?");
  ASSERT_TRUE(uit::PumpUntil([&] { return p->reloads() > beforeDelete; }, 20000));
  EXPECT_EQ(p->accounts().size(), 1u);
  EXPECT_EQ(stored().size(), 1u);
}

// A back end that answers every command but the stop (121), which it refuses: it lists one CTP account
// "c1", which the proxy counts as logged in.
class AccountConnectionPaneStopTest : public AccountConnectionPaneTest {
 protected:
  using Answering = proxy_test::AnsweringCommandTransport;
  // Skips the parent fixture's SetUp, so no real back end is booted; the proxy made here takes its
  // place. The previous user is saved before being replaced, and the account is marked as logged
  // in before a pane exists, so the pane's first click is a log-out.
  void SetUp() override {
    SettingsUiTest::SetUp();
    savedUser_ = signedInUser();
    setSignedInUser(SignedInUser{kLocalUserId, {}, {}, {}});
    auto transport = std::make_unique<Answering>();
    // Code 100 is answered with a one-row account page, which fills the pane's list. Other codes
    // except 121 succeed with 0, so the refused stop is the sole error in the test.
    transport->responder = [](const QKCommand& c) {
      if (c.code == 121) return Answering::response(2008, "后端忙");
      if (c.code == 100) return answeredPage(sizeof(QKAccountConfig), &account(), 1);
      return Answering::response(0);
    };
    proxy_ = std::make_unique<QKClientProxy>(std::move(transport), nullptr);
    installClientProxy(proxy_.get());
    QKAccountListUpdate in{};
    std::snprintf(in.accountId, sizeof in.accountId, "c1");
    in.kind = 1;
    proxy_->onAccountListUpdate(in);
    ASSERT_TRUE(proxy_->isAccountLoggedIn("c1"));
  }
  // The order matters: the parent's clean-up still runs with the proxy installed, and the global
  // pointer is cleared before the proxy is destroyed, so it never points to a dead object.
  void TearDown() override {
    AccountConnectionPaneTest::TearDown();
    installClientProxy(nullptr);
    proxy_.reset();
  }
  // A function-local static gives the record a fixed address for the life of the program, so the
  // responder can hand out a pointer to it on each request.
  static const QKAccountConfig& account() {
    static const QKAccountConfig a = [] {
      QKAccountConfig c{};
      std::snprintf(c.accountId, sizeof c.accountId, "c1");
      std::snprintf(c.userId, sizeof c.userId, "%s", kLocalUserId);
      std::snprintf(c.accountName, sizeof c.accountName, "期货一");
      std::snprintf(c.brokerId, sizeof c.brokerId, "9999");
      std::snprintf(c.investorId, sizeof c.investorId, "880001");
      return c;
    }();
    return a;
  }
  std::unique_ptr<QKClientProxy> proxy_;
};

TEST_F(AccountConnectionPaneStopTest, AccountConnectionPaneShowsAStopTheBackEndRefused) {
  CDockingAccountConnectionWnd* p = make(RECT{0, 0, 820, 240});
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->accounts().size(), 1u);
  // Confirming the prompt sends the stop, which the transport refuses with 2008.
  clickCell(p, 0, CDockingAccountConnectionWnd::kConnect);
  EXPECT_EQ(takeBox(2), "账户注销确认|确定注销账户 期货一 吗?");
  // The stop runs as a job of the pane; its answer comes back as a box.
  ASSERT_TRUE(uit::PumpUntil([] { return dynamic_cast<ui::controls::CPopupConfirmWnd*>(Window::fromHandle(GetActiveWindow())); },
                             20000));
  EXPECT_EQ(takeBox(), "账户注销失败|注销账户 期货一 失败, 账户仍在登录中。");
  // A refused stop must change neither view: the proxy still counts the account as logged in, and
  // the pane keeps showing state 2.
  EXPECT_TRUE(proxy_->isAccountLoggedIn("c1"));
  EXPECT_EQ(p->accountState(p->accounts()[0]), 2) << "still shown logged in";
}

}  // namespace
