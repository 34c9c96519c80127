// The stock-option trader adapter against the scripted front's stock-option build: the session,
// every request in the stock-option records, combination actions, the callbacks turned into the
// program's records (combination positions and action reports included), refusals and release.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/records/ctp_account.h"
#include "broker/qk_sopt_trader_api.h"
#include "broker/trader_session.h"
#include "platform/os/debug_output.h"
#include "scripted_front.h"
#include "scripted_program_root.h"
#include "core/byte_fields.h"

namespace {

using scripted::front;
using SoptSpi = ctp_sopt::CThostFtdcTraderSpi;

// Gives each test a front without leftovers and an adapter of its own. A test scripts the front,
// brings the adapter up with logIn, then either reads back the requests the front recorded or has
// the front deliver callbacks.
class SoptAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The front is shared by the tests, so recorded requests or scripted answers left from an
    // earlier one would falsify the counts.
    front().reset();
    adapter = std::make_unique<QKSoptTraderApi>();
    // The factory has to be in place before CreateApi, which logIn calls first.
    adapter->setSoptFactory(&ctp_sopt::CThostFtdcTraderApi::CreateFtdcTraderApi);
  }
  // Callbacks set by a test refer to locals of its body, which are gone when this runs. A test
  // that sets one must therefore drain the front or release the adapter before it returns.
  void TearDown() override { adapter.reset(); }

  // Walks the session in the order it needs: instance, connection, authentication, login.
  // Authenticate is the last call that starts anything; the login follows from the adapter itself,
  // so the final wait covers a step that was not requested here.
  void logIn() {
    ASSERT_TRUE(adapter->CreateApi("flow/"));
    adapter->Connect("tcp://127.0.0.1:41205");
    ASSERT_TRUE(adapter->WaitConnected(5000));
    ASSERT_EQ(adapter->Authenticate("9999", "00123", "app", "code"), 0);
    ASSERT_TRUE(adapter->WaitAuthenticated(5000));
    ASSERT_TRUE(adapter->WaitLoggedIn(5000));
  }

  // Delivers one stock-option callback on the front's thread and waits for it.
  template <class F>
  void deliver(F&& callback) {
    // Since the call returns only after the front is drained, the lambda may capture records on
    // the caller's stack by reference. An instance must exist, so logIn comes first.
    front().lastSoptTrader()->post(std::forward<F>(callback));
    front().drainAll();
  }

  // Both directions stay 0 from the zeroed record. An empty reference makes the adapter use its
  // request number instead.
  QKCombActionInput combInput(const char* ref = "") {
    auto in = zeroed<QKCombActionInput>();
    std::strcpy(in.instrument, "10004567&10004568");
    std::strcpy(in.actionRef, ref);
    std::strcpy(in.exchange, "SSE");
    in.volume = 1;
    return in;
  }

  std::unique_ptr<QKSoptTraderApi> adapter;
};

TEST_F(SoptAdapter, SessionRunsWithoutDebugLinesAndReauthenticatesAfterAReconnect) {
  // The capture starts before the login so that the check at the end covers the whole session, the
  // reconnect included.
  platform::os::DebugCapture capture;
  // Has to be scripted before the login, whose answer sets the starting number: after a highest
  // reference of 40 the next request is 41.
  front().script().maxOrderRef = "40";
  logIn();
  EXPECT_EQ(adapter->NextRequestId(), 41);
  EXPECT_EQ(adapter->sessionIds(), std::make_pair(7, 1234));
  ASSERT_EQ(adapter->ConfirmSettlement(), 0);
  EXPECT_TRUE(adapter->WaitSettlementConfirmed(5000));

  // The disconnect is handled on the front's thread; without the drain, isLoggedIn could still be
  // read in its old state.
  front().lastSoptTrader()->disconnect(0x1001);
  front().drainAll();
  EXPECT_FALSE(adapter->isLoggedIn());
  // The test calls neither Authenticate nor a login again, so the adapter has to repeat both with
  // the credentials it kept. The expected 2 of each is the first session plus this one.
  front().lastSoptTrader()->reconnect();
  front().drainAll();
  EXPECT_EQ(front().requests("ReqAuthenticate").size(), 2u) << "the reconnect authenticates again";
  EXPECT_EQ(front().requests("ReqUserLogin").size(), 2u);
  EXPECT_TRUE(adapter->isLoggedIn());
  EXPECT_FALSE(capture.contains("[CTP-Trader-DIAG]"));
}

// Reads each recorded request back as a stock-option record, which shows both that the right
// method was called and that the fields landed where that layout has them.
TEST_F(SoptAdapter, RequestsArriveInTheStockOptionRecords) {
  logIn();
  auto order = zeroed<QKOrderRequest>();
  std::strcpy(order.instrumentId, "10004567");
  std::strcpy(order.exchangeId, "SSE");
  order.direction = 1;
  order.offsetFlag = 2;
  order.price = 0.1234;
  order.volume = 3;
  ASSERT_EQ(adapter->InsertOrder(order), 0);
  const auto sent = front().requests("ReqOrderInsert");
  ASSERT_EQ(sent.size(), 1u);
  const auto r = sent[0].as<ctp_sopt::CThostFtdcInputOrderField>();
  EXPECT_STREQ(r.InstrumentID, "10004567");
  EXPECT_STREQ(r.BrokerID, "9999");
  EXPECT_STREQ(r.InvestorID, "00123");
  EXPECT_STREQ(r.ExchangeID, "SSE");
  EXPECT_EQ(std::to_string(sent[0].requestId), r.OrderRef) << "reference and request number agree";
  EXPECT_EQ(r.Direction, '1');
  // The program's offset 2 is sent as '3'; the trade report test checks the same pair in the other
  // direction.
  EXPECT_EQ(r.CombOffsetFlag[0], '3');
  // The test sets neither a hedge flag nor a time condition, so the '1' here and the '3' below are
  // supplied by the adapter.
  EXPECT_EQ(r.CombHedgeFlag[0], '1');
  EXPECT_EQ(r.LimitPrice, 0.1234);
  EXPECT_EQ(r.VolumeTotalOriginal, 3);
  EXPECT_EQ(r.TimeCondition, '3');

  // The leading blanks belong to the system id and must arrive untrimmed.
  ASSERT_EQ(adapter->CancelOrder("  123", "10004567", "SSE"), 0);
  const auto cancel = front().requests("ReqOrderAction")[0].as<ctp_sopt::CThostFtdcInputOrderActionField>();
  EXPECT_STREQ(cancel.InstrumentID, "10004567");
  EXPECT_STREQ(cancel.OrderSysID, "  123");
  EXPECT_EQ(cancel.ActionFlag, '0');

  const std::string longCode(40, 'C');
  EXPECT_EQ(adapter->QueryInstruments(longCode.c_str(), 501), 0);
  const auto qi = front().requests("ReqQryInstrument")[0];
  // A number chosen by the caller goes out unchanged, so the answer can be matched to the query.
  EXPECT_EQ(qi.requestId, 501);
  // The short field keeps 30 of the 40 characters.
  EXPECT_EQ(std::string(qi.as<ctp_sopt::CThostFtdcQryInstrumentField>().InstrumentID), longCode.substr(0, 30));

  EXPECT_EQ(adapter->QueryOptionCommissionRate("10004567", 502), 0);
  ASSERT_EQ(front().requests("ReqQryETFOptionInstrCommRate").size(), 1u) << "stock options ask the ETF rates";
  EXPECT_TRUE(front().requests("ReqQryOptionInstrCommRate").empty());
  EXPECT_STREQ(front().requests("ReqQryETFOptionInstrCommRate")[0]
                   .as<ctp_sopt::CThostFtdcQryETFOptionInstrCommRateField>()
                   .InstrumentID,
               "10004567");

  EXPECT_EQ(adapter->QueryCombPositions(503), 0);
  const auto qc = front().requests("ReqQryInvestorPositionCombineDetail");
  ASSERT_EQ(qc.size(), 1u);
  EXPECT_EQ(qc[0].requestId, 503);
  const auto qcr = qc[0].as<ctp_sopt::CThostFtdcQryInvestorPositionCombineDetailField>();
  EXPECT_STREQ(qcr.BrokerID, "9999");
  EXPECT_STREQ(qcr.InvestorID, "00123");
  EXPECT_STREQ(qcr.CombInstrumentID, "") << "every combination of the account";

  EXPECT_EQ(adapter->QueryMarginRate("10004567", -1), 0);
  EXPECT_EQ(front().requests("ReqQryInstrumentMarginRate")[0].as<ctp_sopt::CThostFtdcQryInstrumentMarginRateField>().HedgeFlag,
            '1');
  EXPECT_EQ(adapter->QueryOptionTradeCost("10004567", 0.12, 2.6, -1), 0);
  const auto cost = front().requests("ReqQryOptionInstrTradeCost")[0].as<ctp_sopt::CThostFtdcQryOptionInstrTradeCostField>();
  EXPECT_EQ(cost.InputPrice, 0.12);
  EXPECT_EQ(cost.UnderlyingPrice, 2.6);
  EXPECT_STREQ(cost.InstrumentID, "10004567");

  // The remaining queries are compared by the name of the method they reach. Each call runs inside
  // the loop, just before its count is taken, and a count of exactly 1 also shows that the login
  // did not send that query already.
  for (auto [method, call] : std::vector<std::pair<const char*, std::function<int()>>>{
           {"ReqQryTradingAccount", [&] { return adapter->QueryTradingAccount(-1); }},
           {"ReqQryInvestorPosition", [&] { return adapter->QueryPositions("10004567", -1); }},
           {"ReqQryInstrumentCommissionRate", [&] { return adapter->QueryCommissionRate("", -1); }},
           {"ReqQryOrder", [&] { return adapter->QueryOrders("", -1); }},
           {"ReqQryTrade", [&] { return adapter->QueryTrades("", -1); }},
           {"ReqQryProduct", [&] { return adapter->QueryProducts("510050", -1); }},
           {"ReqQrySettlementInfo", [&] { return adapter->QuerySettlementInfo("20240902", -1); }},
           {"ReqQryNotice", [&] { return adapter->QueryNotice(-1); }},
           {"ReqQryTradingNotice", [&] { return adapter->QueryTradingNotice(-1); }},
       }) {
    EXPECT_EQ(call(), 0) << method;
    EXPECT_EQ(front().requests(method).size(), 1u) << method;
  }
  EXPECT_STREQ(front().requests("ReqQryInvestorPosition")[0].as<ctp_sopt::CThostFtdcQryInvestorPositionField>().InstrumentID,
               "10004567");
  EXPECT_STREQ(front().requests("ReqQryProduct")[0].as<ctp_sopt::CThostFtdcQryProductField>().ProductID, "510050");
}

// Goes through the states in order: no instance, an instance without a login, then a full session.
// The first two must answer -1 and send nothing.
TEST_F(SoptAdapter, CombinationActionsAreSentOnlyWhenLoggedIn) {
  EXPECT_EQ(adapter->InsertCombAction(combInput()), -1) << "no API instance";
  ASSERT_TRUE(adapter->CreateApi("flow/"));
  EXPECT_EQ(adapter->InsertCombAction(combInput()), -1) << "not logged in";
  EXPECT_TRUE(front().requests("ReqCombActionInsert").empty());
  adapter->Release();

  adapter = std::make_unique<QKSoptTraderApi>();
  // SetUp gave the factory to the first adapter only, so its replacement needs it again before
  // logIn.
  adapter->setSoptFactory(&ctp_sopt::CThostFtdcTraderApi::CreateFtdcTraderApi);
  logIn();
  ASSERT_EQ(adapter->InsertCombAction(combInput()), 0);
  ASSERT_EQ(adapter->InsertCombAction(combInput("902000001")), 0);
  const auto sent = front().requests("ReqCombActionInsert");
  // The front was not reset in between, so a count of 2 also confirms that the refused attempts
  // left no request behind.
  ASSERT_EQ(sent.size(), 2u);
  const auto first = sent[0].as<ctp_sopt::CThostFtdcInputCombActionField>();
  EXPECT_EQ(std::to_string(sent[0].requestId), first.CombActionRef);
  EXPECT_STREQ(first.InstrumentID, "10004567&10004568");
  EXPECT_STREQ(first.BrokerID, "9999");
  EXPECT_STREQ(first.UserID, "00123");
  EXPECT_EQ(first.CombDirection, '0');
  EXPECT_STREQ(sent[1].as<ctp_sopt::CThostFtdcInputCombActionField>().CombActionRef, "902000001");
  // A reference given by the caller replaces just the text in the record; the request still draws
  // a number of its own.
  EXPECT_NE(sent[1].requestId, sent[0].requestId);
}

// Sends one report of each kind through the adapter and compares what its callbacks hand out. Some
// input fields are filled precisely because they must not come through, such as the update time of
// the order and the broker of the trade.
TEST_F(SoptAdapter, ReportsBecomeTheProgramsRecords) {
  logIn();
  // Callbacks run on the front's thread while the test reads the vectors on its own, so both sides
  // take this lock.
  std::mutex m;
  std::vector<QKOrderData> orders;
  std::vector<QKTradeData> trades;
  std::vector<QKOrderData> insertErrors;
  std::vector<QKCombAction> actions;
  std::vector<std::string> errors;
  adapter->onOrder = [&](const QKOrderData& o) { std::lock_guard<std::mutex> l(m); orders.push_back(o); };
  adapter->onTrade = [&](const QKTradeData& t) { std::lock_guard<std::mutex> l(m); trades.push_back(t); };
  adapter->onOrderInsertError = [&](const QKOrderData& o, const QKRspInfo&) {
    std::lock_guard<std::mutex> l(m);
    insertErrors.push_back(o);
  };
  adapter->onCombAction = [&](const QKCombAction& a) { std::lock_guard<std::mutex> l(m); actions.push_back(a); };
  adapter->onError = [&](int id, const char* text) {
    std::lock_guard<std::mutex> l(m);
    errors.push_back(std::to_string(id) + " " + text);
  };

  auto order = zeroed<ctp_sopt::CThostFtdcOrderField>();
  std::strcpy(order.InstrumentID, "10004567");
  std::strcpy(order.OrderRef, "41");
  std::strcpy(order.UpdateTime, "10:00:01");
  std::strcpy(order.InvestUnitID, "unit");
  order.SequenceNo = 9;
  order.Direction = '1';
  order.CombOffsetFlag[0] = '0';
  // Status '5' together with one traded lot is expected below as PartCancelled.
  order.OrderStatus = '5';
  order.VolumeTraded = 1;
  // Front 7 and session 1234 are the ids the login yields, as the session test shows, so
  // isOwnSession must recognise this order.
  order.FrontID = 7;
  order.SessionID = 1234;
  auto trade = zeroed<ctp_sopt::CThostFtdcTradeField>();
  std::strcpy(trade.InstrumentID, "10004567");
  std::strcpy(trade.TradeID, "T1");
  std::strcpy(trade.BrokerID, "9999");
  trade.OffsetFlag = '3';
  trade.Price = 0.1;
  trade.Volume = 1;
  auto input = zeroed<ctp_sopt::CThostFtdcInputOrderField>();
  std::strcpy(input.InstrumentID, "10004567");
  input.CombOffsetFlag[0] = 'x';
  auto refused = zeroed<CThostFtdcRspInfoField>();
  refused.ErrorID = 31;
  std::strcpy(refused.ErrorMsg, "no funds");
  auto action = zeroed<ctp_sopt::CThostFtdcCombActionField>();
  std::strcpy(action.ComTradeID, "CT1");
  std::strcpy(action.InstrumentID, "10004567&10004568");
  action.CombDirection = '1';
  action.Volume = 2;
  action.ActionStatus = '0';
  auto combInputRecord = zeroed<ctp_sopt::CThostFtdcInputCombActionField>();
  std::strcpy(combInputRecord.CombActionRef, "902000001");
  std::strcpy(combInputRecord.InstrumentID, "10004567&10004568");
  // A response record that is present but has error id 0 means acceptance; the adapter has to look
  // at the id and not just at the pointer.
  auto ok = zeroed<CThostFtdcRspInfoField>();

  // The callbacks run in this order within one posted call. Of the three for combination requests,
  // the accepted one must produce nothing, while the refused response and the separate error
  // return each add an entry, hence two errors.
  deliver([&](SoptSpi& spi) {
    spi.OnRtnOrder(&order);
    spi.OnRtnTrade(&trade);
    spi.OnErrRtnOrderInsert(&input, &refused);
    spi.OnRtnCombAction(&action);
    spi.OnRspCombActionInsert(&combInputRecord, &ok, 1, true);  // accepted: its report follows
    spi.OnRspCombActionInsert(&combInputRecord, &refused, 1, true);
    spi.OnErrRtnCombActionInsert(&combInputRecord, &refused);
  });
  std::lock_guard<std::mutex> l(m);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_STREQ(orders[0].InstrumentID, "10004567");
  EXPECT_EQ(orders[0].status, order_status::PartCancelled);
  EXPECT_EQ(orders[0].direction, 1);
  EXPECT_STREQ(orders[0].UpdateTime, "") << "the stock-option build reports the narrower field set";
  EXPECT_STREQ(orders[0].InvestUnitID, "");
  EXPECT_EQ(orders[0].SequenceNo, 0);
  EXPECT_TRUE(adapter->isOwnSession(orders[0].FrontID, orders[0].SessionID));
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].offsetFlag, 2);
  EXPECT_STREQ(trades[0].BrokerID, "");
  ASSERT_EQ(insertErrors.size(), 1u);
  EXPECT_EQ(insertErrors[0].offsetFlag, 1) << "an unknown offset character is a close";
  // The input order record has no status of its own; Rejected comes from the adapter because the
  // record arrived through the error return.
  EXPECT_EQ(insertErrors[0].status, order_status::Rejected);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_STREQ(actions[0].combTradeId, "CT1");
  EXPECT_EQ(actions[0].combDirection, 1);
  EXPECT_EQ(actions[0].volume, 2);
  ASSERT_EQ(errors.size(), 2u) << "both refusals of the combination action reach the worker";
  // The leading 31 is the error id that the lambda above joined to the text. The search covers the
  // message up to the instrument and leaves what follows it open.
  EXPECT_NE(errors[0].find("31 Trader CombAction refused ref=902000001 instrument=10004567&10004568"),
            std::string::npos)
      << errors[0];
}

// Scripts the answers first, then logs in and queries, so that each query finds its records
// waiting. Combination rows are stored as text with their last flag, which lets an empty answer
// show up as a row of its own.
TEST_F(SoptAdapter, QueryAnswersBecomeTheProgramsRecords) {
  auto pos = zeroed<ctp_sopt::CThostFtdcInvestorPositionCombineDetailField>();
  std::strcpy(pos.ComTradeID, "CT1");
  std::strcpy(pos.CombInstrumentID, "10004567&10004568");
  pos.TotalAmt = 2;
  pos.TrailingValue = 5;
  front().script().addQueryRecord("ReqQryInvestorPositionCombineDetail", pos);
  auto rate = zeroed<ctp_sopt::CThostFtdcETFOptionInstrCommRateField>();
  std::strcpy(rate.InstrumentID, "10004567");
  // One sum checks both rates: 1.7 and 0.3 must give 2.0, and losing either field would change it.
  // The comparison allows for rounding.
  rate.OpenRatioByVolume = 1.7;
  rate.StrikeRatioByVolume = 0.3;
  front().script().addQueryRecord("ReqQryETFOptionInstrCommRate", rate);
  auto position = zeroed<ctp_sopt::CThostFtdcInvestorPositionField>();
  std::strcpy(position.InstrumentID, "10004567");
  position.PosiDirection = '2';
  // The record's total stays zero, so the expected position of 5 has to be built from yesterday's
  // 4 and the 1 opened.
  position.YdPosition = 4;
  position.OpenVolume = 1;
  front().script().addQueryRecord("ReqQryInvestorPosition", position);
  for (char productClass : {'6', '8'}) {
    auto in = zeroed<ctp_sopt::CThostFtdcInstrumentField>();
    std::snprintf(in.InstrumentID, sizeof in.InstrumentID, "%s", productClass == '6' ? "10004567" : "510050");
    std::strcpy(in.InstrumentFullName, "\xc9\xcf\xd6\xa4");  // GBK "上证"
    in.ProductClass = productClass;
    front().script().soptInstrumentRecords.push_back(in);
  }
  logIn();

  std::mutex m;
  std::vector<std::pair<std::string, bool>> combRows;
  std::vector<double> rates;
  std::vector<int> positions;
  std::vector<std::pair<std::string, int>> instruments;
  adapter->onQueryCombPosition = [&](const QKCombPosition* p, int, bool last) {
    std::lock_guard<std::mutex> l(m);
    // A query without results still calls back once, with a null record and the last flag set;
    // code that dereferences the pointer unchecked would break on it.
    combRows.emplace_back(p ? std::string(p->comTradeId) + "/" + std::to_string(p->trailingValue) : "null", last);
  };
  adapter->onQueryOptionCommissionRate = [&](const QKOptionCommissionData* c, int, bool) {
    std::lock_guard<std::mutex> l(m);
    if (c) rates.push_back(c->OpenRatioByVolume + c->StrikeRatioByVolume);
  };
  adapter->onQueryPosition = [&](const QKPositionData* p, int, bool) {
    std::lock_guard<std::mutex> l(m);
    if (p) positions.push_back(p->position);
  };
  adapter->onQueryInstrument = [&](const ContractTradeInfo* c, int, bool) {
    std::lock_guard<std::mutex> l(m);
    if (c) instruments.emplace_back(c->contract, c->kind);
  };

  ASSERT_EQ(adapter->QueryCombPositions(-1), 0);
  ASSERT_EQ(adapter->QueryOptionCommissionRate("10004567", -1), 0);
  ASSERT_EQ(adapter->QueryPositions("", -1), 0);
  ASSERT_EQ(adapter->QueryInstruments("", -1), 0);
  // The instrument query is the last of the four, and the scripted records are cleared only after
  // this wait. Clearing sooner could take the answers away from queries still being served.
  EXPECT_TRUE(adapter->WaitInstrumentsLoaded(5000));
  front().script().queryRecords.clear();
  ASSERT_EQ(adapter->QueryCombPositions(-1), 0);  // no combinations at all
  front().drainAll();

  std::lock_guard<std::mutex> l(m);
  const std::vector<std::pair<std::string, bool>> wantRows = {{"CT1/5", true}, {"null", true}};
  EXPECT_EQ(combRows, wantRows);
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_DOUBLE_EQ(rates[0], 2.0);
  EXPECT_EQ(positions, std::vector<int>{5});
  const std::vector<std::pair<std::string, int>> wantInstruments = {{"10004567", 1}, {"510050", 0}};
  EXPECT_EQ(instruments, wantInstruments);
}

TEST_F(SoptAdapter, RefusedQueriesAndInstrumentLoadsAreReported) {
  auto refused = zeroed<CThostFtdcRspInfoField>();
  refused.ErrorID = 90;
  std::strcpy(refused.ErrorMsg, "busy");
  // The refusal is scripted per method name, while the instrument query has a reply setting of its
  // own.
  front().script().queryErrors["ReqQryInvestorPositionCombineDetail"] = refused;
  front().script().instruments.reply = scripted::Reply::Refuse;
  front().script().instruments.errorId = 91;
  logIn();
  std::vector<int> failed;
  std::mutex m;
  adapter->onQueryFailed = [&](int requestId, int errorId, const char*) {
    std::lock_guard<std::mutex> l(m);
    // Packs both ids into one number: request 7 with error 90 gives 7090.
    failed.push_back(requestId * 1000 + errorId);
  };
  // Returns 0 although the query will be refused, because the return value covers just the
  // sending; the refusal comes later through a callback.
  ASSERT_EQ(adapter->QueryCombPositions(7), 0);
  ASSERT_EQ(adapter->QueryInstruments("", 8), 0);
  EXPECT_FALSE(adapter->WaitInstrumentsLoaded(5000));
  front().drainAll();
  std::lock_guard<std::mutex> l(m);
  // A single entry means the refused instrument load does not come through onQueryFailed, or 8091
  // would follow. It shows in WaitInstrumentsLoaded returning false, and the drain before gives a
  // late report time to appear.
  EXPECT_EQ(failed, std::vector<int>{7090});
}

// Checks that Release detaches the callback object and frees the instance exactly once each, and
// that calls made afterwards fail with -1 or false instead of reaching an instance that is gone.
TEST_F(SoptAdapter, ReleaseUnregistersAndNoCallbackArrivesAfterwards) {
  logIn();
  std::atomic<int> calls{0};
  adapter->onOrder = [&](const QKOrderData&) { ++calls; };
  adapter->Release();
  EXPECT_EQ(front().requests("RegisterSpi(null)").size(), 1u);
  EXPECT_EQ(front().requests("Release").size(), 1u);
  EXPECT_EQ(front().lastSoptTrader(), nullptr);
  EXPECT_EQ(adapter->QueryCombPositions(-1), -1);
  EXPECT_EQ(adapter->InsertCombAction(combInput()), -1);
  EXPECT_FALSE(adapter->WaitInstrumentsLoaded(0));
  EXPECT_EQ(calls.load(), 0);
}

// Puts Release in competition with a long queue of reports. The wait for ten callbacks makes sure
// that delivery has begun before Release is called.
TEST_F(SoptAdapter, ReleaseWhileReportsArriveLeavesNoCallbackRunning) {
  logIn();
  std::atomic<bool> released{false};
  std::atomic<int> seen{0};
  std::atomic<int> late{0};
  adapter->onOrder = [&](const QKOrderData&) {
    ++seen;
    // The flag is set only after Release has returned, so a callback that finds it true has run
    // too late.
    if (released.load()) ++late;
  };
  auto order = zeroed<ctp_sopt::CThostFtdcOrderField>();
  std::strcpy(order.InstrumentID, "10004567");
  auto* api = front().lastSoptTrader();
  // Posting returns before the report is delivered, so each lambda owns a copy of the order. It is
  // mutable because the callback takes a pointer to a non-const record.
  for (int i = 0; i < 5000; ++i) api->post([order](SoptSpi& spi) mutable { spi.OnRtnOrder(&order); });
  while (seen.load() < 10) std::this_thread::yield();
  adapter->Release();
  released.store(true);
  EXPECT_EQ(late.load(), 0) << "no callback runs in the adapter once Release has returned";
}

// logIn uses a fixed short id, so the session is brought up by hand with 13 characters: one more
// than InvestorID keeps, but within what UserID holds.
TEST_F(SoptAdapter, CombinationActionCarriesTheWholeUserId) {
  ASSERT_TRUE(adapter->CreateApi("flow/"));
  adapter->Connect("tcp://127.0.0.1:41205");
  ASSERT_TRUE(adapter->WaitConnected(5000));
  ASSERT_EQ(adapter->Authenticate("9999", "0012345678901", "app", "code"), 0);
  ASSERT_TRUE(adapter->WaitLoggedIn(5000));
  ASSERT_EQ(adapter->InsertCombAction(combInput()), 0);
  const auto r = front().requests("ReqCombActionInsert").at(0).as<ctp_sopt::CThostFtdcInputCombActionField>();
  EXPECT_STREQ(r.InvestorID, "001234567890");
  EXPECT_STREQ(r.UserID, "0012345678901");
}

// Runs without the fixture, as init_trader has to choose and build the adapter itself. No factory
// is injected; the one used must come from the library that the account's interface path names.
TEST(SoptSession, InitTraderLogsInAStockOptionAccountThroughItsLibrary) {
  scripted::ScriptedProgramRoot root("sopt_init_trader");
  front().reset();
  TraderSessionTimings t;
  t.connectMs = t.authenticateMs = t.loginMs = t.settlementMs = 2000;
  t.pauseMs = 5;
  // The shortened waits have to be set before init_trader runs the session with them.
  setTraderSessionTimings(t);
  auto account = std::make_unique<CTPAccount>();
  std::strcpy(account->broker_id, "9999");
  std::strcpy(account->investor_id, "00123");
  std::strcpy(account->password, "s3cret-pass");
  std::strcpy(account->app_id, "client_app");
  std::strcpy(account->auth_code, "AUTH0001");
  std::strcpy(account->trade_address, "10.0.0.1:41205");
  account->exchange_type = 3;
  // Fills trade_interface, which the test does not set itself and which is passed to init_trader
  // below. The exchange type is assigned before this call.
  setAccountInterfacePaths(*account);
  std::string error;
  // init_trader hands over a raw pointer that the caller owns; on failure it is null and error
  // holds the reason.
  std::unique_ptr<QKTraderApi> adapter(init_trader(account.get(), account->trade_interface, &error));
  ASSERT_NE(adapter, nullptr) << error;
  EXPECT_NE(dynamic_cast<QKSoptTraderApi*>(adapter.get()), nullptr);
  EXPECT_NE(front().lastSoptTrader(), nullptr) << "the stock-option factory of the library was used";
  EXPECT_EQ(front().lastTrader(), nullptr);
  // init_trader returns only after the whole start of the session, so the settlement has been
  // confirmed by now.
  EXPECT_EQ(front().requests("ReqSettlementInfoConfirm").size(), 1u);
  EXPECT_STREQ(front().requests("ReqUserLogin")[0].as<CThostFtdcReqUserLoginField>().Password, "s3cret-pass");
  // The flow directory lies under the program root and is named from broker, investor and role, so
  // each account keeps its files apart.
  EXPECT_EQ(front().flowPaths().at(0), root.path().generic_string() + "/data/ctpflow/9999_00123_trader");
}

}  // namespace
