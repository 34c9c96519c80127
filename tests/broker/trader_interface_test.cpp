// The adapter interface's own behaviour: defaults of the base class and the one-shot event that
// the waiting operations rest on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "broker/one_shot_event.h"
#include "broker/qk_trader_api.h"

namespace {

// An adapter that implements only the pure operations, to see what the base answers for the rest.
class BareAdapter final : public QKTraderApi {
 public:
  // These overrides answer 0, false or an empty string and record nothing, so a different answer
  // seen in the test below can only come from QKTraderApi itself.
  int NextRequestId() override { return 0; }
  int QueryInstruments(const char*, int) override { return 0; }
  int QueryTradingAccount(int) override { return 0; }
  int QueryPositions(const char*, int) override { return 0; }
  int QueryCommissionRate(const char*, int) override { return 0; }
  int QueryOptionCommissionRate(const char*, int) override { return 0; }
  int QueryOrders(const char*, int) override { return 0; }
  int QueryTrades(const char*, int) override { return 0; }
  int QueryProducts(const char*, int) override { return 0; }
  int QuerySettlementInfo(const char*, int) override { return 0; }
  int QueryCombPositions(int) override { return 0; }
  int QueryMarginRate(const char*, int) override { return 0; }
  int QueryOptionTradeCost(const char*, double, double, int) override { return 0; }
  bool CreateApi(const char*) override { return false; }
  void Release() override {}
  void Connect(const char*) override {}
  int SetCredentials(const char*, const char*, const char*) override { return 0; }
  int Authenticate(const char*, const char*, const char*, const char*) override { return 0; }
  int ConfirmSettlement() override { return 0; }
  int InsertOrder(const QKOrderRequest&) override { return 0; }
  int CancelOrder(const char*, const char*, const char*) override { return 0; }
  int InsertCombAction(const QKCombActionInput&) override { return 0; }
  int UpdateUserPassword(const char*, const char*, int) override { return 0; }
  int LastPasswordErrorId() override { return 0; }
  const char* LastPasswordErrorMsg() override { return ""; }
  bool WaitConnected(int) override { return false; }
  bool WaitAuthenticated(int) override { return false; }
  bool WaitLoggedIn(int) override { return false; }
  bool WaitSettlementConfirmed(int) override { return false; }
  bool WaitInstrumentsLoaded(int) override { return false; }
};

// The operations called here are the ones BareAdapter leaves alone. Its own stubs return 0, so the
// -1 answers cannot be mistaken for one of them.
TEST(TraderInterface, BaseDefaults) {
  BareAdapter adapter;
  ExchangeList list;
  EXPECT_EQ(adapter.QueryNotice(1), -1);
  EXPECT_EQ(adapter.QueryTradingNotice(1), -1);
  EXPECT_EQ(adapter.QueryExchanges(list, 10), -1);
  EXPECT_EQ(adapter.UpdateTradingAccountPassword("a", "b", 10), kTraderNotSupported);
  EXPECT_FALSE(adapter.isOwnSession(0, 0));  // no login yet: a report of any session is another's
  // The array is left uninitialised on purpose of the check: the empty string proves that
  // copyTradingDay writes a terminator even before a login.
  char day[9];
  adapter.copyTradingDay(day);
  EXPECT_STREQ(day, "");
}

TEST(OneShotEvent, FirstSignalWinsUntilReset) {
  OneShotEvent event;
  // False has two meanings: here nothing was signalled within the timeout, while at the Wait(1000)
  // below a signal came and carried false.
  EXPECT_FALSE(event.Wait(0));
  event.Signal(false);
  event.Signal(true);  // ignored: the first signal wins
  EXPECT_FALSE(event.Wait(1000));
  event.Reset();
  event.Signal(true);
  EXPECT_TRUE(event.Wait(-5));  // a past deadline still sees a set flag
  // A second Wait still returns true, so waiting does not consume the signal. The largest int must
  // also be accepted as a timeout.
  EXPECT_TRUE(event.Wait(std::numeric_limits<int>::max()));
}

TEST(OneShotEvent, WaiterWokenFromAnotherThread) {
  OneShotEvent event;
  std::atomic<bool> result{false};
  // The lambda holds event and result by reference, so the thread has to be joined before they go
  // out of scope. Should the wake-up be lost, the timeout ends the wait with false and the test
  // fails instead of hanging.
  std::thread waiter([&] { result = event.Wait(10000); });
  // Lets the waiter block first, so that Signal normally has to wake it. If it starts later, it
  // finds the flag already set and the result is the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  event.Signal(true);
  waiter.join();
  EXPECT_TRUE(result.load());
}

}  // namespace
