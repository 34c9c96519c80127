// A trader's week on the paper CTP, the account's log-out and log-in: in "多账户管理" the paper
// account logs out ("注销", answered "是") and logs in again with its "登录" button, as the program's
// start-up left it, without being told that another account is still logging in; the auto-trade
// list then shows what the back end holds after the log-in (every auto-trade switched off).

#include <gtest/gtest.h>

#include "session_driver.h"

namespace first_day_test {
namespace {

class TraderWeekLogins : public SessionDriver {};

TEST_F(TraderWeekLogins, ThePaperAccountLogsOutAndInAgainInTheAccountPane) {
  ASSERT_TRUE(openSession()) << failure();
  EXPECT_FALSE(clientProxy()->isAccountAwaitingContracts(kPaperAccountId)) << "its log-in is over";
  logOutAndIn();
  EXPECT_TRUE(failure().empty()) << failure();
}

// An auto-trade made from the chart and started from the list's menu comes up switched off at the
// account's next log-in: the list, left open across the log-out, shows it 挂起 as the back end has it.
TEST_F(TraderWeekLogins, TheAutotradeListShowsTheBackEndsStatesAfterALogIn) {
  ASSERT_TRUE(openSession()) << failure();
  runScript("新算法/0;启算法/0");
  ASSERT_TRUE(failure().empty()) << failure();
  ASSERT_EQ(done().size(), 2u) << "the new auto-trade was not started from the list: " << script();
  runScript("注销登录/0");
  EXPECT_TRUE(failure().empty()) << failure();
  auto* list = findPane<AutotradeList>();
  ASSERT_NE(list, nullptr);
  const AutotradeStates shown = listedAutotrades(*list);
  ASSERT_EQ(shown.size(), 1u) << listedStates(shown);
  EXPECT_EQ(shown.begin()->second, "挂起") << listedStates(shown);
}

}  // namespace
}  // namespace first_day_test
