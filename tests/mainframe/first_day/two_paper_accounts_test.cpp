// The working folder scripts/run lays out offers two simulated accounts in the login list: the user
// ticks both, presses "连接", and both log in on the paper CTP beside each other, each with a worker
// of its own, as account groups and copy trading need them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "first_day_fixture.h"
#include "transport/proxy/client_proxy.h"

namespace first_day_test {
namespace {

class TwoPaperAccounts : public FirstDayRun {};

TEST_F(TwoPaperAccounts, BothSimulatedAccountsOfTheLoginListLogInTogether) {
  tickEverySimulatedAccount_ = true;
  std::vector<std::string> listed;
  ModalDriver look([&] {
    panes::settings::CUserLoginAccountList* list = openLoginList();
    if (list == nullptr) return false;
    const LoginSelection& selection = list->selection();
    listed.clear();
    for (std::size_t row = 0; row < selection.size(); ++row) {
      const CTPAccount* a = selection.account(row);
      if (a->exchange_type == 4) listed.push_back(std::string(a->id) + ":" + acpToUtf8(a->account_name));
    }
    return true;
  });
  ASSERT_TRUE(start());
  EXPECT_EQ(listed, (std::vector<std::string>{"PAPERCTP:模拟回测", "PAPERCTP2:模拟回测2"}));
  ASSERT_TRUE(uit::PumpUntil([] { return getAccountRunState("PAPERCTP2") == 2; }, 30000))
      << "the second simulated account logged in beside the first";
  EXPECT_EQ(getAccountRunState(kPaperAccountId), 2);
  QKClientProxy* proxy = clientProxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_TRUE(uit::PumpUntil([&] { return proxy->isAccountLoggedIn("PAPERCTP2"); }, 30000));
  EXPECT_TRUE(proxy->isAccountLoggedIn(kPaperAccountId));
}

}  // namespace
}  // namespace first_day_test
