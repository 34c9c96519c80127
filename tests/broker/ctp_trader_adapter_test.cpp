// The CTP trader adapter against the scripted front: request numbering and the records sent, the
// callbacks turned into the program's records, waits, release and reconnects.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "broker/qk_ctp_trader_api.h"
#include "scripted_front.h"
#include "core/byte_fields.h"

namespace {

using scripted::front;
using scripted::Reply;

// Gives each test a fresh adapter on the one scripted front that all of them share. A test scripts
// the front's answers, drives the adapter, and then reads either the requests the front recorded
// or what the adapter's callbacks collected.
class CtpAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some checks compare the exact list of requests or index into it, so nothing recorded by an
    // earlier test may remain.
    front().reset();
    adapter = std::make_unique<QKCtpTraderApi>();
    adapter->factory = &CThostFtdcTraderApi::CreateFtdcTraderApi;
  }
  // This runs after the test body has returned and its locals are gone. A callback that refers to
  // such a local must therefore not be fired any more once the body ends.
  void TearDown() override { adapter.reset(); }

  // Connect, authenticate (the adapter logs in by itself) and wait for the login.
  void logIn() {
    // A failed ASSERT in here ends only logIn, not the test that called it.
    ASSERT_TRUE(adapter->CreateApi("flow/"));
    adapter->Connect("tcp://127.0.0.1:41205");
    ASSERT_TRUE(adapter->WaitConnected(5000));
    // The 0 says only that the request went out; the answers to it and to the login that follows
    // are waited for separately.
    ASSERT_EQ(adapter->Authenticate("9999", "00123", "app", "code"), 0);
    ASSERT_TRUE(adapter->WaitAuthenticated(5000));
    ASSERT_TRUE(adapter->WaitLoggedIn(5000));
  }

  // The zeroed fields make a valid order of kind 0, direction 0 and offset 0. With an empty
  // reference the adapter numbers the order itself.
  QKOrderRequest order(const char* ref = "") {
    auto r = zeroed<QKOrderRequest>();
    std::strcpy(r.instrumentId, "rb2410");
    std::strcpy(r.exchangeId, "SHFE");
    r.price = 3500;
    r.volume = 2;
    std::strcpy(r.orderRef, ref);
    return r;
  }

  std::unique_ptr<QKCtpTraderApi> adapter;
};

TEST_F(CtpAdapter, SessionSequenceReachesTheFront) {
  // Scripted before logIn because the login answer carries it.
  front().script().maxOrderRef = "40";
  logIn();
  const auto all = front().requests();
  std::vector<std::string> methods;
  for (const auto& r : all) methods.push_back(r.method);
  // The whole sequence is compared, so an extra or reordered call fails too. The callback object,
  // the front and both topics have to be registered before Init starts the connection.
  const std::vector<std::string> expected = {"RegisterSpi", "RegisterFront", "SubscribePublicTopic",
                                             "SubscribePrivateTopic", "Init", "ReqAuthenticate", "ReqUserLogin"};
  EXPECT_EQ(methods, expected);
  // For the two topic calls the front records the resume type in the requestId field.
  EXPECT_EQ(front().requests("SubscribePublicTopic")[0].requestId, THOST_TERT_RESTART);
  EXPECT_EQ(front().requests("SubscribePrivateTopic")[0].requestId, THOST_TERT_QUICK);
  const auto login = front().requests("ReqUserLogin")[0].as<CThostFtdcReqUserLoginField>();
  EXPECT_STREQ(login.BrokerID, "9999");
  EXPECT_STREQ(login.UserID, "00123");
  // The counter is raised above MaxOrderRef 40: the next number is 41.
  EXPECT_EQ(adapter->NextRequestId(), 41);
  EXPECT_EQ(adapter->sessionIds(), std::make_pair(7, 1234));
  // Front and session number must both match; the right front with another session is not the
  // adapter's own.
  EXPECT_TRUE(adapter->isOwnSession(7, 1234));
  EXPECT_FALSE(adapter->isOwnSession(7, 99));
}

TEST_F(CtpAdapter, OrderReferenceAndRequestNumbering) {
  logIn();
  // Only the front's record of requests starts over here; the adapter stays logged in and goes on
  // sending.
  front().reset();
  ASSERT_EQ(adapter->InsertOrder(order("905")), 0);
  const int counter = adapter->NextRequestId();  // the counter did not move for a given reference
  ASSERT_EQ(adapter->InsertOrder(order()), 0);
  const auto sent = front().requests("ReqOrderInsert");
  ASSERT_EQ(sent.size(), 2u);
  // A reference given by the caller also serves as the request number.
  EXPECT_EQ(sent[0].requestId, 905);
  EXPECT_STREQ(sent[0].as<CThostFtdcInputOrderField>().OrderRef, "905");
  // NextRequestId itself uses up a number. If it returned 10 above, the order without a reference
  // gets 11 as both request number and OrderRef, and the next call returns 12.
  EXPECT_EQ(sent[1].requestId, counter + 1);
  EXPECT_EQ(std::atoi(sent[1].as<CThostFtdcInputOrderField>().OrderRef), counter + 1);
  EXPECT_EQ(adapter->NextRequestId(), counter + 2);

  // A query with its own number leaves the counter alone; -1 takes the next number.
  const int before = adapter->NextRequestId();
  adapter->QueryPositions("rb2410", 7);
  adapter->QueryPositions("", -1);
  const auto queries = front().requests("ReqQryInvestorPosition");
  EXPECT_EQ(queries[0].requestId, 7);
  EXPECT_EQ(queries[1].requestId, before + 1);
  EXPECT_STREQ(queries[0].as<CThostFtdcQryInvestorPositionField>().InstrumentID, "rb2410");
  EXPECT_STREQ(queries[0].as<CThostFtdcQryInvestorPositionField>().BrokerID, "9999");
}

TEST_F(CtpAdapter, OrderKindsAndRefusedCommandValues) {
  logIn();
  front().reset();
  // Kind and offset go in; the other columns are what the front must receive. All cases ask for a
  // price of 3500, yet kind 1 must be sent with price 0. Offsets 2 and 3 become '3' and '4', the
  // reverse of what ctpOffsetFlag does with a report.
  struct Case { int kind, offset; char priceType, time, volume, offsetFlag; double price; };
  const Case cases[] = {{0, 0, '2', '3', '1', '0', 3500}, {1, 1, '1', '1', '1', '1', 0},
                        {2, 2, '2', '1', '1', '3', 3500}, {3, 3, '2', '1', '3', '4', 3500}};
  for (const auto& c : cases) {
    QKOrderRequest r = order();
    r.orderKind = c.kind;
    r.offsetFlag = c.offset;
    r.direction = 1;
    ASSERT_EQ(adapter->InsertOrder(r), 0);
    // The front keeps the orders of earlier rounds, so the one just sent is the last.
    const auto sent = front().requests("ReqOrderInsert").back().as<CThostFtdcInputOrderField>();
    EXPECT_EQ(sent.OrderPriceType, c.priceType) << c.kind;
    EXPECT_EQ(sent.TimeCondition, c.time) << c.kind;
    EXPECT_EQ(sent.VolumeCondition, c.volume) << c.kind;
    EXPECT_EQ(sent.CombOffsetFlag[0], c.offsetFlag) << c.kind;
    EXPECT_DOUBLE_EQ(sent.LimitPrice, c.price) << c.kind;
    EXPECT_EQ(sent.Direction, '1');
    EXPECT_EQ(sent.CombHedgeFlag[0], '1');
    EXPECT_EQ(sent.ContingentCondition, '1');
    EXPECT_EQ(sent.ForceCloseReason, '0');
    EXPECT_EQ(sent.VolumeTotalOriginal, 2);
    EXPECT_STREQ(sent.ExchangeID, "SHFE");
  }
  // Values outside their sets are refused before anything is sent.
  QKOrderRequest bad = order();
  bad.orderKind = 9;
  EXPECT_EQ(adapter->InsertOrder(bad), kTraderBadCommand);
  bad = order();
  bad.direction = 2;
  EXPECT_EQ(adapter->InsertOrder(bad), kTraderBadCommand);
  bad = order();
  bad.offsetFlag = -1;
  EXPECT_EQ(adapter->InsertOrder(bad), kTraderBadCommand);
  // The reference doubles as an int request number, so it has to be all digits and within int
  // range; eleven nines are not.
  EXPECT_EQ(adapter->InsertOrder(order("12x")), kTraderBadCommand);
  EXPECT_EQ(adapter->InsertOrder(order("99999999999")), kTraderBadCommand);
  // Four orders from the table and none of the refused ones.
  EXPECT_EQ(front().requests("ReqOrderInsert").size(), 4u);
}

TEST_F(CtpAdapter, NothingIsSentWithoutApiOrLogin) {
  EXPECT_EQ(adapter->QueryTradingAccount(-1), -1);
  EXPECT_EQ(adapter->InsertOrder(order()), -1);
  ASSERT_TRUE(adapter->CreateApi("flow/"));
  EXPECT_FALSE(adapter->CreateApi("flow/"));  // keeps the existing instance
  EXPECT_EQ(adapter->InsertOrder(order()), -1);
  EXPECT_EQ(adapter->CancelOrder("1", "rb2410", "SHFE"), -1);
  EXPECT_EQ(adapter->UpdateUserPassword("a", "b", 100), -1);
  // The combination calls answer -999 here, where an order without a login answers -1.
  EXPECT_EQ(adapter->QueryCombPositions(-1), -999);
  EXPECT_EQ(adapter->InsertCombAction(zeroed<QKCombActionInput>()), -999);
  // The return values alone would not show that a request had gone out before the refusal.
  EXPECT_TRUE(front().requests("ReqOrderInsert").empty());
  EXPECT_TRUE(front().requests("ReqOrderAction").empty());
}

TEST_F(CtpAdapter, EveryQueryFillsItsRecord) {
  logIn();
  front().reset();
  // Each query is given its own number, so a check on a requestId, such as 3 for the commission
  // rate, also shows that the argument was passed through.
  adapter->QueryInstruments("", 1);
  adapter->QueryTradingAccount(2);
  adapter->QueryCommissionRate("rb2410", 3);
  adapter->QueryOptionCommissionRate("m2409-C-3000", 4);
  adapter->QueryOrders("", 5);
  adapter->QueryTrades("", 6);
  adapter->QueryProducts("rb", 7);
  adapter->QuerySettlementInfo("20240830", 8);
  adapter->QueryMarginRate("rb2410", 9);
  adapter->QueryOptionTradeCost("m2409-C-3000", 12.5, 3000, 10);
  adapter->QueryNotice(11);
  adapter->QueryTradingNotice(12);
  // The order number has leading blanks, which must reach the front untouched, as the check of
  // OrderSysID below requires.
  ASSERT_EQ(adapter->CancelOrder("  778899", "rb2410", "SHFE"), 0);
  front().drainAll();

  EXPECT_STREQ(front().requests("ReqQryInstrument")[0].as<CThostFtdcQryInstrumentField>().InstrumentID, "");
  // No query call names the investor or the broker; the adapter fills them in from what
  // Authenticate was given.
  EXPECT_STREQ(front().requests("ReqQryTradingAccount")[0].as<CThostFtdcQryTradingAccountField>().InvestorID, "00123");
  EXPECT_EQ(front().requests("ReqQryInstrumentCommissionRate")[0].requestId, 3);
  EXPECT_STREQ(front().requests("ReqQryOptionInstrCommRate")[0].as<CThostFtdcQryOptionInstrCommRateField>().InstrumentID,
               "m2409-C-3000");
  EXPECT_EQ(front().requests("ReqQryOrder").size(), 1u);
  EXPECT_EQ(front().requests("ReqQryTrade").size(), 1u);
  const auto product = front().requests("ReqQryProduct")[0].as<CThostFtdcQryProductField>();
  EXPECT_STREQ(product.ProductID, "rb");
  EXPECT_STREQ(product.ExchangeID, "");
  EXPECT_STREQ(front().requests("ReqQrySettlementInfo")[0].as<CThostFtdcQrySettlementInfoField>().TradingDay, "20240830");
  EXPECT_EQ(front().requests("ReqQryInstrumentMarginRate")[0].as<CThostFtdcQryInstrumentMarginRateField>().HedgeFlag, '1');
  const auto cost = front().requests("ReqQryOptionInstrTradeCost")[0].as<CThostFtdcQryOptionInstrTradeCostField>();
  EXPECT_DOUBLE_EQ(cost.InputPrice, 12.5);
  EXPECT_DOUBLE_EQ(cost.UnderlyingPrice, 3000);
  EXPECT_STREQ(front().requests("ReqQryNotice")[0].as<CThostFtdcQryNoticeField>().BrokerID, "9999");
  EXPECT_STREQ(front().requests("ReqQryTradingNotice")[0].as<CThostFtdcQryTradingNoticeField>().InvestorID, "00123");
  const auto cancel = front().requests("ReqOrderAction")[0].as<CThostFtdcInputOrderActionField>();
  EXPECT_STREQ(cancel.OrderSysID, "  778899");
  EXPECT_EQ(cancel.ActionFlag, '0');
  EXPECT_STREQ(cancel.ExchangeID, "SHFE");
}

TEST_F(CtpAdapter, PasswordChanges) {
  logIn();
  EXPECT_EQ(adapter->UpdateUserPassword("old", "new", 2000), 0);
  const auto sent = front().requests("ReqUserPasswordUpdate")[0].as<CThostFtdcUserPasswordUpdateField>();
  EXPECT_STREQ(sent.OldPassword, "old");
  EXPECT_STREQ(sent.NewPassword, "new");

  // A refusal returns the front's own error number and keeps it, with its text, for the two
  // Last... getters.
  front().script().password = {Reply::Refuse, 131, "bad"};
  EXPECT_EQ(adapter->UpdateTradingAccountPassword("old", "new", 2000), 131);
  EXPECT_EQ(adapter->LastPasswordErrorId(), 131);
  EXPECT_STREQ(adapter->LastPasswordErrorMsg(), "bad");
  const auto account = front().requests("ReqTradingAccountPasswordUpdate")[0].as<CThostFtdcTradingAccountPasswordUpdateField>();
  // The caller passes neither account nor currency: the account is the login's user id and the
  // currency is set by the adapter.
  EXPECT_STREQ(account.AccountID, "00123");
  EXPECT_STREQ(account.CurrencyID, "CNY");

  // With the answer withheld, the call gives up after its 50 ms and returns -1. A null old
  // password gives the same -1.
  front().script().password = {Reply::Withhold, 0, ""};
  EXPECT_EQ(adapter->UpdateUserPassword("old", "new", 50), -1);
  EXPECT_EQ(adapter->UpdateUserPassword(nullptr, "new", 50), -1);
}

TEST_F(CtpAdapter, AChangedPasswordIsTheOneOfTheAutomaticReLogin) {
  // Stored before logIn because the adapter sends the login itself once it is authenticated,
  // without asking for a password again.
  adapter->SetCredentials("9999", "00123", "first");
  logIn();
  EXPECT_STREQ(front().requests("ReqUserLogin").back().as<CThostFtdcReqUserLoginField>().Password, "first");
  ASSERT_EQ(adapter->UpdateUserPassword("first", "second", 5000), 0);
  ASSERT_EQ(adapter->UpdateTradingAccountPassword("fund1", "fund2", 5000), 0);  // not the login password
  auto* api = front().lastTrader();
  // A dropped and restored connection makes the adapter authenticate and log in with what it has
  // stored. After drainAll the last recorded login is the new one, and it must carry "second",
  // neither "first" nor "fund2".
  api->disconnect(0x1001);
  api->reconnect();
  front().drainAll();
  ASSERT_TRUE(adapter->isLoggedIn());
  EXPECT_STREQ(front().requests("ReqUserLogin").back().as<CThostFtdcReqUserLoginField>().Password, "second");

  // A refused change keeps the stored password.
  front().script().password = {Reply::Refuse, 131, "bad"};
  EXPECT_EQ(adapter->UpdateUserPassword("second", "third", 5000), 131);
  api->disconnect(0x1001);
  api->reconnect();
  front().drainAll();
  EXPECT_STREQ(front().requests("ReqUserLogin").back().as<CThostFtdcReqUserLoginField>().Password, "second");
}

// One thread is held inside an API call while another calls Release, which must not let go of the
// instance until the first has left it. The test then reuses the adapter to see that the old
// password is gone.
TEST_F(CtpAdapter, ReleaseWaitsForARequestInsideTheApiAndWipesTheCredentials) {
  adapter->SetCredentials("9999", "00123", "secret");
  logIn();
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, leave = false;
  // This hook runs inside the API call, on the thread that made the request. It parks only the
  // account query; every other method returns at once, so Release itself can get through when its
  // turn comes.
  front().script().inside = [&](const std::string& method) {
    if (method != "ReqQryTradingAccount") return;
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return leave; });
  };
  std::thread request([&] { EXPECT_EQ(adapter->QueryTradingAccount(-1), 0); });
  {
    // The releaser may start only once the request is known to be inside. Otherwise Release could
    // win the race and the query would return -1.
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    adapter->Release();
    released = true;
  });
  // While the request is inside the API instance, the instance stays.
  for (int i = 0; i < 50; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(released.load());
  EXPECT_TRUE(front().requests("Release").empty()) << "the API was let go with a request inside it";
  {
    // Set under the mutex, so the parked thread cannot check the flag, miss the notification and
    // then sleep for good.
    std::lock_guard<std::mutex> lock(m);
    leave = true;
    cv.notify_all();
  }
  // Both threads are joined before the hook is cleared, as the hook may not be replaced while a
  // thread is still running in it.
  request.join();
  releaser.join();
  front().script().inside = nullptr;
  EXPECT_EQ(front().requests("Release").size(), 1u);
  EXPECT_EQ(adapter->QueryTradingAccount(-1), -1);

  // A new instance on the same adapter knows no credential of the released one.
  ASSERT_TRUE(adapter->CreateApi("flow/"));
  adapter->Connect("tcp://127.0.0.1:41205");
  ASSERT_TRUE(adapter->WaitConnected(5000));
  ASSERT_EQ(adapter->Authenticate("9999", "00123", "app", "code"), 0);
  ASSERT_TRUE(adapter->WaitLoggedIn(5000));
  // Authenticate was given broker and user again but no password, so "secret" here would mean the
  // released session had left it behind.
  EXPECT_STREQ(front().requests("ReqUserLogin").back().as<CThostFtdcReqUserLoginField>().Password, "");
}

TEST_F(CtpAdapter, ASessionCheckBeforeAnyLoginMatchesNothing) {
  // Without a login there are no session numbers to compare, so even zeros, which unset numbers
  // could equal, must not match.
  EXPECT_FALSE(adapter->isOwnSession(0, 0));
  logIn();
  EXPECT_TRUE(adapter->isOwnSession(7, 1234));
}

// One thread keeps delivering orders while this one replaces the order callback 2000 times. Each
// callback owns its text, so a call into one that is half replaced or already destroyed would read
// a string that is not there.
TEST_F(CtpAdapter, CallbacksReplacedWhileTheApiDeliversAreNeverCalledHalfReplaced) {
  logIn();
  auto* api = front().lastTrader();
  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::thread reports([&] {
    auto o = zeroed<CThostFtdcOrderField>();
    std::strcpy(o.InstrumentID, "rb2410");
    while (!stop.load()) {
      api->pushOrder(o);
      api->drain();
    }
  });
  for (int i = 0; i < 2000; ++i) {
    auto text = std::make_shared<std::string>(64, static_cast<char>('a' + i % 26));
    // The change goes through installCallbacks and not a plain assignment because deliveries are
    // running at the same time.
    adapter->installCallbacks([&, text](QKTraderApi& a) {
      a.onOrder = [&, text](const QKOrderData&) {
        if (text->size() == 64) ++delivered;
      };
    });
  }
  while (delivered.load() == 0) std::this_thread::yield();
  stop = true;
  reports.join();
  // The installed callback refers to `delivered`, which ends with this body, while the adapter
  // lives on until TearDown.
  adapter->installCallbacks([](QKTraderApi& a) { a.onOrder = nullptr; });
  EXPECT_GT(delivered.load(), 0);
}

TEST_F(CtpAdapter, ExchangesAndLateAnswers) {
  logIn();
  auto shfe = zeroed<CThostFtdcExchangeField>();
  std::strcpy(shfe.ExchangeID, "SHFE");
  std::strcpy(shfe.ExchangeName, "\xc9\xcf\xc6\xda\xcb\xf9");
  // A record without an exchange id is left out: two records are sent and the list holds one.
  auto blank = zeroed<CThostFtdcExchangeField>();
  front().script().exchangeRecords = {shfe, blank};
  ExchangeList list;
  EXPECT_EQ(adapter->QueryExchanges(list, 2000), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, "SHFE");

  front().script().exchanges.reply = Reply::Withhold;
  // A timeout returns -2 and also empties the list, which still held SHFE from the query before.
  EXPECT_EQ(adapter->QueryExchanges(list, 50), -2);
  EXPECT_TRUE(list.empty());
  // An answer arriving after the wait changes nothing.
  auto* api = front().lastTrader();
  // The record is captured by value because the function runs later, on delivery. The list belongs
  // to the caller, so an answer that comes after QueryExchanges has returned must not write to it.
  api->post([shfe](CThostFtdcTraderSpi& spi) mutable { spi.OnRspQryExchange(&shfe, nullptr, 99, true); });
  front().drainAll();
  EXPECT_TRUE(list.empty());
}

TEST_F(CtpAdapter, ReportsBecomeProgramRecords) {
  std::vector<QKOrderData> orders;
  std::vector<QKTradeData> trades;
  std::vector<std::pair<QKOrderData, QKRspInfo>> insertErrors, actionErrors;
  std::vector<std::pair<int, std::string>> errors, failed;
  // Plain assignment will do here because no API instance exists before logIn, so nothing can be
  // delivering yet.
  adapter->onOrder = [&](const QKOrderData& o) { orders.push_back(o); };
  adapter->onTrade = [&](const QKTradeData& t) { trades.push_back(t); };
  adapter->onOrderInsertError = [&](const QKOrderData& o, const QKRspInfo& r) { insertErrors.emplace_back(o, r); };
  adapter->onOrderActionError = [&](const QKOrderData& o, const QKRspInfo& r) { actionErrors.emplace_back(o, r); };
  adapter->onError = [&](int id, const char* m) { errors.emplace_back(id, m); };
  adapter->onQueryFailed = [&](int rid, int, const char* m) { failed.emplace_back(rid, m); };
  logIn();
  auto* api = front().lastTrader();

  auto order = zeroed<CThostFtdcOrderField>();
  std::strcpy(order.InstrumentID, "rb2410");
  order.OrderStatus = '4';
  api->pushOrder(order);
  auto trade = zeroed<CThostFtdcTradeField>();
  trade.OffsetFlag = '5';
  trade.Volume = 2;
  api->pushTrade(trade);
  auto input = zeroed<CThostFtdcInputOrderField>();
  std::strcpy(input.OrderRef, "12");
  auto refused = zeroed<CThostFtdcRspInfoField>();
  refused.ErrorID = 31;
  std::strcpy(refused.ErrorMsg, "no money");
  // Both insert-error callbacks lead to onOrderInsertError, so one refused order that is answered
  // on both paths is reported twice. The general error goes to onError and, as it carries request
  // number 12, to onQueryFailed as well.
  api->post([input, refused](CThostFtdcTraderSpi& spi) mutable {
    spi.OnRspOrderInsert(&input, &refused, 1, true);
    spi.OnErrRtnOrderInsert(&input, &refused);
    auto ok = zeroed<CThostFtdcRspInfoField>();
    spi.OnRspOrderInsert(&input, &ok, 2, true);  // a success answer is ignored
    auto action = zeroed<CThostFtdcOrderActionField>();
    std::strcpy(action.OrderSysID, "55");
    spi.OnErrRtnOrderAction(&action, &refused);
    auto rsp = zeroed<CThostFtdcRspInfoField>();
    rsp.ErrorID = 90;
    std::strcpy(rsp.ErrorMsg, "busy");
    spi.OnRspError(&rsp, 12, true);
  });
  front().drainAll();

  // The vectors are filled by deliveries, so they are read only after drainAll.
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].status, 2);
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].offsetFlag, 1);
  EXPECT_EQ(trades[0].Volume, 2);
  ASSERT_EQ(insertErrors.size(), 2u);
  EXPECT_EQ(insertErrors[0].first.status, 7);
  EXPECT_STREQ(insertErrors[0].first.OrderRef, "12");
  EXPECT_EQ(insertErrors[0].second.errorId, 31);
  ASSERT_EQ(actionErrors.size(), 1u);
  EXPECT_STREQ(actionErrors[0].first.OrderSysID, "55");
  ASSERT_EQ(errors.size(), 1u);
  // The text is put together from the request number 12, the error number 90 and the front's
  // message.
  EXPECT_EQ(errors[0].second, "Trader OnRspError req=12 [90] busy");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0], std::make_pair(12, std::string("Trader OnRspError req=12 [90] busy")));
}

TEST_F(CtpAdapter, ListQueriesAndTheirEmptyAndErrorAnswers) {
  std::vector<std::tuple<bool, int, bool>> positions, margins;
  std::vector<QKAccountData> funds;
  std::vector<std::pair<int, std::string>> failed;
  // Only whether there was a record is kept, since a null pointer is how an empty or failed answer
  // ends this query.
  adapter->onQueryPosition = [&](const QKPositionData* p, int rid, bool last) { positions.emplace_back(p != nullptr, rid, last); };
  adapter->onQueryMarginRate = [&](const QKMarginRateData* m, int rid, bool last) { margins.emplace_back(m != nullptr, rid, last); };
  adapter->onQueryTradingAccount = [&](const QKAccountData& a, int) { funds.push_back(a); };
  adapter->onQueryFailed = [&](int rid, int, const char* m) { failed.emplace_back(rid, m); };
  logIn();
  auto account = zeroed<CThostFtdcTradingAccountField>();
  std::strcpy(account.AccountID, "00123");
  account.Balance = 1000;
  front().script().addQueryRecord("ReqQryTradingAccount", account);
  auto refused = zeroed<CThostFtdcRspInfoField>();
  refused.ErrorID = 3;
  // Query errors are scripted by method name. The same refusal is used for both queries so that
  // the difference in reporting comes from the adapter alone.
  front().script().queryErrors["ReqQryInstrumentMarginRate"] = refused;
  front().script().queryErrors["ReqQryOrder"] = refused;

  adapter->QueryPositions("", 21);      // empty answer: one null with isLast
  adapter->QueryMarginRate("rb", 22);   // error: one null with isLast, no failure report
  adapter->QueryTradingAccount(23);
  adapter->QueryOrders("", 24);         // error: onQueryFailed
  front().drainAll();
  EXPECT_EQ(positions, (std::vector<std::tuple<bool, int, bool>>{{false, 21, true}}));
  EXPECT_EQ(margins, (std::vector<std::tuple<bool, int, bool>>{{false, 22, true}}));
  ASSERT_EQ(funds.size(), 1u);
  EXPECT_DOUBLE_EQ(funds[0].Balance, 1000);
  // Only the order query counts as failed. The refused margin query has already ended with its
  // null record, and an empty position list is no failure.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].first, 24);
}

TEST_F(CtpAdapter, ReconnectAuthenticatesAgainAndDisconnectKeepsLoginWaiting) {
  std::atomic<int> logins{0}, connects{0}, disconnects{0};
  // `success` adds 0 or 1, so refused logins are not counted.
  adapter->onLogin = [&](const QKLoginResult& r) { logins += r.success; };
  adapter->onFrontConnected = [&] { ++connects; };
  adapter->onFrontDisconnected = [&] { ++disconnects; };
  logIn();
  auto* api = front().lastTrader();
  api->disconnect(0x1001);
  front().drainAll();
  EXPECT_FALSE(adapter->isLoggedIn());
  // The API instance still exists after the disconnect; it is the lost login that keeps the order
  // from being sent.
  EXPECT_EQ(adapter->InsertOrder(order()), -1);
  api->reconnect();
  front().drainAll();
  EXPECT_TRUE(adapter->isLoggedIn());
  // The test authenticates once, in logIn. The second authentication and login are the adapter's
  // own after the reconnect.
  EXPECT_EQ(front().requests("ReqAuthenticate").size(), 2u);
  EXPECT_EQ(front().requests("ReqUserLogin").size(), 2u);
  EXPECT_EQ(logins.load(), 2);
  EXPECT_EQ(connects.load(), 2);
  EXPECT_EQ(disconnects.load(), 1);
  // Eight digits and the terminator.
  char day[9];
  adapter->copyTradingDay(day);
  EXPECT_STREQ(day, "20240902");
}

TEST_F(CtpAdapter, LoginRefusedAndReleaseWakesWaiters) {
  std::string message;
  adapter->onLogin = [&](const QKLoginResult& r) { message = r.message; };
  front().script().login = {Reply::Refuse, 3, "wrong"};
  ASSERT_TRUE(adapter->CreateApi("flow/"));
  adapter->Connect("tcp://127.0.0.1:1");
  ASSERT_TRUE(adapter->WaitConnected(5000));
  adapter->Authenticate("9999", "00123", "", "");
  EXPECT_FALSE(adapter->WaitLoggedIn(5000));
  EXPECT_EQ(message, "Trader login failed: [3] wrong");

  // A waiter is released by Release at once; Release twice releases the API once.
  front().script().login = {Reply::Withhold, 0, ""};
  adapter->Authenticate("9999", "00123", "", "");
  // Starts as true, so the false checked below can only come from the waiter.
  std::atomic<bool> result{true};
  std::thread waiter([&] { result = adapter->WaitLoggedIn(10000); });
  // Gives the waiter time to be in its wait before Release comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  adapter->Release();
  adapter->Release();
  waiter.join();
  EXPECT_FALSE(result.load());
  EXPECT_EQ(front().requests("Release").size(), 1u);
  // The callback object is detached from the API by registering null, and that too happens once
  // for the two calls.
  EXPECT_EQ(front().requests("RegisterSpi(null)").size(), 1u);
  EXPECT_EQ(adapter->QueryTradingAccount(-1), -1);
}

}  // namespace
