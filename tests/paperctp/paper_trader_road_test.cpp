// The paper CTP driven through the CTP trader interface as the broker layer drives it: log in,
// orders that rest, fill at entry and on later ticks, cancels, refusals, queries, and a restart.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "paperctp/paper_config.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_texts.h"
#include "paperctp/sample_calendar.h"
#include "paper_test_support.h"

using namespace paperCTP;
using namespace papertest;

namespace {

class PaperTraderRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPaperProcessState();
    writeInstrumentCsv(expireDate);
    localRunningMode.store(BACKTEST_MODE);
    setPaperBackendSettingsProvider([this] {
      PaperBackendSettings s;
      s.reset_on_login = resetOnLogin;
      return s;
    });
    setInitialBalance(1000000.0);
    login();
  }
  void TearDown() override {
    release();
    resetPaperProcessState();
    setPaperBackendSettingsProvider(nullptr);
  }

  void login() {
    spi = std::make_unique<RecordingSpi>();
    api = createPaperTraderApi("data/ctpflow/9999_PAPER01_trader");
    spi->api = api;
    api->RegisterSpi(spi.get());
    api->Init();
    spi->waitFor([&] { return spi->count("FrontConnected") == 1; });
    CThostFtdcReqAuthenticateField auth{};
    std::strcpy(auth.BrokerID, "9999");
    std::strcpy(auth.UserID, "PAPER01");
    ASSERT_EQ(api->ReqAuthenticate(&auth, 1), 0);
    spi->waitFor([&] { return spi->count("UserLogin") == 1; });
    const auto events = spi->take();
    const auto login = spi->of(events, "UserLogin");
    ASSERT_EQ(login.size(), 1u);
    ASSERT_EQ(login[0].errorId, 0) << login[0].errorMsg;
    frontId = login[0].login.FrontID;
    sessionId = login[0].login.SessionID;
  }
  void release() {
    if (!api) return;
    api->RegisterSpi(nullptr);
    api->Release();
    api = nullptr;
  }

  CThostFtdcInputOrderField order(const char* id, const char* exchange, char direction, char offset, double price,
                                  int volume) {
    CThostFtdcInputOrderField o = limitOrder(id, exchange, direction, offset, price, volume);
    std::strcpy(o.UserID, "PAPER01");
    return o;
  }
  // The contracts' last trading day.
  const char* expireDate = "20241015";
  std::vector<Event> send(CThostFtdcInputOrderField o) {
    EXPECT_EQ(api->ReqOrderInsert(&o, ++requestId), 0);
    spi->drain();
    return spi->take();
  }
  std::vector<Event> tick(const CThostFtdcDepthMarketDataField& t) {
    static_cast<CPaperTraderApi*>(api)->handleTick(t);
    spi->drain();
    return spi->take();
  }
  template <class Req>
  Req ids() {
    Req r{};
    std::strcpy(r.BrokerID, "9999");
    std::strcpy(r.InvestorID, "PAPER01");
    return r;
  }
  template <class Req>
  std::vector<Event> query(int (CThostFtdcTraderApi::*call)(Req*, int), Req req) {
    EXPECT_EQ((api->*call)(&req, ++requestId), 0);
    spi->drain();
    return spi->take();
  }
  std::vector<Event> positions() {
    auto q = ids<CThostFtdcQryInvestorPositionField>();
    EXPECT_EQ(api->ReqQryInvestorPosition(&q, ++requestId), 0);
    spi->drain();
    return spi->of(spi->take(), "QryPosition");
  }
  CThostFtdcTradingAccountField account() {
    auto q = ids<CThostFtdcQryTradingAccountField>();
    EXPECT_EQ(api->ReqQryTradingAccount(&q, ++requestId), 0);
    spi->drain();
    const auto a = spi->of(spi->take(), "QryAccount");
    EXPECT_EQ(a.size(), 1u);
    return a.empty() ? CThostFtdcTradingAccountField{} : a[0].account;
  }
  std::string refusalOf(const std::vector<Event>& events) {
    const auto r = spi->of(events, "OrderInsert");
    EXPECT_EQ(r.size(), 1u);
    EXPECT_TRUE(spi->of(events, "RtnOrder").empty());
    return r.empty() ? std::string() : gbkToUtf8(r[0].errorMsg);
  }

  WorkingFolder folder;
  bool resetOnLogin = true;
  CThostFtdcTraderApi* api = nullptr;
  std::unique_ptr<RecordingSpi> spi;
  int frontId = 0, sessionId = 0, requestId = 10;
};

TEST_F(PaperTraderRoad, LimitOrdersFillAtEntryAndByQueueThenCancel) {
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));

  // Crossing the ask fills the whole order at once at the ask, not at the limit.
  auto events = send(order("rb2410", "SHFE", '0', '0', 3502, 2));
  auto reports = spi->of(events, "RtnOrder");
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].order.OrderStatus, 'a');
  EXPECT_EQ(reports[1].order.OrderStatus, '3');
  EXPECT_EQ(reports[2].order.OrderStatus, '0');
  auto trades = spi->of(events, "RtnTrade");
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_DOUBLE_EQ(trades[0].trade.Price, 3501);
  EXPECT_EQ(trades[0].trade.Volume, 2);

  // A bid at the best bid queues behind the 10 lots shown there.
  events = send(order("rb2410", "SHFE", '0', '0', 3499, 1));
  reports = spi->of(events, "RtnOrder");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].order.OrderStatus, '3');
  const std::string restingRef = reports[1].order.OrderRef;

  // 6 lots trade at our price: the queue ahead shrinks to 4, nothing for us yet.
  events = tick(makeTick("rb2410", 3499, 3499, 4, 3500, 5, 106));
  EXPECT_TRUE(spi->of(events, "RtnTrade").empty());
  // 5 more: the queue is gone and our lot trades at its limit.
  events = tick(makeTick("rb2410", 3499, 3499, 3, 3500, 5, 111));
  trades = spi->of(events, "RtnTrade");
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_DOUBLE_EQ(trades[0].trade.Price, 3499);
  EXPECT_EQ(std::string(trades[0].trade.OrderRef), restingRef);

  // A resting close-today order, cancelled once; the second cancel finds it finished.
  events = send(order("rb2410", "SHFE", '1', '3', 3600, 1));
  reports = spi->of(events, "RtnOrder");
  ASSERT_EQ(reports.size(), 2u);
  CThostFtdcInputOrderActionField action{};
  std::strcpy(action.BrokerID, "9999");
  std::strcpy(action.InvestorID, "PAPER01");
  std::strcpy(action.InstrumentID, "rb2410");
  std::strcpy(action.OrderRef, reports[1].order.OrderRef);
  action.FrontID = frontId;
  action.SessionID = sessionId;
  action.ActionFlag = '0';
  ASSERT_EQ(api->ReqOrderAction(&action, ++requestId), 0);
  spi->drain();
  events = spi->take();
  reports = spi->of(events, "RtnOrder");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].order.OrderStatus, '5');
  ASSERT_EQ(api->ReqOrderAction(&action, ++requestId), 0);
  spi->drain();
  events = spi->take();
  const auto refused = spi->of(events, "OrderAction");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(gbkToUtf8(refused[0].errorMsg), "CTP:订单已结束无法再撤哦");

  // Queries: three orders, two trades, one long today position of 3 lots, funds that add up.
  events = query(&CThostFtdcTraderApi::ReqQryOrder, ids<CThostFtdcQryOrderField>());
  const auto orders = spi->of(events, "QryOrder");
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_TRUE(orders.back().isLast);
  EXPECT_FALSE(orders.front().isLast);
  events = query(&CThostFtdcTraderApi::ReqQryTrade, ids<CThostFtdcQryTradeField>());
  EXPECT_EQ(spi->of(events, "QryTrade").size(), 2u);
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].position.Position, 3);
  EXPECT_EQ(pos[0].position.PosiDirection, '2');
  EXPECT_EQ(pos[0].position.ShortFrozen, 0);  // the cancel released the close's frozen lot
  const auto a = account();
  EXPECT_DOUBLE_EQ(a.Commission, 3.0);  // 1 per lot opened
  EXPECT_NEAR(a.CurrMargin, 0.1 * 10 * (2 * 3501 + 3499), 1e-6);
  EXPECT_NEAR(a.Available, a.Balance - a.CurrMargin - a.FrozenMargin - a.FrozenCash, 1e-6);
  EXPECT_NEAR(a.Balance, 1000000.0 + a.PositionProfit - 3.0, 1e-6);
}

TEST_F(PaperTraderRoad, BadOrdersAreRefusedWithTheirTexts) {
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  struct Case {
    CThostFtdcInputOrderField order;
    const char* text;
  };
  auto market = order("rb2410", "SHFE", '0', '0', 0, 1);
  market.OrderPriceType = '1';
  const Case cases[] = {
      {order("rb2410", "SHFE", '0', '0', 3500, 0), "CTP:不合法的报单数量(需为正数)"},
      {market, "CTP:交易所不支持的价格类型(OrderPriceType)"},
      {order("zz9999", "SHFE", '0', '0', 3500, 1), "CTP:找不到合约(合约表中没有 zz9999)"},
      {order("rb2410", "DCE", '0', '0', 3500, 1), "CTP:找不到合约(合约表中 rb2410 属 SHFE)"},
      {order("rb2410", "SHFE", '0', '0', 3500.5, 1), "CTP:不支持的价格(需要是PriceTick的整数倍):1.000000"},
      {order("SR409", "CZCE", '0', '0', 6000, 1), "CTP:该合约没有行情数据:SR409"},
      {order("rb2410", "SHFE", '0', '0', 3500, 100000), "CTP:可用资金不足"},
      {order("m2409", "DCE", '1', '1', 3000, 1), "CTP:平仓时持仓不足,当前可平数量是:0 on m2409"},
      {order("rb2410", "SHFE", '1', '1', 3500, 1), "CTP:平仓时持仓不足,当前可平数量是:0 on rb2410"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusalOf(send(c.order)), c.text);
  // Nothing was frozen by the refusals.
  const auto a = account();
  EXPECT_DOUBLE_EQ(a.FrozenMargin, 0.0);
  EXPECT_DOUBLE_EQ(a.Available, 1000000.0);

  // Entry checks answer -1 with no callback at all.
  auto other = order("rb2410", "SHFE", '0', '0', 3500, 1);
  std::strcpy(other.InvestorID, "SOMEONE");
  EXPECT_EQ(api->ReqOrderInsert(&other, 1), -1);
  EXPECT_EQ(api->ReqOrderInsert(nullptr, 1), -1);
}

// Contracts still trading today: with no tick yet the trading day is the clock's.
class PaperTraderRoadBeforeAnyTick : public PaperTraderRoad {
 protected:
  PaperTraderRoadBeforeAnyTick() { expireDate = "20991231"; }
};

// Logged in, no tick of any contract yet: the counter has nothing to check the order against, so it
// refuses it with words that say why, freezes nothing and keeps no order; the first tick then finds
// nothing of it to match, and the same order placed after that tick is taken and reported.
TEST_F(PaperTraderRoadBeforeAnyTick, AnOrderBeforeTheFirstTickIsRefusedAndNothingOfItWaits) {
  const auto events = send(order("rb2410", "SHFE", '0', '0', 3600, 1));
  EXPECT_EQ(refusalOf(events), "CTP:该合约没有行情数据:rb2410");
  EXPECT_TRUE(spi->of(events, "RtnOrder").empty());
  EXPECT_DOUBLE_EQ(account().FrozenMargin, 0.0);
  const auto kept = spi->of(query(&CThostFtdcTraderApi::ReqQryOrder, ids<CThostFtdcQryOrderField>()), "QryOrder");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(kept[0].hasRecord) << "the counter keeps no order of it";

  const auto first = tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  EXPECT_TRUE(spi->of(first, "RtnOrder").empty());
  EXPECT_TRUE(spi->of(first, "RtnTrade").empty());
  const auto after = send(order("rb2410", "SHFE", '0', '0', 3600, 1));
  EXPECT_EQ(spi->of(after, "OrderInsert").size(), 0u);
  EXPECT_EQ(spi->of(after, "RtnTrade").size(), 1u);
}

TEST_F(PaperTraderRoad, CloseTodayOnShfeAndOrderRefRule) {
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  send(order("rb2410", "SHFE", '0', '0', 3501, 2));
  // Only 2 lots are open today: closing 3 is refused with the close-today text and the closable count.
  EXPECT_EQ(refusalOf(send(order("rb2410", "SHFE", '1', '3', 3499, 3))),
            "CTP:平今时持仓不足,当前可平数量是:2 on rb2410");
  auto events = send(order("rb2410", "SHFE", '1', '3', 3499, 2));
  const auto trades = spi->of(events, "RtnTrade");
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_EQ(trades[0].trade.OffsetFlag, '3');
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].position.Position, 0);
  EXPECT_EQ(pos[0].position.TodayPosition, 0);
  // Bought at 3501, sold at 3499: 2 lots x 10 x -2 of close profit.
  EXPECT_NEAR(account().CloseProfit, -40.0, 1e-6);

  // An explicit OrderRef must grow within the session.
  auto withRef = order("rb2410", "SHFE", '0', '0', 3400, 1);
  std::strcpy(withRef.OrderRef, "2");
  EXPECT_EQ(refusalOf(send(withRef)), "CTP:重复的报单(OrderRef需比此前的最大值要大哦)");
  std::strcpy(withRef.OrderRef, "100");
  events = send(withRef);
  ASSERT_EQ(spi->of(events, "RtnOrder").size(), 2u);
}

TEST_F(PaperTraderRoad, IocThatDoesNotCrossIsCancelledAndEmptyBookNeverFills) {
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  auto ioc = order("rb2410", "SHFE", '0', '0', 3500, 1);
  ioc.TimeCondition = '1';
  auto reports = spi->of(send(ioc), "RtnOrder");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().order.OrderStatus, '5');
  EXPECT_DOUBLE_EQ(account().FrozenMargin, 0.0);

  // An empty ask side (0 or DBL_MAX) is no price: a high bid rests instead of trading at 0.
  auto empty = makeTick("rb2410", 3500, 3499, 10, 0, 0, 100);
  tick(empty);
  auto events = send(order("rb2410", "SHFE", '0', '0', 3600, 1));
  EXPECT_TRUE(spi->of(events, "RtnTrade").empty());
  empty.AskPrice1 = 1.7976931348623157e308;
  events = tick(empty);
  EXPECT_TRUE(spi->of(events, "RtnTrade").empty());
}

TEST_F(PaperTraderRoad, StopOrderIsPlacedAtItsLimitWhenTouched) {
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  auto stop = order("m2409", "DCE", '0', '0', 3010, 1);
  stop.ContingentCondition = '5';  // last price above the stop
  stop.StopPrice = 3005;
  auto reports = spi->of(send(stop), "RtnOrder");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].order.OrderStatus, 'b');
  EXPECT_EQ(std::string(reports[1].order.OrderSysID).rfind("TJBD_", 0), 0u);

  auto events = tick(makeTick("m2409", 3006, 3005, 10, 3008, 5, 120));
  reports = spi->of(events, "RtnOrder");
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports[0].order.OrderStatus, 'c');
  // The new order carries the stop order's limit and its exchange number as the relative id.
  EXPECT_DOUBLE_EQ(reports[1].order.LimitPrice, 3010);
  EXPECT_STREQ(reports[1].order.RelativeOrderSysID, reports[0].order.OrderSysID);
  const auto trades = spi->of(events, "RtnTrade");
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_DOUBLE_EQ(trades[0].trade.Price, 3008);
}

TEST_F(PaperTraderRoad, RestingOrdersMatchTheirExactInstrumentOnly) {
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  send(order("m2409", "DCE", '0', '0', 2990, 1));
  // A tick of another instrument whose id contains "m2409" leaves the order alone.
  CPaperTraderApi::intakeTick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  auto events = tick(makeTick("xm2409", 2980, 2979, 10, 2981, 5, 200));
  EXPECT_TRUE(spi->of(events, "RtnTrade").empty());
}

// The replay's position as a replay that has played a tick leaves it.
struct PlayedReplay {
  PlayedReplay() {
    publishReplayPosition(this, ReplayPosition{});
    publishReplayTick(this, 1719801000, 0);
  }
  ~PlayedReplay() { clearReplayPosition(this); }
};

TEST_F(PaperTraderRoad, RestartWithoutResetKeepsPositionsAndFunds) {
  resetOnLogin = false;
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  send(order("m2409", "DCE", '0', '0', 3001, 3));
  const auto before = account();
  const auto posBefore = positions();
  ASSERT_EQ(posBefore.size(), 1u);

  const PlayedReplay replay;
  release();
  resetPaperProcessState();  // the store writes its last copy to PaperCTP.db and is closed
  localRunningMode.store(BACKTEST_MODE);
  login();
  EXPECT_FALSE(replayPosition().begunAgain) << "the books go on: so does the replay";
  const auto after = account();
  EXPECT_DOUBLE_EQ(after.Balance, before.Balance);
  EXPECT_DOUBLE_EQ(after.CurrMargin, before.CurrMargin);
  EXPECT_DOUBLE_EQ(after.Commission, before.Commission);
  const auto posAfter = positions();
  ASSERT_EQ(posAfter.size(), 1u);
  EXPECT_EQ(posAfter[0].position.Position, 3);
  EXPECT_DOUBLE_EQ(posAfter[0].position.OpenCost, posBefore[0].position.OpenCost);
}

TEST_F(PaperTraderRoad, RestartWithResetStartsFromEmptyBooks) {
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  send(order("m2409", "DCE", '0', '0', 3001, 3));
  const PlayedReplay replay;
  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  login();
  EXPECT_TRUE(positions().empty() || !positions()[0].hasRecord);
  EXPECT_DOUBLE_EQ(account().Balance, 1000000.0);
  // Nothing the replay played before is current on the new books, until it plays again.
  EXPECT_TRUE(replayPosition().begunAgain);
  publishReplayTick(&replay, 1719800000, 0);
  EXPECT_FALSE(replayPosition().begunAgain);
}

CThostFtdcInputOrderActionField cancelOf(const CThostFtdcOrderField& o) {
  CThostFtdcInputOrderActionField action{};
  std::strcpy(action.BrokerID, "9999");
  std::strcpy(action.InvestorID, "PAPER01");
  std::strcpy(action.InstrumentID, o.InstrumentID);
  std::strcpy(action.OrderRef, o.OrderRef);
  action.FrontID = o.FrontID;
  action.SessionID = o.SessionID;
  action.ActionFlag = '0';
  return action;
}

TEST_F(PaperTraderRoad, CancellingAStopOrderThatNeverTriggeredReleasesNothing) {
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  send(order("rb2410", "SHFE", '0', '0', 3400, 1));  // rests, freezes 3500 x 10 x 0.1
  ASSERT_NEAR(account().FrozenMargin, 3500, 1e-6);
  auto stop = order("rb2410", "SHFE", '0', '0', 3610, 1);
  stop.ContingentCondition = '5';
  stop.StopPrice = 3600;
  const auto reports = spi->of(send(stop), "RtnOrder");
  ASSERT_EQ(reports.size(), 2u);
  auto action = cancelOf(reports[1].order);
  ASSERT_EQ(api->ReqOrderAction(&action, ++requestId), 0);
  spi->drain();
  const auto cancelled = spi->of(spi->take(), "RtnOrder");
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].order.OrderStatus, '5');
  EXPECT_NEAR(account().FrozenMargin, 3500, 1e-6) << "the resting order's freeze stays whole";
}

// Marks reach the store only now and then in a back-test; a restart must not add a mark the funds
// row already holds once more when the next tick comes.
TEST_F(PaperTraderRoad, MarksAreNotCountedTwiceAcrossARestart) {
  resetOnLogin = false;
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  send(order("rb2410", "SHFE", '0', '0', 3501, 1));
  send(order("m2409", "DCE", '0', '0', 3001, 1));
  // Two instruments ticking in turn, each at a new price: whenever one tick's marks are written the
  // other instrument's last mark is in the funds row only.
  int volume = 100;
  for (int i = 1; i <= 250; ++i) {
    ++volume;
    CPaperTraderApi* paper = static_cast<CPaperTraderApi*>(api);
    paper->handleTick(makeTick("rb2410", 3500 + i, 3499 + i, 10, 3501 + i, 5, volume));
    paper->handleTick(makeTick("m2409", 3000 + i, 2999 + i, 10, 3001 + i, 5, volume));
  }
  spi->drain();
  spi->take();

  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  login();
  tick(makeTick("rb2410", 3750, 3749, 10, 3751, 5, volume));
  tick(makeTick("m2409", 3250, 3249, 10, 3251, 5, volume));
  // 1 lot each: (3750 - 3501) x 10 + (3250 - 3001) x 10.
  const double expected = (3750 - 3501) * 10.0 + (3250 - 3001) * 10.0;
  double sum = 0;
  for (const auto& p : positions()) sum += p.position.PositionProfit;
  EXPECT_NEAR(sum, expected, 1e-6);
  EXPECT_NEAR(account().PositionProfit, expected, 1e-6);
}

TEST_F(PaperTraderRoad, NoticeQueriesAnswerThatThereAreNoNotices) {
  for (const auto& kind : {"QryNotice", "QryTradingNotice"}) {
    SCOPED_TRACE(kind);
    const bool broker = std::string(kind) == "QryNotice";
    const auto events = broker ? query(&CThostFtdcTraderApi::ReqQryNotice, CThostFtdcQryNoticeField{"9999"})
                               : query(&CThostFtdcTraderApi::ReqQryTradingNotice, ids<CThostFtdcQryTradingNoticeField>());
    const auto answers = spi->of(events, kind);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].hasRecord);
    EXPECT_TRUE(answers[0].isLast);
    EXPECT_EQ(answers[0].errorId, 0);
  }
  auto other = ids<CThostFtdcQryTradingNoticeField>();
  std::strcpy(other.InvestorID, "OTHER");
  EXPECT_EQ(api->ReqQryTradingNotice(&other, ++requestId), -1) << "another investor's notices are not asked here";
  EXPECT_EQ(api->ReqQryNotice(nullptr, ++requestId), -1);
}

TEST_F(PaperTraderRoad, TradeNumbersGoOnAfterARestart) {
  resetOnLogin = false;
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  const auto first = spi->of(send(order("m2409", "DCE", '0', '0', 3001, 1)), "RtnTrade");
  ASSERT_EQ(first.size(), 1u);
  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  login();
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  const auto second = spi->of(send(order("m2409", "DCE", '0', '0', 3001, 1)), "RtnTrade");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_GT(std::atoll(second[0].trade.TradeID), std::atoll(first[0].trade.TradeID));
  const auto trades = spi->of(query(&CThostFtdcTraderApi::ReqQryTrade, ids<CThostFtdcQryTradeField>()), "QryTrade");
  EXPECT_EQ(trades.size(), 2u) << "the stored trade is not overwritten";
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_EQ(pos[0].position.Position, 2);
}

// Orders a front would refuse itself: a price outside the day's limit prices of the last tick, and a
// contract past its last trading day; both answer with the front's error id and text.
TEST_F(PaperTraderRoad, PricesOutsideTheLimitsAndExpiredContractsAreRefusedAsAFrontDoes) {
  auto limited = makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100);
  limited.UpperLimitPrice = 3700;
  limited.LowerLimitPrice = 3300;
  tick(limited);
  for (double price : {3701.0, 3299.0}) {
    const auto r = spi->of(send(order("rb2410", "SHFE", '0', '0', price, 1)), "OrderInsert");
    ASSERT_EQ(r.size(), 1u) << price;
    EXPECT_EQ(r[0].errorId, kCtpBadField);
    EXPECT_EQ(gbkToUtf8(r[0].errorMsg), "CTP:报单字段有误(价格超出涨跌停板)");
  }
  // At the limits the order is taken.
  EXPECT_EQ(spi->of(send(order("rb2410", "SHFE", '0', '0', 3300, 1)), "RtnOrder").size(), 2u);
  EXPECT_EQ(spi->of(send(order("rb2410", "SHFE", '0', '0', 3700, 1)), "RtnTrade").size(), 1u);

  // The day after rb2410's last trading day (20241015).
  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  setCurrentTradingDay("20241016");
  login();
  tick(onDay(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100), "20241016"));
  const auto r = spi->of(send(order("rb2410", "SHFE", '0', '0', 3501, 1)), "OrderInsert");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].errorId, kCtpInstrumentNotTrading);
  EXPECT_EQ(gbkToUtf8(r[0].errorMsg), "CTP:合约不能交易");
}

// A tick without a pre-settlement price still prices the margin: from its last price, so an order
// beyond the funds is refused and a resting one freezes and gives back the same amount.
TEST_F(PaperTraderRoad, TheFundsCheckHoldsWithoutAPreSettlementPrice) {
  auto bare = makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100);
  bare.PreSettlementPrice = 0;
  tick(bare);
  // 3500 x 10 x 0.1 = 3500 a lot: 300 lots need 1,050,000 of the 1,000,000.
  EXPECT_EQ(refusalOf(send(order("rb2410", "SHFE", '0', '0', 3400, 300))), "CTP:可用资金不足");
  const auto reports = spi->of(send(order("rb2410", "SHFE", '0', '0', 3400, 100)), "RtnOrder");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NEAR(account().FrozenMargin, 350000, 1e-6);
  // The last price moves before the cancel: the freeze given back is the one taken.
  bare.LastPrice = 3550;
  tick(bare);
  auto action = cancelOf(reports[1].order);
  ASSERT_EQ(api->ReqOrderAction(&action, ++requestId), 0);
  spi->drain();
  spi->take();
  const auto a = account();
  EXPECT_NEAR(a.FrozenMargin, 0, 1e-6);
  EXPECT_NEAR(a.Available, 1000000, 1e-6);
}

// After a restart a resting order is restored from the store; cancelled before its instrument's
// first tick it gives back all it froze.
TEST_F(PaperTraderRoad, ARestoredOrderCancelledBeforeTheFirstTickGivesItsMarginBack) {
  resetOnLogin = false;
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  const auto reports = spi->of(send(order("rb2410", "SHFE", '0', '0', 3400, 2)), "RtnOrder");
  ASSERT_EQ(reports.size(), 2u);
  ASSERT_NEAR(account().FrozenMargin, 7000, 1e-6);
  const CThostFtdcOrderField resting = reports[1].order;
  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  login();
  EXPECT_NEAR(account().FrozenMargin, 7000, 1e-6);
  CThostFtdcInputOrderActionField action{};
  std::strcpy(action.BrokerID, "9999");
  std::strcpy(action.InvestorID, "PAPER01");
  std::strcpy(action.InstrumentID, "rb2410");
  std::strcpy(action.ExchangeID, "SHFE");
  std::strcpy(action.OrderSysID, resting.OrderSysID);
  action.ActionFlag = '0';
  ASSERT_EQ(api->ReqOrderAction(&action, ++requestId), 0);
  spi->drain();
  const auto cancelled = spi->of(spi->take(), "RtnOrder");
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].order.OrderStatus, '5');
  const auto a = account();
  EXPECT_NEAR(a.FrozenMargin, 0, 1e-6);
  EXPECT_NEAR(a.Available, 1000000, 1e-6);
}

// A cancel that names the exchange and the exchange order number (no session and reference) finds
// that order among the day's others, whether it was placed before or after them: a wrong exchange or
// an unknown number finds none, and a second cancel finds the order finished.
TEST_F(PaperTraderRoad, ACancelByExchangeOrderNumberFindsThatOrderAmongTheDays) {
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  std::vector<CThostFtdcOrderField> resting;
  for (int i = 0; i < 5; ++i) {
    const auto reports = spi->of(send(order("rb2410", "SHFE", '0', '0', 3400 - i, 1)), "RtnOrder");
    ASSERT_EQ(reports.size(), 2u);
    resting.push_back(reports[1].order);
  }
  const auto byNumber = [&](const char* exchange, const char* sysId) {
    CThostFtdcInputOrderActionField action{};
    std::strcpy(action.BrokerID, "9999");
    std::strcpy(action.InvestorID, "PAPER01");
    std::strcpy(action.InstrumentID, "rb2410");
    std::strcpy(action.ExchangeID, exchange);
    std::strcpy(action.OrderSysID, sysId);
    action.ActionFlag = '0';
    EXPECT_EQ(api->ReqOrderAction(&action, ++requestId), 0);
    spi->drain();
    return spi->take();
  };
  const auto refusal = [&](const std::vector<Event>& events) {
    EXPECT_TRUE(spi->of(events, "RtnOrder").empty());
    const auto r = spi->of(events, "OrderAction");
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? std::string() : gbkToUtf8(r[0].errorMsg);
  };
  EXPECT_EQ(refusal(byNumber("DCE", resting[2].OrderSysID)), "CTP:订单不存在哦");
  EXPECT_EQ(refusal(byNumber("SHFE", "1")), "CTP:订单不存在哦");
  for (const int i : {2, 0, 4}) {
    const auto cancelled = spi->of(byNumber("SHFE", resting[i].OrderSysID), "RtnOrder");
    ASSERT_EQ(cancelled.size(), 1u) << i;
    EXPECT_EQ(cancelled[0].order.OrderStatus, '5');
    EXPECT_STREQ(cancelled[0].order.OrderRef, resting[i].OrderRef);
  }
  EXPECT_EQ(refusal(byNumber("SHFE", resting[2].OrderSysID)), "CTP:订单已结束无法再撤哦");
  // The two still resting hold their margin; the three cancelled gave theirs back.
  EXPECT_NEAR(account().FrozenMargin, 2 * 3500, 1e-6);
}

// Stop orders still waiting at a restart wait again: a tick short of the stop price neither fills
// nor rests them (though their limit crosses it), a cancel of one gives back nothing, and a tick past
// the stop triggers the other as a freshly placed stop order would be.
TEST_F(PaperTraderRoad, RestoredStopOrdersWaitForTheirTriggerAgain) {
  resetOnLogin = false;
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  send(order("rb2410", "SHFE", '0', '0', 3400, 1));  // rests, freezes 3500 x 10 x 0.1
  auto rising = order("rb2410", "SHFE", '0', '0', 3610, 1);
  rising.ContingentCondition = '5';  // last price above 3600
  rising.StopPrice = 3600;
  auto falling = order("rb2410", "SHFE", '1', '0', 3290, 1);
  falling.ContingentCondition = '7';  // last price below 3300
  falling.StopPrice = 3300;
  const auto risingReports = spi->of(send(rising), "RtnOrder");
  const auto fallingReports = spi->of(send(falling), "RtnOrder");
  ASSERT_EQ(risingReports.size(), 2u);
  ASSERT_EQ(fallingReports.size(), 2u);
  ASSERT_EQ(risingReports[1].order.OrderStatus, 'b');
  ASSERT_NEAR(account().FrozenMargin, 3500, 1e-6);

  release();
  resetPaperProcessState();
  localRunningMode.store(BACKTEST_MODE);
  login();
  const double frozen = account().FrozenMargin;
  EXPECT_NEAR(frozen, 3500, 1e-6);

  // Short of both stops; the rising order's limit 3610 crosses the ask 3551 and the falling one's
  // 3290 the bid 3549, so either would fill if it rested.
  auto events = tick(makeTick("rb2410", 3550, 3549, 10, 3551, 5, 110));
  EXPECT_TRUE(spi->of(events, "RtnOrder").empty());
  EXPECT_TRUE(spi->of(events, "RtnTrade").empty());
  int waiting = 0;
  for (const auto& o : spi->of(query(&CThostFtdcTraderApi::ReqQryOrder, ids<CThostFtdcQryOrderField>()), "QryOrder"))
    if (o.hasRecord && o.order.ContingentCondition != '1') {
      EXPECT_EQ(o.order.OrderStatus, 'b') << o.order.OrderSysID;
      ++waiting;
    }
  EXPECT_EQ(waiting, 2);

  auto action = cancelOf(fallingReports[1].order);
  ASSERT_EQ(api->ReqOrderAction(&action, ++requestId), 0);
  spi->drain();
  const auto cancelled = spi->of(spi->take(), "RtnOrder");
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].order.OrderStatus, '5');
  EXPECT_NEAR(account().FrozenMargin, frozen, 1e-6) << "a stop order that never triggered froze nothing";

  events = tick(makeTick("rb2410", 3605, 3604, 10, 3606, 5, 120));
  const auto reports = spi->of(events, "RtnOrder");
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports[0].order.OrderStatus, 'c');
  EXPECT_STREQ(reports[0].order.OrderSysID, risingReports[1].order.OrderSysID);
  EXPECT_DOUBLE_EQ(reports[1].order.LimitPrice, 3610);
  EXPECT_STREQ(reports[1].order.RelativeOrderSysID, risingReports[1].order.OrderSysID);
  const auto trades = spi->of(events, "RtnTrade");
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_DOUBLE_EQ(trades[0].trade.Price, 3606);
  EXPECT_EQ(trades[0].trade.Direction, '0');
}

// The option commission query answers the rates the counter charges an option's trade; an
// instrument it does not know gets an empty answer, not a refusal.
TEST_F(PaperTraderRoad, TraderDayTheOptionCommissionQueryAnswersTheRatesAnOptionTradeIsCharged) {
  release();
  resetPaperProcessState();
  std::ofstream("instrument.csv", std::ios::app)
      << "m2409-C-3000,DCE,m2409-C-3000,m2409-C-3000,m_o,2,2024,9,1000,1,1000,1,10,0.5,20230101,20230101,20240905,"
         "20240906,20240910,1,1,2,1,0.1,0.1,1,m2409,3000,1,1,0\n";
  localRunningMode.store(BACKTEST_MODE);
  login();
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  tick(makeTick("m2409-C-3000", 84, 83.5, 10, 84, 5, 100));
  const double feeBefore = account().Commission;
  ASSERT_EQ(spi->of(send(order("m2409-C-3000", "DCE", '0', '0', 84, 2)), "RtnTrade").size(), 1u);
  const double charged = account().Commission - feeBefore;
  ASSERT_GT(charged, 0);

  auto ask = [&](const char* instrument) {
    auto q = ids<CThostFtdcQryOptionInstrCommRateField>();
    std::strcpy(q.InstrumentID, instrument);
    return spi->of(query(&CThostFtdcTraderApi::ReqQryOptionInstrCommRate, q), "QryOptionRate");
  };
  const auto answer = ask("m2409-C-3000");
  ASSERT_EQ(answer.size(), 1u);
  ASSERT_TRUE(answer[0].hasRecord);
  EXPECT_EQ(answer[0].errorId, 0);
  const CThostFtdcOptionInstrCommRateField& r = answer[0].optionRate;
  EXPECT_STREQ(r.InstrumentID, "m2409-C-3000");
  EXPECT_STREQ(r.InvestorID, "PAPER01");
  EXPECT_NEAR(2 * r.OpenRatioByVolume + 2 * 84 * 10 * r.OpenRatioByMoney, charged, 1e-9)
      << "the rates answered are the rates the trade was charged";
  EXPECT_GT(r.CloseRatioByVolume + r.CloseRatioByMoney, 0);
  EXPECT_GT(r.CloseTodayRatioByVolume + r.CloseTodayRatioByMoney, 0);

  const auto unknown = ask("zz999-C-1");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_FALSE(unknown[0].hasRecord);
  EXPECT_TRUE(unknown[0].isLast);
}

}  // namespace

// Resting orders are kept by side and price, yet a tick that fills several of them fills them in the
// order they were placed; orders beyond the tick's prices are left alone, and a cancelled order at a
// level the tick reaches is never filled.
TEST_F(PaperTraderRoad, ATickFillsTheOrdersItReachesInTheOrderTheyWerePlaced) {
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  send(order("m2409", "DCE", '0', '0', 2990, 1));
  send(order("m2409", "DCE", '0', '0', 2995, 1));
  send(order("m2409", "DCE", '0', '0', 2900, 1));
  const auto cancelled = spi->of(send(order("m2409", "DCE", '0', '0', 2992, 1)), "RtnOrder");
  ASSERT_FALSE(cancelled.empty());
  auto action = cancelOf(cancelled.back().order);
  ASSERT_EQ(api->ReqOrderAction(&action, ++requestId), 0);
  spi->drain();
  spi->take();
  send(order("m2409", "DCE", '1', '0', 3010, 1));

  auto events = tick(makeTick("m2409", 2986, 2985, 10, 2987, 5, 300));
  auto trades = spi->of(events, "RtnTrade");
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_DOUBLE_EQ(trades[0].trade.Price, 2987);
  EXPECT_STREQ(trades[0].trade.OrderRef, "1");
  EXPECT_STREQ(trades[1].trade.OrderRef, "2");

  events = tick(makeTick("m2409", 3012, 3011, 10, 3013, 5, 400));
  trades = spi->of(events, "RtnTrade");
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_STREQ(trades[0].trade.OrderRef, "5");
  EXPECT_DOUBLE_EQ(trades[0].trade.Price, 3011);
}

// A tick marks the long and the short of its own instrument and nothing of another's.
TEST_F(PaperTraderRoad, ATickMarksBothSidesOfItsInstrumentOnly) {
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  ASSERT_EQ(spi->of(send(order("rb2410", "SHFE", '0', '0', 3501, 1)), "RtnTrade").size(), 1u);
  ASSERT_EQ(spi->of(send(order("rb2410", "SHFE", '1', '0', 3499, 2)), "RtnTrade").size(), 1u);
  ASSERT_EQ(spi->of(send(order("m2409", "DCE", '0', '0', 3001, 1)), "RtnTrade").size(), 1u);
  double otherBefore = 0;
  for (const auto& p : positions())
    if (std::strcmp(p.position.InstrumentID, "m2409") == 0) otherBefore = p.position.PositionProfit;
  tick(makeTick("rb2410", 3600, 3599, 10, 3601, 5, 200));
  const struct {
    const char* instrument;
    char side;
    double profit;
  } expected[] = {{"rb2410", THOST_FTDC_PD_Long, (3600 - 3501) * 10.0},
                  {"rb2410", THOST_FTDC_PD_Short, (3499 - 3600) * 2 * 10.0},
                  {"m2409", THOST_FTDC_PD_Long, otherBefore}};
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 3u);
  double sum = 0;
  for (const auto& e : expected) {
    int found = 0;
    for (const auto& p : pos) {
      if (std::strcmp(p.position.InstrumentID, e.instrument) != 0 || p.position.PosiDirection != e.side) continue;
      ++found;
      EXPECT_NEAR(p.position.PositionProfit, e.profit, 1e-6) << e.instrument << " " << e.side;
      sum += p.position.PositionProfit;
    }
    EXPECT_EQ(found, 1) << e.instrument << " " << e.side;
  }
  EXPECT_NEAR(account().PositionProfit, sum, 1e-6);
}

// A trade leaves its position marked at the instrument's last price, as a tick at that price would
// have marked it: neither without the lots it opened nor at the price it closed at, though the next
// tick at that price marks nothing.
TEST_F(PaperTraderRoad, ATradeLeavesItsPositionMarkedAtTheLastPrice) {
  struct Step {
    char direction, offset;
    double price;
    int volume;
  };
  const struct {
    const char* name;
    std::vector<Step> trades;
    double profit;  // of the long position, the last price 3500
  } cases[] = {
      {"a first lot bought at 3501", {{'0', '0', 3501, 1}}, (3500 - 3501) * 10.0},
      {"a lot bought onto one held", {{'0', '0', 3501, 1}, {'0', '0', 3501, 1}}, (3500 - 3501) * 2 * 10.0},
      {"one of two lots sold at 3499", {{'0', '0', 3501, 2}, {'1', '3', 3499, 1}}, (3500 - 3501) * 10.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    release();
    resetPaperProcessState();
    login();
    for (const Step& t : c.trades) {
      tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
      ASSERT_EQ(spi->of(send(order("rb2410", "SHFE", t.direction, t.offset, t.price, t.volume)), "RtnTrade").size(), 1u);
    }
    tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
    double held = 0;
    for (const auto& p : positions())
      if (p.position.PosiDirection == THOST_FTDC_PD_Long && p.position.Position > 0) held = p.position.PositionProfit;
    EXPECT_NEAR(held, c.profit, 1e-6);
    EXPECT_NEAR(account().PositionProfit, c.profit, 1e-6);
  }
}

// In real time the marks of a position reach the store in batches: after a batch of ticks, and at
// the latest when the day's orders end.
TEST_F(PaperTraderRoad, RealTimeMarksReachTheStoreInBatches) {
  tick(makeTick("m2409", 3000, 2999, 10, 3001, 5, 100));
  ASSERT_EQ(spi->of(send(order("m2409", "DCE", '0', '0', 3001, 1)), "RtnTrade").size(), 1u);
  // The position is opened in a back-test (real time refuses orders outside the exchange's hours).
  localRunningMode.store(REALTIME_MODE);
  auto storedMark = [] {
    std::vector<SqlRow> rows;
    EXPECT_TRUE(paperStore().Select(
        "SELECT SettlementPrice FROM 'CThostFtdcInvestorPositionField' WHERE InstrumentID='m2409';", rows));
    return rows.empty() ? 0.0 : std::atof(rows[0]["SettlementPrice"].c_str());
  };
  auto* paper = static_cast<CPaperTraderApi*>(api);
  for (int i = 1; i <= 150; ++i) paper->handleTick(makeTick("m2409", 3000 + i, 2999 + i, 10, 3001 + i, 5, 100 + i));
  EXPECT_GE(storedMark(), 3100.0) << "a batch of marks was written on the way";
  paper->handleTick(makeTick("m2409", 3200, 3199, 10, 3201, 5, 400));
  paper->endTradingDayOrders();
  EXPECT_DOUBLE_EQ(storedMark(), 3200.0);
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_NEAR(pos[0].position.PositionProfit, (3200 - 3001) * 10.0, 1e-6);
}

namespace {

// A new investor logs in while the replay marks every live trader on each tick: the funds row its
// login creates is written from the funds under the lock the marks take.
TEST_F(PaperTraderRoad, SharedDataANewInvestorsFundsAreWrittenWhileTicksMarkTheTraders) {
  tick(makeTick("rb2410", 3500, 3499, 10, 3501, 5, 100));
  std::atomic<bool> stop{false};
  std::thread replay([&] {
    for (int i = 0; !stop.load(); ++i) deliverTickToTraders(makeTick("rb2410", 3500 + i % 3, 3499, 10, 3501, 5, 100 + i));
  });
  RecordingSpi second;
  second.user = "PAPER02";
  CThostFtdcTraderApi* other = createPaperTraderApi("data/ctpflow/9999_PAPER02_trader");
  second.api = other;
  other->RegisterSpi(&second);
  other->Init();
  second.waitFor([&] { return second.count("FrontConnected") == 1; });
  CThostFtdcReqAuthenticateField auth{};
  std::strcpy(auth.BrokerID, "9999");
  std::strcpy(auth.UserID, "PAPER02");
  EXPECT_EQ(other->ReqAuthenticate(&auth, 1), 0);
  second.waitFor([&] { return second.count("UserLogin") == 1; });
  stop = true;
  replay.join();
  CThostFtdcQryTradingAccountField q{};
  std::strcpy(q.BrokerID, "9999");
  std::strcpy(q.InvestorID, "PAPER02");
  EXPECT_EQ(other->ReqQryTradingAccount(&q, 3), 0);
  second.waitFor([&] { return second.count("QryAccount") == 1; });
  const auto accounts = second.of(second.take(), "QryAccount");
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_DOUBLE_EQ(accounts[0].account.Available, 1000000.0);
  other->RegisterSpi(nullptr);
  other->Release();
}

}  // namespace
