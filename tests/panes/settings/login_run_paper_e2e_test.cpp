// The login run against the real back end on the paper CTP, in one process: the listed paper account
// ticked (and the tick remembered by the back end) logs in with its contract table, a second run
// starts nothing twice, an account whose broker front cannot be reached fails with its line and the
// "登录失败" box, and one of a kind without interface libraries is not started.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_services.h"
#include "backend/account_commands.h"
#include "backend/account_lifecycle.h"
#include "backend/backend_bootstrap.h"
#include "core/code_page.h"
#include "panes/settings/login/login_run.h"
#include "panes/settings/login/login_selection.h"
#include "support/poll_for.h"
#include "paper_front_end.h"
#include "shared/records/ctp_account.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/transport_factory.h"

namespace {

using namespace std::chrono_literals;

class LoginRunPaper : public ::testing::Test {
 protected:
  void SetUp() override {
    front_ = std::make_unique<settings_paper_test::PaperFrontEnd>();
    ASSERT_NO_FATAL_FAILURE(front_->boot(29611, 29612));
    proxy_ = front_->proxy.get();
  }
  void TearDown() override { front_.reset(); }

  // The back end's accounts of the local user, as the login list holds them.
  std::vector<CTPAccount*> listAccounts() {
    std::vector<QKAccountConfig> rows;
    EXPECT_EQ(proxy_->queryAccountList(kLocalUserId, rows), 0);
    owned_.clear();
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
  // Runs to its end; false when it did not start.
  bool runToEnd(LoginRun& run, const LoginSelection& s) {
    if (!run.start(s)) return false;
    EXPECT_TRUE(pollFor([&] { return !run.running(); }, 120s));
    run.join();
    return true;
  }

  std::unique_ptr<settings_paper_test::PaperFrontEnd> front_;
  QKClientProxy* proxy_ = nullptr;
  std::vector<std::unique_ptr<CTPAccount>> owned_;
};

TEST_F(LoginRunPaper, ThePaperAccountLogsInWithItsContractsAndASecondRunStartsNothingTwice) {
  LoginSelection s(listAccounts(), proxy_);
  const std::size_t paperRow = rowOf(s, kPaperAccountId);
  ASSERT_FALSE(s.ticked(paperRow)) << "a new root remembers no tick";
  s.toggle(paperRow);
  EXPECT_TRUE(s.anchor(paperRow));

  EXPECT_EQ(settings_paper_test::storedRiskOptions(kLocalUserId, kPaperAccountId), "");
  LoginRun run(proxy_, {}, {});
  ASSERT_TRUE(runToEnd(run, s));
  EXPECT_EQ(run.loggedIn(), 1) << run.errorList();
  // The account's two limits, read before its start, were stored back (the write lands after the answer).
  EXPECT_TRUE(pollFor([&] {
    return settings_paper_test::storedRiskOptions(kLocalUserId, kPaperAccountId) == "100/0";
  })) << settings_paper_test::storedRiskOptions(kLocalUserId, kPaperAccountId);
  EXPECT_TRUE(run.contractsReady());
  EXPECT_TRUE(run.errorList().empty());
  EXPECT_EQ(s.account(paperRow)->login_attempt_state, 1);
  EXPECT_TRUE(loginRunOutcome(run.loggedIn(), run.contractsReady(), run.errorList()).endsWithOk);
  EXPECT_EQ(run.status(), utf8ToAcpString("正在加载合约数据…"));
  ASSERT_EQ(getAccountRunState(kPaperAccountId), 2);

  const void* worker = transport_test::runningPaperWorker();
  ASSERT_NE(worker, nullptr);
  ASSERT_TRUE(runToEnd(run, s));
  EXPECT_EQ(run.loggedIn(), 1) << "the logged-in account counts";
  EXPECT_EQ(transport_test::runningPaperWorker(), worker) << "and was not started again";

  // The tick is remembered by the back end (its database write lands after the answer).
  EXPECT_TRUE(pollFor([&] {
    LoginSelection again(listAccounts(), proxy_);
    return again.ticked(rowOf(again, kPaperAccountId));
  }));
}

TEST_F(LoginRunPaper, AnUnreachableAccountFailsWithItsLineAndTheLoginFailedBox) {
  ASSERT_EQ(proxy_->saveTradingAccount(settings_paper_test::unreachableCtpAccount()), 0);

  LoginSelection s(listAccounts(), proxy_);
  const std::size_t row = rowOf(s, "ctp-far");
  s.toggle(row);
  EXPECT_FALSE(s.ticked(rowOf(s, kPaperAccountId))) << "an ordinary account unticks the simulated one";

  LoginRunBounds bounds;
  bounds.connectWaitMs = 60'000;
  LoginRun run(proxy_, {}, {}, bounds);
  ASSERT_TRUE(runToEnd(run, s));
  EXPECT_EQ(run.loggedIn(), 0);
  EXPECT_EQ(s.account(row)->login_attempt_state, 2);
  const std::string line = utf8ToAcpString("  - 远端");
  EXPECT_EQ(run.errorList().compare(0, line.size(), line), 0) << acpToUtf8(run.errorList().c_str());
  const LoginRunOutcome box = loginRunOutcome(run.loggedIn(), run.contractsReady(), run.errorList());
  EXPECT_EQ(box.title, utf8ToAcpString("登录失败"));
  EXPECT_FALSE(box.endsWithOk);
  EXPECT_NE(getAccountRunState("ctp-far"), 2);

  // Without its kind's interface libraries the account is not started at all.
  run.setKindsWithoutLibraries({0, 2});
  ASSERT_TRUE(runToEnd(run, s));
  EXPECT_EQ(run.errorList(), utf8ToAcpString("  - 远端: 缺少接口库\n"));
  EXPECT_EQ(getAccountRunState("ctp-far"), 0);
}

}  // namespace
