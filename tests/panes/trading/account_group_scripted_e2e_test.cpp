// The account group pane and the follow deviation pane on the real back end in this process, with two
// CTP accounts whose broker fronts are the scripted front (never the paper account): both log in, a
// group of the two is created, filled and saved through the pane and read back from the back end, and
// the deviation pane polls both accounts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_services.h"
#include "app/signed_in_user.h"
#include "backend/account_commands.h"
#include "core/code_page.h"
#include "panes/trading/deviations/follow_deviation_pane.h"
#include "panes/trading/groups/account_group_model.h"
#include "panes/trading/groups/account_group_pane.h"
#include "paper_front_end.h"
#include "platform/ui/testing.h"
#include "scripted_front.h"
#include "scripted_front_accounts.h"
#include "settings_ui_fixture.h"

namespace {

using namespace settings_ui_test;
using panes::trading::CDockingAccountGroupSettingWnd;
using platform::ui::testing::PumpUntil;

using scripted_accounts::rbInstrument;
using scripted_accounts::scriptedCtpAccount;

// Runs the two panes against a front end booted in this process, whose CTP interface libraries are
// symlinks to the scripted front. SetUp goes in order: script the exchange, instrument and funds
// records, boot, link the libraries, set the signed-in user, then save the two accounts. The test
// logs both accounts in before it opens a pane. Waiting is done by pumping the UI and draining
// front_ until a login state or a pane's answer count changes, so an action's count has to be read
// before the action.
class AccountGroupScriptedTest : public SettingsUiTest {
 protected:
  void SetUp() override {
    SettingsUiTest::SetUp();
    scripted::front().reset();
    CThostFtdcExchangeField shfe;
    std::memset(&shfe, 0, sizeof shfe);
    std::snprintf(shfe.ExchangeID, sizeof shfe.ExchangeID, "SHFE");
    scripted::front().script().exchangeRecords = {shfe};
    scripted::front().script().instrumentRecords = {rbInstrument("rb2410")};
    CThostFtdcTradingAccountField funds;
    std::memset(&funds, 0, sizeof funds);
    std::snprintf(funds.BrokerID, sizeof funds.BrokerID, "9999");
    funds.Balance = funds.Available = 1'000'000;
    scripted::front().script().addQueryRecord("ReqQryTradingAccount", funds);
    front_ = std::make_unique<settings_paper_test::PaperFrontEnd>();
    ASSERT_NO_FATAL_FAILURE(front_->boot(29977, 29978));
    const std::filesystem::path root = std::filesystem::current_path();
    for (const char* link : {"CTP/libthosttraderapi_se.so", "CTP/libthostmduserapi_se.so"}) {
      // create_symlink fails if the parent folder is missing, so the folders come first. It also
      // throws when the link already exists, so the current directory must not hold these links
      // yet.
      std::filesystem::create_directories((root / "Interfaces" / link).parent_path());
      std::filesystem::create_symlink(KS_SCRIPTED_FRONT_PATH, root / "Interfaces" / link);
    }
    proxy_ = front_->proxy.get();
    kept_ = signedInUser();
    setSignedInUser(SignedInUser{kLocalUserId, {}, {}, {}});  // the user the accounts belong to
    ASSERT_EQ(proxy_->saveTradingAccount(scriptedCtpAccount("ctp-a", "甲", "1001")), 0);
    ASSERT_EQ(proxy_->saveTradingAccount(scriptedCtpAccount("ctp-b", "乙", "1002")), 0);
  }
  // Accounts are stopped while the front end still exists, because proxy_ points into it and
  // dangles after front_.reset(). The null check covers a SetUp that ended at a failed boot: gtest
  // still runs TearDown, with proxy_ never assigned.
  void TearDown() override {
    if (proxy_ != nullptr)
      for (const char* id : {"ctp-a", "ctp-b"}) proxy_->StopAccount(id, 0);
    front_.reset();
    scripted::front().reset();
    setSignedInUser(kept_);
    SettingsUiTest::TearDown();
  }
  // StartAccount returning true is not yet a login, so the login state is polled afterwards. A
  // failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // the test too.
  void logIn(const char* id) {
    std::string text;
    int32_t code = 0;
    ASSERT_TRUE(proxy_->StartAccount(id, &text, &code)) << text;
    ASSERT_TRUE(PumpUntil([&] {
      front_->drainUi();
      return proxy_->isAccountLoggedIn(id);
    }, 120000)) << id;
  }
  // Waits until the pane has taken more answers than `before`. A count read after the request
  // could already include its answer, and the wait would then time out and return false.
  template <class Pane>
  bool await(Pane* p, uint64_t before) {
    return PumpUntil([&] {
      front_->drainUi();
      return p->answersTaken() > before;
    }, 60000);
  }

  std::unique_ptr<settings_paper_test::PaperFrontEnd> front_;
  // Borrowed from front_, which owns it.
  QKClientProxy* proxy_ = nullptr;
  SignedInUser kept_;
};

TEST_F(AccountGroupScriptedTest, AGroupOfTwoScriptedAccountsIsSavedAndItsDeviationsPolled) {
  ASSERT_NO_FATAL_FAILURE(logIn("ctp-a"));
  ASSERT_NO_FATAL_FAILURE(logIn("ctp-b"));

  panes::trading::registerAccountGroupPaneType();
  auto& host = top(RECT{0, 0, 760, 440});
  auto* p = static_cast<CDockingAccountGroupSettingWnd*>(
      createPaneByType(panes::trading::kAccountGroupPaneType, u"groups", 1068, host.hwnd()));
  ASSERT_NE(p, nullptr);
  ShowWindow(p->hwnd(), SW_SHOW);
  ASSERT_TRUE(await(p, 0)) << "the accounts and groups come when the pane opens";
  std::vector<std::string> ids;
  for (const auto& c : p->candidates()) ids.push_back(c.accountId);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), std::string(kPaperAccountId)), 0);
  // These two are asserted, not just expected, because the loop that fills the group silently
  // skips an account that is not offered.
  ASSERT_NE(std::count(ids.begin(), ids.end(), std::string("ctp-a")), 0);
  ASSERT_NE(std::count(ids.begin(), ids.end(), std::string("ctp-b")), 0);

  SetWindowTextA(p->field(CDockingAccountGroupSettingWnd::kNameField).hwnd(), utf8ToAcpString("双户跟单").c_str());
  uint64_t before = p->answersTaken();
  p->createGroup();
  ASSERT_TRUE(await(p, before));
  ASSERT_EQ(p->selectedGroup(), 0) << acpToUtf8(p->status().c_str());
  // filtered() holds indices into candidates(), while selectCandidate takes the position within
  // the filtered list. With filtered() equal to {2, 5}, i = 1 reads the id from candidates()[5]
  // but selects row 1.
  for (std::size_t i = 0; i < p->filtered().size(); ++i) {
    const std::string& id = p->candidates()[static_cast<std::size_t>(p->filtered()[i])].accountId;
    if (id != "ctp-a" && id != "ctp-b") continue;
    p->selectCandidate(static_cast<int>(i));
    p->addSelectedAccount();
  }
  // Read again because the answer to createGroup has already passed the old count; with that one,
  // await would return at once without waiting for the save.
  before = p->answersTaken();
  ASSERT_TRUE(p->saveSelectedGroup(false));
  ASSERT_TRUE(await(p, before));
  EXPECT_EQ(acpToUtf8(p->status().c_str()), std::string("已保存"));

  std::vector<AccountGroupRecord> stored;
  // Asks the back end through the proxy instead of the pane, so the check does not rest on what
  // the pane holds in memory.
  ASSERT_EQ(proxy_->queryAccountGroups(stored), 0);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(panes::trading::groupName(stored[0]), "双户跟单");
  ASSERT_EQ(stored[0].memberCount, 2);
  EXPECT_EQ(panes::trading::memberAccountId(stored[0].members[0]), "ctp-a");
  EXPECT_EQ(panes::trading::memberAccountId(stored[0].members[1]), "ctp-b");

  // The deviation pane asks both logged-in accounts; without follow pairs it lists nothing.
  panes::trading::registerFollowDeviationPaneType();
  auto& other = top(RECT{0, 0, 900, 360});
  auto* d = static_cast<panes::trading::CDockingFollowDeviationWnd*>(
      createPaneByType(panes::trading::kFollowDeviationPaneType, u"deviations", 1070, other.hwnd()));
  ASSERT_NE(d, nullptr);
  ShowWindow(d->hwnd(), SW_SHOW);
  // Both answers are awaited before the rows are checked, since a list that is empty because
  // nothing has arrived yet would prove nothing.
  ASSERT_TRUE(PumpUntil([&] {
    front_->drainUi();
    return d->answersTaken() >= 2;
  }, 60000)) << "one answer from each account's worker";
  EXPECT_TRUE(d->rows().empty());
}

}  // namespace
