// The login list's selection and run against the real back end in one process, listing the paper
// account and two CTP accounts whose broker fronts are the scripted front (its library linked under
// the program root's interface folders): ticks follow the simulated account's rule and are remembered
// by the back end; the anchor the user picks is told to the back end and started first; a refused
// password gives the account's line and "部分账户登录失败"; contract tables that never come give
// "合约加载失败"; a second run starts nothing twice.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_services.h"
#include "backend/account_commands.h"
#include "backend/account_lifecycle.h"
#include "backend/transport_hooks.h"
#include "core/code_page.h"
#include "panes/settings/login/login_run.h"
#include "panes/settings/login/login_selection.h"
#include "paper_front_end.h"
#include "scripted_front.h"
#include "scripted_front_accounts.h"
#include "shared/records/ctp_account.h"
#include "support/poll_for.h"
#include "transport/proxy/client_proxy.h"

namespace {

using namespace std::chrono_literals;

using scripted_accounts::rbInstrument;
using scripted_accounts::scriptedCtpAccount;

class LoginRunTwoFronts : public ::testing::Test {
 protected:
  void SetUp() override {
    scripted::front().reset();
    CThostFtdcExchangeField shfe;
    std::memset(&shfe, 0, sizeof shfe);
    std::snprintf(shfe.ExchangeID, sizeof shfe.ExchangeID, "SHFE");
    scripted::front().script().exchangeRecords = {shfe};
    scripted::front().script().instrumentRecords = {rbInstrument("rb2410"), rbInstrument("rb2501")};
    // The funds of the workers' baseline at set-up.
    CThostFtdcTradingAccountField funds;
    std::memset(&funds, 0, sizeof funds);
    std::snprintf(funds.BrokerID, sizeof funds.BrokerID, "9999");
    funds.Balance = funds.Available = 1'000'000;
    scripted::front().script().addQueryRecord("ReqQryTradingAccount", funds);
    front_ = std::make_unique<settings_paper_test::PaperFrontEnd>();
    ASSERT_NO_FATAL_FAILURE(front_->boot(29675, 29676));
    proxy_ = front_->proxy.get();
    // The broker's libraries of the program root are the scripted front.
    const std::filesystem::path root = std::filesystem::current_path();
    for (const char* link : {"CTP/libthosttraderapi_se.so", "CTP/libthostmduserapi_se.so", "TTS/libthosttraderapi_se.so",
                             "TTS/libthostmduserapi_se.so", "SOPT/libsoptthosttraderapi_se.so",
                             "SOPT/libsoptthostmduserapi_se.so"}) {
      std::filesystem::create_directories((root / "Interfaces" / link).parent_path());
      std::filesystem::create_symlink(KS_SCRIPTED_FRONT_PATH, root / "Interfaces" / link);
    }
    ASSERT_EQ(proxy_->saveTradingAccount(scriptedCtpAccount("ctp-a", "甲", "1001")), 0);
    ASSERT_EQ(proxy_->saveTradingAccount(scriptedCtpAccount("ctp-b", "乙", "1002")), 0);
  }
  void TearDown() override {
    if (proxy_ != nullptr)
      for (const char* id : {"ctp-a", "ctp-b"}) proxy_->StopAccount(id, 0);
    front_.reset();
    scripted::front().reset();
  }

  std::vector<CTPAccount*> listAccounts() {
    std::vector<QKAccountConfig> rows;
    EXPECT_EQ(proxy_->queryAccountList(kLocalUserId, rows), 0);
    std::vector<CTPAccount*> out;
    for (const QKAccountConfig& row : rows) {
      owned_.emplace_back(accountFromAccountConfig(row));
      out.push_back(owned_.back().get());
    }
    return out;
  }
  static std::size_t rowOf(const LoginSelection& s, const char* id) {
    for (std::size_t i = 0; i < s.size(); ++i)
      if (std::strcmp(s.account(i)->id, id) == 0) return i;
    ADD_FAILURE() << id << " is not listed";
    return 0;
  }
  bool runToEnd(LoginRun& run, const LoginSelection& s) {
    if (!run.start(s)) return false;
    EXPECT_TRUE(pollFor([&] { return !run.running(); }, 120s));
    run.join();
    return true;
  }
  // The investor ids of the trader log-ins the scripted front received, in order.
  static std::vector<std::string> traderLogins() {
    std::vector<std::string> out;
    for (const scripted::Request& r : scripted::front().requests("ReqUserLogin"))
      out.emplace_back(r.as<CThostFtdcReqUserLoginField>().UserID);
    return out;
  }
  // Both CTP accounts ticked, "乙" picked as the anchor of the CTP kind.
  static void tickBothWithTheSecondAsAnchor(LoginSelection& s) {
    s.toggle(rowOf(s, "ctp-a"));
    s.toggle(rowOf(s, "ctp-b"));
    ASSERT_TRUE(s.anchor(rowOf(s, "ctp-a"))) << "the first ticked row of a kind is its anchor";
    s.pickAnchor(rowOf(s, "ctp-b"));
    ASSERT_TRUE(s.anchor(rowOf(s, "ctp-b")));
    ASSERT_FALSE(s.anchor(rowOf(s, "ctp-a")));
    ASSERT_EQ(s.failure(), "");
  }

  std::unique_ptr<settings_paper_test::PaperFrontEnd> front_;
  QKClientProxy* proxy_ = nullptr;
  std::vector<std::unique_ptr<CTPAccount>> owned_;
};

TEST_F(LoginRunTwoFronts, TicksFollowTheSimulatedAccountsRuleAndTheBackEndRemembersThem) {
  LoginSelection s(listAccounts(), proxy_);
  const std::size_t paper = rowOf(s, kPaperAccountId), a = rowOf(s, "ctp-a"), b = rowOf(s, "ctp-b");
  s.toggle(paper);
  s.toggle(a);
  s.toggle(b);
  EXPECT_FALSE(s.ticked(paper)) << "an ordinary account unticks the simulated one";
  EXPECT_TRUE(s.ticked(a));
  EXPECT_TRUE(s.ticked(b));
  // The ticks are remembered (command 104; the database write lands after the answer).
  ASSERT_TRUE(pollFor([&] {
    LoginSelection again(listAccounts(), proxy_);
    return again.ticked(rowOf(again, "ctp-a")) && again.ticked(rowOf(again, "ctp-b")) &&
           !again.ticked(rowOf(again, kPaperAccountId));
  }));
  s.toggle(paper);
  EXPECT_TRUE(s.ticked(paper));
  EXPECT_FALSE(s.ticked(a)) << "the simulated account logs in alone";
  EXPECT_FALSE(s.ticked(b));
  ASSERT_TRUE(pollFor([&] {
    LoginSelection again(listAccounts(), proxy_);
    return again.ticked(rowOf(again, kPaperAccountId)) && !again.ticked(rowOf(again, "ctp-a")) &&
           !again.ticked(rowOf(again, "ctp-b"));
  }));
}

TEST_F(LoginRunTwoFronts, ThePickedAnchorStartsFirstAndASecondRunStartsNothingTwice) {
  LoginSelection s(listAccounts(), proxy_);
  ASSERT_NO_FATAL_FAILURE(tickBothWithTheSecondAsAnchor(s));
  // The back end keeps the pick (command 230) and names it when a list is built again (command 231).
  LoginSelection rebuilt(listAccounts(), proxy_);
  EXPECT_TRUE(rebuilt.anchor(rowOf(rebuilt, "ctp-b")));
  EXPECT_FALSE(rebuilt.anchor(rowOf(rebuilt, "ctp-a")));

  LoginRun run(proxy_, {}, {});
  ASSERT_TRUE(runToEnd(run, s));
  EXPECT_EQ(run.loggedIn(), 2) << acpToUtf8(run.errorList().c_str());
  EXPECT_EQ(run.errorList(), "");
  EXPECT_TRUE(run.contractsReady());
  EXPECT_EQ(traderLogins(), (std::vector<std::string>{"1002", "1001"})) << "the anchor first";
  EXPECT_EQ(getAccountRunState("ctp-a"), 2);
  EXPECT_EQ(getAccountRunState("ctp-b"), 2);
  EXPECT_TRUE(loginRunOutcome(run.loggedIn(), run.contractsReady(), run.errorList()).endsWithOk);

  ASSERT_TRUE(runToEnd(run, s));
  EXPECT_EQ(run.loggedIn(), 2) << "the logged-in accounts count";
  EXPECT_EQ(traderLogins().size(), 2u) << "and are not started again";
}

TEST_F(LoginRunTwoFronts, ARefusedPasswordGivesItsLineAndThePartialFailureBox) {
  scripted::front().script().loginByUser["1001"] = {scripted::Reply::Refuse, 3, utf8ToAcpString("密码错")};
  LoginSelection s(listAccounts(), proxy_);
  ASSERT_NO_FATAL_FAILURE(tickBothWithTheSecondAsAnchor(s));

  LoginRun run(proxy_, {}, {});
  ASSERT_TRUE(runToEnd(run, s));
  EXPECT_EQ(run.loggedIn(), 1);
  // One line: the name, then the back end's failure text without its own "交易账户登录失败 甲-1001: ",
  // ending with the broker's reason.
  const std::string line = acpToUtf8(run.errorList().c_str());
  EXPECT_EQ(line.rfind("  - 甲: ", 0), 0u) << line;
  EXPECT_EQ(line.find("交易账户登录失败"), std::string::npos) << line;
  EXPECT_TRUE(line.size() > 10 && line.compare(line.size() - 10, 10, "密码错\n") == 0) << line;
  EXPECT_EQ(s.account(rowOf(s, "ctp-a"))->login_attempt_state, 2);
  EXPECT_EQ(s.account(rowOf(s, "ctp-b"))->login_attempt_state, 1);
  const LoginRunOutcome box = loginRunOutcome(run.loggedIn(), run.contractsReady(), run.errorList());
  EXPECT_EQ(acpToUtf8(box.title.c_str()), std::string("部分账户登录失败"));
  EXPECT_EQ(acpToUtf8(box.text.c_str()), line + "其余账户已登录.");
  EXPECT_TRUE(box.leftAligned);
  EXPECT_TRUE(box.endsWithOk);
  EXPECT_NE(getAccountRunState("ctp-a"), 2);
}

TEST_F(LoginRunTwoFronts, ContractTablesThatNeverComeGiveTheContractLoadFailure) {
  // The back end's contract lists never reach the front end.
  installContractTablePublisher([](int32_t, const char*, const void*, int) {});
  LoginSelection s(listAccounts(), proxy_);
  s.toggle(rowOf(s, "ctp-a"));
  LoginRunBounds bounds;
  bounds.contractWaitMs = 1'500;
  LoginRun run(proxy_, {}, {}, bounds);
  ASSERT_TRUE(runToEnd(run, s));
  ASSERT_EQ(run.loggedIn(), 1) << acpToUtf8(run.errorList().c_str());
  EXPECT_FALSE(run.contractsReady());
  EXPECT_EQ(acpToUtf8(run.status().c_str()), std::string("合约数据加载超时"));
  const LoginRunOutcome box = loginRunOutcome(run.loggedIn(), run.contractsReady(), run.errorList());
  EXPECT_EQ(acpToUtf8(box.title.c_str()), std::string("合约加载失败"));
  EXPECT_FALSE(box.endsWithOk) << "the list stays open; the account stays logged in";
  EXPECT_EQ(getAccountRunState("ctp-a"), 2);
}

}  // namespace
