// The openctp trader adapter against the scripted front: the CTP session without debug lines
// (automatic re-authentication after a reconnect included), the stock-option services answered
// without a request, and its narrower order report and instrument rule.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "broker/qk_ctp_trader_api.h"
#include "platform/os/debug_output.h"
#include "scripted_front.h"

namespace {

using scripted::front;

// Follows one session from creation to order report. The factory has to be set before CreateApi(),
// and the instrument record is scripted before anything can query it.
TEST(OpenctpAdapter, SessionWithoutDebugLinesStockOptionServicesSendNothing) {
  front().reset();
  auto instrument = CThostFtdcInstrumentField{};
  std::strcpy(instrument.InstrumentID, "IO2409-C-3500");
  // The id looks like an option's, yet the contract must come out as kind 2 and not as an option,
  // so the product class decides here.
  instrument.ProductClass = '6';
  front().script().instrumentRecords.push_back(instrument);
  platform::os::DebugCapture capture;
  auto adapter = std::make_unique<QKOpenctpTraderApi>();
  adapter->factory = &CThostFtdcTraderApi::CreateFtdcTraderApi;
  ASSERT_TRUE(adapter->CreateApi("flow/"));
  adapter->Connect("tcp://127.0.0.1:41205");
  ASSERT_TRUE(adapter->WaitConnected(5000));
  ASSERT_EQ(adapter->Authenticate("9999", "00123", "app", "code"), 0);
  ASSERT_TRUE(adapter->WaitLoggedIn(5000));

  // The test makes no second Authenticate() call; the second request and the restored login come
  // from the adapter itself.
  front().lastTrader()->disconnect(0x1001);
  front().lastTrader()->reconnect();
  front().drainAll();
  EXPECT_EQ(front().requests("ReqAuthenticate").size(), 2u) << "a reconnect authenticates again";
  EXPECT_TRUE(adapter->isLoggedIn());

  // Counts requests of all types, so any message sent by the two combination calls would show,
  // whatever its name.
  const std::size_t before = front().requests().size();
  QKCombActionInput comb{};
  std::strcpy(comb.instrument, "a&b");
  EXPECT_EQ(adapter->QueryCombPositions(-1), -999);
  EXPECT_EQ(adapter->InsertCombAction(comb), -999);
  EXPECT_EQ(front().requests().size(), before) << "combinations exist on stock-option fronts only";

  // The callbacks run apart from the test thread, so both vectors are filled and read under this
  // mutex.
  std::mutex m;
  std::vector<ContractTradeInfo> got;
  std::vector<QKOrderData> orders;
  adapter->onQueryInstrument = [&](const ContractTradeInfo* c, int, bool) {
    std::lock_guard<std::mutex> l(m);
    if (c) got.push_back(*c);
  };
  adapter->onOrder = [&](const QKOrderData& o) {
    std::lock_guard<std::mutex> l(m);
    orders.push_back(o);
  };
  ASSERT_EQ(adapter->QueryInstruments("", -1), 0);
  ASSERT_TRUE(adapter->WaitInstrumentsLoaded(5000));
  // Time and sequence number are filled in on purpose. The report must arrive with "" and 0
  // instead, which shows that the adapter leaves them out, while status '3' becomes Accepted.
  CThostFtdcOrderField order{};
  std::strcpy(order.InstrumentID, "rb2410");
  std::strcpy(order.UpdateTime, "10:00:01");
  order.SequenceNo = 9;
  order.OrderStatus = '3';
  front().lastTrader()->pushOrder(order);
  front().drainAll();

  std::lock_guard<std::mutex> l(m);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, 2) << "product class 6 is a futures contract on openctp";
  EXPECT_FALSE(got[0].isOption);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_STREQ(orders[0].UpdateTime, "");
  EXPECT_EQ(orders[0].SequenceNo, 0);
  EXPECT_EQ(orders[0].status, order_status::Accepted);
  EXPECT_FALSE(capture.contains("[CTP-Trader-DIAG]"));
}

}  // namespace
