// A trader's week on the paper CTP, the account's log-out and log-in: in "多账户管理" the paper
// account logs out ("注销", answered "是") and logs in again with its "登录" button, as the program's
// start-up left it, without being told that another account is still logging in; the auto-trade
// list then shows what the back end holds after the log-in (every auto-trade switched off). A log-out
// whose answer comes only after the user logged in again (its pushed log-out came first) leaves the new
// session standing: the account stays logged in and keeps the strategies its ladder is bound to.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "session_driver.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/proxy_test_support.h"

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

// The front end's side of the race, on the client proxy alone (the workstation is not started): the
// back end's answer to the log-out held until the account's log-out and its next log-in were pushed.
TEST_F(TraderWeekLogins, ALogOutAnsweredAfterTheNextLogInLeavesThatLogInStanding) {
  proxy_test::QueuePoster ui;
  auto transport = std::make_unique<proxy_test::FakeCommandTransport>();
  proxy_test::FakeCommandTransport* fake = transport.get();
  QKClientProxy proxy(std::move(transport), nullptr);
  const auto pushed = [&](int32_t kind) {
    QKAccountListUpdate u{};
    u.kind = kind;
    u.exchangeType = 4;
    std::snprintf(u.accountId, sizeof u.accountId, "%s", kPaperAccountId);
    proxy.onAccountListUpdate(u);
  };
  const auto strategyLoaded = [] {
    auto s = std::make_shared<FutureStrategy>();
    s->id = 7001;
    std::snprintf(s->account_id, sizeof s->account_id, "%s", kPaperAccountId);
    storeClientStrategy(s->id, s);
  };
  // The log-out as the account pane sends it (a job of the pane), answered when `answer` is called.
  const auto logOut = [&](const std::function<void()>& meanwhile) {
    const std::size_t before = fake->codes().size();
    std::thread stop([&] { proxy.StopAccount(kPaperAccountId, 4); });
    ASSERT_TRUE(proxy_test::waitUntil([&] { return fake->codes().size() == before + 1; }));
    EXPECT_EQ(fake->codes().back(), 121);
    meanwhile();
    std::promise<QKResponse> answer;
    {
      std::lock_guard<std::mutex> lock(fake->mutex);
      answer = std::move(fake->promises.back());
    }
    answer.set_value(proxy_test::AnsweringCommandTransport::response(0));
    stop.join();
  };
  pushed(1);
  strategyLoaded();

  logOut([&] {
    pushed(2);  // the back end's own push of the log-out
    pushed(1);  // the user logs in again at once; the strategies come back with the log-in
    strategyLoaded();
  });
  EXPECT_TRUE(proxy.isAccountLoggedIn(kPaperAccountId)) << "the new session was taken for the one stopped";
  EXPECT_NE(getClientFutureStrategy(7001), nullptr) << "the new session's strategy was purged";

  // With no log-in after it, the answered log-out takes the account away at once.
  logOut([] {});
  EXPECT_FALSE(proxy.isAccountLoggedIn(kPaperAccountId));
  EXPECT_EQ(getClientFutureStrategy(7001), nullptr);
  ui.drain();
}

}  // namespace
}  // namespace first_day_test
