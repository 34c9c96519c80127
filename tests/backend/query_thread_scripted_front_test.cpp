// The account query thread on a CTP trader adapter logged in at the scripted front.

#include <gtest/gtest.h>

#include <cstring>

#include "backend/account_query_thread.h"
#include "broker/qk_ctp_trader_api.h"
#include "query_thread_fake_trader.h"
#include "scripted_front.h"
#include "core/byte_fields.h"

namespace {

}  // namespace

// The adapter has to be connected, authenticated and logged in before the query thread is given
// it, because the thread sends its queries straight through that adapter. The script entries are
// added before the first query, so each request finds its answer waiting.
TEST(QueryThreadScriptedFront, FundsRetriedSendsAndBrokerErrors) {
  scripted::front().reset();
  auto adapter = std::make_unique<QKCtpTraderApi>();
  adapter->factory = &CThostFtdcTraderApi::CreateFtdcTraderApi;
  ASSERT_TRUE(adapter->CreateApi("flow/"));
  adapter->Connect("tcp://127.0.0.1:41205");
  ASSERT_TRUE(adapter->WaitConnected(5000));
  ASSERT_EQ(adapter->Authenticate("9999", "00123", "app", "code"), 0);
  ASSERT_TRUE(adapter->WaitLoggedIn(5000));

  auto account = zeroed<CThostFtdcTradingAccountField>();
  std::strcpy(account.AccountID, "00123");
  account.Balance = 1000;
  scripted::front().script().addQueryRecord("ReqQryTradingAccount", account);
  scripted::front().script().sendResults["ReqQryInvestorPosition"] = {-3, -2};
  // This refusal comes in the answer, not from the send: the order query goes out and the reply
  // carries ErrorID 3. The ok flag is what lets a caller tell that failure from an account without
  // orders.
  auto refused = zeroed<CThostFtdcRspInfoField>();
  refused.ErrorID = 3;
  scripted::front().script().queryErrors["ReqQryOrder"] = refused;

  AccountQueryThread thread(fastQueryTiming());
  thread.setAccountId("00123");
  thread.start();
  thread.attachTrader(adapter.get());
  const auto funds = thread.queryTradingAccount();
  ASSERT_TRUE(funds.has_value());
  EXPECT_DOUBLE_EQ(funds->Balance, 1000);

  std::vector<QKPositionData> positions;
  AccountQueryContext ctx;
  ctx.output = &positions;
  ctx.collector = &appendRecord<QKPositionData>;
  EXPECT_TRUE(thread.retryQuery(kQueryPositions, "", &ctx));  // third attempt is sent; empty answer
  EXPECT_TRUE(positions.empty());
  const auto sent = scripted::front().requests("ReqQryInvestorPosition");
  ASSERT_GE(sent.size(), 1u);

  bool ok = true;
  thread.queryOrders("", &ok);
  EXPECT_FALSE(ok);
  // The thread holds a plain pointer to the adapter, so it is stopped before the adapter is
  // released.
  thread.drainStop();
  adapter->Release();
}
