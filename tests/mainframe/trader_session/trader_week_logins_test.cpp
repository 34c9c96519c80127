// A trader's week on the paper CTP, the account's log-out and log-in: in "多账户管理" the paper
// account logs out ("注销", answered "是") and logs in again with its "登录" button, as the program's
// start-up left it, without being told that another account is still logging in.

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

}  // namespace
}  // namespace first_day_test
