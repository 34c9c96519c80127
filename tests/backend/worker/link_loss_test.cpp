// The worker across a lost link: a market-data outage pauses sending only; a trader outage also
// freezes the dispatch and disposes of what was queued (a half-traded batch marked naked); on
// reconnect the broker's lists are re-queried (incomplete or unanswered results retried, then given
// up), missed trades are replayed by volume and never twice, ended orders settled, a still working
// one watched again, a missing one left to the user; and each naked batch is completed, advised for
// closing or handed to the user by its floating result, the market's health and the outage length.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_query_thread.h"
#include "backend/fault_injection.h"
#include "backend/query_thread_fake_trader.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_test_account.h"
#include "backend/worker/worker_link_state.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "broker/fixed_object_pools.h"
#include "broker/qk_md_api.h"
#include "broker/tick_map.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"

namespace {

// Fake time in milliseconds, shared by the whole test program and not reset between tests, so the
// tests only step it forward or measure from it. Starting at 1,000,000 leaves room to place an
// outage start in the past: 150 s back is still 850,000.
int64_t g_nowMs = 1'000'000;
// The worker's clock hook is set from this function's address and carries no fixture state, which
// is why the time is a global rather than a fixture member.
int64_t linkLossClock() { return g_nowMs; }

// Records each order that reaches the broker side instead of sending it, so a test can prove both
// what went out and that nothing did.
class LinkTrader : public QueryFakeTrader {
 public:
  std::vector<QKOrderRequest> inserts;
  int InsertOrder(const QKOrderRequest& r) override {
    inserts.push_back(r);
    return 0;
  }
  // Front 1 and session 2 are repeated in sent() and row(). All three must agree, because an order
  // is looked up by its reference together with front and session.
  std::pair<int32_t, int32_t> sessionIds() const override { return {1, 2}; }
};

// Books fills into the leg order's signed lots and amount, as the strategy engine does.
struct FillHooks : WorkerEngineHooks {
  void onLegFill(CTPAccountWorker& worker, StrategyBatchLegOrder& leg, const QKTradeData& trade, int t,
                 int y) override {
    // Trades carry 0 for buy, while leg orders carry 1 for buy and -1 for sell, so the trade's
    // side is turned into a sign here.
    const int sd = trade.direction == 0 ? 1 : -1;
    leg.accumulate_quantity += sd * trade.Volume;
    // Amount is signed cash flow at 10 per price point: buying 1 lot at 3500 adds -35000. Valuing
    // the lot later at 3510 gives 35100 - 35000 = +100.
    leg.accumulate_amount -= sd * trade.Volume * trade.Price * 10;
    // The base hook runs last, so it sees the leg with this fill already counted.
    WorkerEngineHooks::onLegFill(worker, leg, trade, t, y);
  }
};

// One broker query the worker asked for. The ticket has to be handed back with the answer, which
// is how an answer is matched to the query still being waited for.
struct Query {
  int kind;
  uint64_t ticket;
};

// Builds a worker with a fake trader, clock, log and query issuer, so a link outage can be played
// one watchLinks() call at a time. Nothing advances by itself: time moves when a test changes
// g_nowMs, and broker lists arrive when a test delivers them.
struct LinkLoss : ::testing::Test {
  LinkLoss() {
    id = worker_test::testAccountId("LINK");
    EXPECT_TRUE(createFixedObjectPools());
    // The contract table is stored under the account id before the worker is built; the tests then
    // expect contractInfo() to resolve both codes.
    auto* table = new FIX_STRING_OBJECT_POOL_MAP(16);
    worker_test::addTestContract(*table, "ll_rb", "SHFE", 1, 10);
    worker_test::addTestContract(*table, "ll_m", "DCE", 1, 10);
    storeAccountContractTable(id.c_str(), table);
    account = worker_test::testAccount(id);
    worker = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
    trader = new LinkTrader();
    worker->attachTrader(trader);
    worker->setEngineHooks(&hooks);
    worker->setEventSinkAttached(true);
    WorkerLinkState& s = worker->linkState();
    s.clockMs = &linkLossClock;
    s.lineSink = [this](const char* line) { lines.emplace_back(line); };
    // Returning true reports the query as issued, but no answer follows. The test must call
    // onReconnectOrders or onReconnectTrades with the recorded ticket, or let the time run out.
    s.queryIssuer = [this](int kind, uint64_t ticket) {
      queries.push_back({kind, ticket});
      return true;
    };
    // The market-data flag is a global that outlives a test, so it is cleared both here and in the
    // destructor; a leftover 1 would start the next test in an outage.
    mdLinkDown[0].store(0);
    tickPublishStopped = 0;
    // Both contracts start with a quote one point either side of 3500 and 3000. The ll_m bid of
    // 2999 is the price a completing sell is later expected to use.
    publishTick("ll_rb", 3499, 3501);
    publishTick("ll_m", 2999, 3001);
  }
  ~LinkLoss() override {
    mdLinkDown[0].store(0);
    // Send blocks and hidden quotes are process-wide switches, so they are reset even when a test
    // stopped early at a failed assertion.
    resetFaultInjectionSwitches();
    // Members are destroyed in reverse order, so hooks goes before worker. Detaching it here keeps
    // the worker from holding a pointer to a dead object while it is torn down.
    worker->setEngineHooks(nullptr);
    worker->clearAll();
  }

  void publishTick(const char* code, double bid, double ask) {
    TickMap& map = backendTickMaps[0];
    map.registerCode(code);
    QKTick t;
    std::memset(&t, 0, sizeof t);
    t.bidPrice1 = bid;
    t.askPrice1 = ask;
    copyFixedText(t.instrumentId, code);
    // Each tick gets a later stamp than the one before it in the same test, so a republished quote
    // counts as newer.
    t.receiveTimeNs = ++tickStamp;
    map.publish(t);
  }
  // Makes a running two-leg strategy with ll_rb as leg 0 and ll_m as leg 1. Strategies, batches
  // and leg orders draw ids from the same counter, so no two objects of a test share one.
  FutureStrategy* strategy() {
    const int64_t sid = ++nextId;
    FutureStrategy* s = worker->strategyPool().acquire(sid);
    s->id = sid;
    s->sequence = static_cast<int32_t>(sid);
    copyFixedText(s->underlying, "rb");
    copyFixedText(s->account_id, id.c_str());
    s->leg_count = 2;
    s->is_multi_leg = 1;
    s->status = kStrategyNormal;
    copyFixedText(s->legs[0].contract, "ll_rb");
    copyFixedText(s->legs[1].contract, "ll_m");
    return s;
  }
  StrategyBatchOrder* batch(FutureStrategy* s) {
    StrategyBatchOrder* b = worker->batchPool().acquire(++nextId);
    b->id = nextId;
    b->pStrategy = s;
    return b;
  }
  // Appends a leg order to the batch. Its slot is the count before the append, so the first gets
  // slot 0 and the second slot 1. Direction is 1 for buy and -1 for sell, and the leg starts as
  // running with nothing traded.
  StrategyBatchLegOrder* legOrder(StrategyBatchOrder* b, int leg, int direction, int volume) {
    StrategyBatchLegOrder* l = worker->legOrderPool().acquire(++nextId);
    l->id = nextId;
    l->pBatchOrder = b;
    l->leg = &b->pStrategy->legs[leg];
    l->slot = b->legOrderCount;
    b->legOrders[b->legOrderCount++] = l;
    l->direction = direction;
    l->origin_volume = volume;
    l->priceMode = 1;
    l->state = kLegRunning;
    return l;
  }
  // A leg order that went out under `ref` (its slot registered in this session).
  void sent(StrategyBatchLegOrder* l, const char* ref, int32_t state, const char* sysId = "") {
    copyFixedText(l->order_ref, ref);
    l->state = state;
    ContractTradeInfo* info = worker->contractInfo(l->leg->contract);
    // Registering the slot ties the reference to the leg order's id, which lets a later trade or
    // broker row that names the reference find its leg.
    OrderSlot* slot = worker->orderSlots().registerOrderSlot(ref, 1, 2, l->id, nullptr, info, l->leg->contract,
                                                             l->direction, l->origin_volume, true, 0);
    ASSERT_NE(slot, nullptr);
    // An order whose acceptance has not arrived has no system id to index. Leaving the argument
    // out sets up that case, where reconciliation has to fill the id in.
    if (sysId[0]) worker->orderSlots().indexOrderSysId(sysId, "SHFE", worker->orderSlots().slotNumber(slot));
  }
  static QKOrderData row(const char* ref, int32_t status, int32_t total, int32_t traded, const char* sysId) {
    QKOrderData o;
    // Zeroing first gives defined values to the fields not set below.
    std::memset(&o, 0, sizeof o);
    copyFixedText(o.OrderRef, ref);
    copyFixedText(o.OrderSysID, sysId);
    copyFixedText(o.InstrumentID, "ll_rb");
    copyFixedText(o.ExchangeID, "SHFE");
    o.FrontID = 1;
    o.SessionID = 2;
    o.status = status;
    o.VolumeTotalOriginal = total;
    o.VolumeTraded = traded;
    return o;
  }
  static QKTradeData trade(const char* tradeId, const char* ref, const char* sysId, int32_t volume, double price) {
    QKTradeData t;
    // Direction stays 0 after the zeroing, so each trade built here is a buy, matching the buy
    // legs it is replayed onto.
    std::memset(&t, 0, sizeof t);
    copyFixedText(t.TradeID, tradeId);
    copyFixedText(t.OrderRef, ref);
    copyFixedText(t.OrderSysID, sysId);
    copyFixedText(t.InstrumentID, "ll_rb");
    copyFixedText(t.ExchangeID, "SHFE");
    t.Volume = volume;
    t.Price = price;
    return t;
  }
  // Only the callback fires here. The worker's reaction is checked after the next watchLinks(), so
  // a test must call that before expecting a freeze.
  void traderDown() { trader->onFrontDisconnected(); }
  void traderUp() {
    QKLoginResult r;
    std::memset(&r, 0, sizeof r);
    r.success = true;
    trader->onLogin(r);
  }
  // Both lists answered complete: one watchLinks step per answer.
  void answerBoth(std::vector<QKOrderData> orders, std::vector<QKTradeData> trades) {
    worker->watchLinks();  // orders asked
    ASSERT_FALSE(queries.empty());
    ASSERT_EQ(queries.back().kind, kRequeryOrders);
    worker->onReconnectOrders(queries.back().ticket, std::move(orders), true);
    worker->watchLinks();  // trades asked
    ASSERT_EQ(queries.back().kind, kRequeryTrades);
    worker->onReconnectTrades(queries.back().ticket, std::move(trades), true);
    worker->watchLinks();  // reconciled, sending resumes
  }
  // Looks for a fragment in any line logged since lines was last cleared. Checks that something
  // was not logged therefore depend on where the test cleared it.
  bool has(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  int count(const std::string& part) const {
    int n = 0;
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
  // Empties the outbound queue and counts the link-state events, dropping other events on the way.
  // The two outputs hold the values of the last link event and stay untouched when there was none.
  int drainLinkEvents(int32_t* lastTraderDown, int32_t* lastMdDown) {
    int n = 0;
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      if (ev->type == 4 && ev->code == 121) {
        ++n;
        // The payload is raw bytes: account id text at the start, trader state at offset 40 and
        // market-data state at 44. Copying with memcpy avoids reading an int through a misaligned
        // pointer.
        std::memcpy(lastTraderDown, ev->payload + 40, 4);
        std::memcpy(lastMdDown, ev->payload + 44, 4);
        EXPECT_STREQ(reinterpret_cast<const char*>(ev->payload), id.c_str());
      }
      // Popped after the payload has been read, and for every event type, otherwise the loop would
      // keep peeking at the same one.
      worker->popOutboundEvent();
    }
    return n;
  }

  std::string id;
  // Declared before worker, which is given the bare pointer, so the account outlives it during
  // destruction.
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
  LinkTrader* trader = nullptr;
  FillHooks hooks;
  std::vector<std::string> lines;
  std::vector<Query> queries;
  int64_t nextId = 500;
  int64_t tickStamp = 9'000'000;
};

TEST_F(LinkLoss, AMarketDataOutagePausesSendingOnlyAndIsLiftedWithoutReconciliation) {
  // Starting at -1, a value the checks do not expect, shows that the event really delivered the
  // state.
  int32_t t = -1, m = -1;
  worker->watchLinks();
  EXPECT_EQ(drainLinkEvents(&t, &m), 1) << "the first state is reported";
  EXPECT_EQ(m, 0);

  mdLinkDown[0].store(1);
  worker->watchLinks();
  EXPECT_TRUE(worker->sendPaused());
  EXPECT_FALSE(worker->dispatchFrozen()) << "queued orders and hedge legs in flight go on";
  EXPECT_TRUE(has("行情前置断开: 已暂停发新单"));
  EXPECT_EQ(drainLinkEvents(&t, &m), 1);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(m, 1);
  worker->watchLinks();
  EXPECT_EQ(drainLinkEvents(&t, &m), 0) << "an unchanged state is not sent again";

  // Recovery needs just one watchLinks() step here, because the trader link stayed up and there
  // are no broker lists to wait for.
  g_nowMs += 5'000;
  mdLinkDown[0].store(0);
  worker->watchLinks();
  EXPECT_FALSE(worker->sendPaused());
  EXPECT_TRUE(has("链路已恢复, 发单解除暂停"));
  EXPECT_TRUE(queries.empty()) << "nothing is reconciled after a market-data outage";
  EXPECT_EQ(drainLinkEvents(&t, &m), 1);
  EXPECT_EQ(m, 0);
}

TEST_F(LinkLoss, ATraderOutageFreezesAndDisposesOfTheQueuedOrdersAndCancels) {
  FutureStrategy* s = strategy();
  StrategyBatchOrder* half = batch(s);
  StrategyBatchLegOrder* done = legOrder(half, 0, 1, 1);
  // One of this batch's two legs has traded. That makes it half-traded, so losing the other leg's
  // queued order leaves an open position.
  done->accumulate_quantity = 1;
  StrategyBatchLegOrder* waiting = legOrder(half, 1, -1, 1);
  // Nothing in this batch has traded, so dropping its queued order leaves no exposure: the leg is
  // simply put in error and the batch is not marked.
  StrategyBatchOrder* none = batch(s);
  StrategyBatchLegOrder* untouched = legOrder(none, 0, 1, 1);

  faultInjection().sendBlock = "*";  // everything waits in the gate's queues
  QKOrderRequest r;
  std::memset(&r, 0, sizeof r);
  copyFixedText(r.instrumentId, "ll_m");
  copyFixedText(r.orderRef, "11");
  r.volume = 1;
  ContractTradeInfo* m = worker->contractInfo("ll_m");
  ContractTradeInfo* rb = worker->contractInfo("ll_rb");
  EXPECT_EQ(worker->gateOrderSend(r, waiting->id, -1, true, m, nullptr), kSendQueued);
  copyFixedText(r.instrumentId, "ll_rb");
  copyFixedText(r.orderRef, "12");
  EXPECT_EQ(worker->gateOrderSend(r, untouched->id, 1, true, rb, nullptr), kSendQueued);
  copyFixedText(r.orderRef, "13");
  // Leg order id 0 means no local leg belongs to the order, so there is no batch to judge and the
  // disposal counts it as skipped.
  EXPECT_EQ(worker->gateOrderSend(r, 0, 1, false, rb, nullptr), kSendQueued) << "a trigger line's own order";
  EXPECT_EQ(worker->enqueueCancelRequest("S77", "ll_rb", "SHFE"), 0);
  // The block is lifted before the outage, so the empty insert list checked below is the work of
  // the freeze and not of the injected block.
  faultInjection().sendBlock.clear();

  traderDown();
  worker->watchLinks();
  EXPECT_TRUE(worker->sendPaused());
  EXPECT_TRUE(worker->dispatchFrozen());
  EXPECT_TRUE(has("交易前置断开: 已冻结发单与派发队列"));
  EXPECT_TRUE(has("撤单请求丢弃 ll_rb sysid=S77"));
  EXPECT_TRUE(has("**标记裸腿** ll_m 量1 ref=11"));
  EXPECT_TRUE(has("丢弃(本批一手未成, 无敞口) ll_rb 量1 ref=12"));
  EXPECT_TRUE(has("跳过(无本地批腿) ll_rb 量1 ref=13"));
  // The four queued items each land in one group: the cancel S77 is dropped, ref 13 has no leg,
  // ref 12 is dropped cleanly and ref 11 leaves a naked leg.
  EXPECT_TRUE(has("处置完毕: 撤单丢弃1 无腿跳过1 干净丢弃1 **裸腿待处置1**"));
  EXPECT_EQ(batchNakedFlag(*half), 1);
  EXPECT_EQ(batchNakedFlag(*none), 0);
  EXPECT_EQ(untouched->state, kLegError);
  EXPECT_EQ(waiting->state, kLegRunning) << "the naked batch keeps its leg for the disposal";
  EXPECT_EQ(worker->gate().pendingCount(), 0u);
  EXPECT_EQ(worker->gate().cancelCount(), 0u);
  EXPECT_EQ(trader->inserts.size(), 0u) << "nothing went out";

  // The naked flag waits for the reconnect. Until a login arrives, stepping the worker must not
  // ask the broker for anything.
  worker->watchLinks();
  EXPECT_TRUE(queries.empty()) << "no re-query while the link is down";
}

// An order of no strategy (a direct order) waiting in the gate's queue was answered as accepted: when
// the outage drops it, the trader is told which order never went out, as a level-3 log line.
TEST_F(LinkLoss, AQueuedOrderOfNoStrategyThatATraderOutageDropsIsSaidNamingIt) {
  faultInjection().sendBlock = "*";
  QKOrderRequest r;
  std::memset(&r, 0, sizeof r);
  copyFixedText(r.instrumentId, "ll_rb");
  copyFixedText(r.orderRef, "21");
  // Requests use 1 for sell, unlike the signed -1 passed to the gate below; the expected text
  // shows it as a sell.
  r.direction = 1;
  r.price = 3510;
  r.volume = 2;
  EXPECT_EQ(worker->gateOrderSend(r, 0, -1, true, worker->contractInfo("ll_rb"), nullptr), kSendQueued);
  faultInjection().sendBlock.clear();

  traderDown();
  worker->watchLinks();
  std::vector<std::string> said;
  while (const StreamEvent* ev = worker->peekOutboundEvent()) {
    int32_t level = 0;
    // Log events keep their level at payload offset 8 and their text from offset 24. The filter on
    // level 3 leaves out ordinary log lines.
    std::memcpy(&level, ev->payload + 8, 4);
    if (ev->type == 4 && ev->code == 900 && level == 3) said.emplace_back(reinterpret_cast<const char*>(ev->payload + 24));
    worker->popOutboundEvent();
  }
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "**报单未发出 ll_rb 卖开 2手 价格3510 ref[21]: 交易前置断开, 排队中的报单已丢弃, 订单未报出");
  EXPECT_TRUE(has("跳过(无本地批腿) ll_rb 量2 ref=21"));
}

// Both kinds of failure go through the same retry counter and end in the same give-up line. The
// fifth failure resumes sending without reconciled data, so a broker that does not answer cannot
// stop trading for good.
TEST_F(LinkLoss, IncompleteOrUnansweredRequeriesAreRetriedFiveTimesThenGivenUpAndSendingResumes) {
  struct Case {
    const char* name;
    bool timeout;  // no answer at all instead of an incomplete one
    const char* retryLine;
  } cases[] = {{"incomplete", false, "委托列表**残缺**"}, {"unanswered", true, "委托查询超时(40s), 重试"}};
  for (const Case& c : cases) {
    lines.clear();
    // Cleared per case because the number of queries is compared with the attempt number.
    queries.clear();
    traderDown();
    worker->watchLinks();
    traderUp();
    for (int attempt = 1; attempt <= 5; ++attempt) {
      worker->watchLinks();  // the order list is asked for
      ASSERT_EQ(queries.size(), static_cast<std::size_t>(attempt)) << c.name;
      if (c.timeout) {
        // The limit is exceeded only past 40 s: at exactly 40,000 ms the worker still waits, and
        // the extra 1,000 ms makes the next step count as a timeout.
        g_nowMs += 40'000;
        worker->watchLinks();
        EXPECT_TRUE(worker->sendPaused()) << c.name << ": 40 s are still inside the wait";
        g_nowMs += 1'000;
      } else {
        // The false flag marks the list as incomplete. An empty list with true would instead mean
        // that the broker has no orders.
        worker->onReconnectOrders(queries.back().ticket, {}, false);
      }
      worker->watchLinks();
      // The fifth attempt is left out, since that step gives up and lifts the pause.
      if (attempt < 5) {
        EXPECT_TRUE(worker->sendPaused()) << c.name << " attempt " << attempt;
      }
    }
    EXPECT_EQ(count(c.retryLine), 5) << c.name;
    if (!c.timeout) {
      EXPECT_TRUE(has("重试 5/5"));
    }
    EXPECT_TRUE(has("**放弃对账**(委托查询连续 5 次残缺)")) << c.name;
    EXPECT_FALSE(worker->sendPaused()) << c.name << ": sending never stays paused";
    EXPECT_FALSE(worker->dispatchFrozen());
  }
  // A late answer of an abandoned query changes nothing.
  traderDown();
  worker->watchLinks();
  traderUp();
  worker->watchLinks();
  // queries.front() is the first ticket of the unanswered case, replaced by several newer ones
  // since. The answer must be dropped for its ticket, leaving the latest query open.
  worker->onReconnectOrders(queries.front().ticket, {}, false);
  worker->watchLinks();
  EXPECT_TRUE(worker->sendPaused()) << "still waiting for the current query";
}

// Four orders cover the possible findings: 101 traded further during the outage, 102 was
// cancelled, 103 still works and 104 is absent from the broker's list.
TEST_F(LinkLoss, ReconnectReplaysMissedTradesByVolumeSettlesEndedOrdersAndFlagsMissingOnes) {
  FutureStrategy* s = strategy();
  StrategyBatchOrder* b = batch(s);
  StrategyBatchLegOrder* filled = legOrder(b, 0, 1, 5);
  sent(filled, "101", kLegAccepted, "S101");
  QKTradeData t1 = trade("T1", "101", "S101", 1, 3500), t2 = trade("T2", "101", "S101", 1, 3500);
  // Two of the five lots are booked before the link drops, so the replay has to tell known trades
  // from missed ones.
  worker->onTrade(t1, *g_trade_pool);
  worker->onTrade(t2, *g_trade_pool);
  ASSERT_EQ(filled->accumulate_quantity, 2);
  ASSERT_EQ(filled->state, kLegPart);
  StrategyBatchLegOrder* cancelled = legOrder(batch(s), 0, 1, 1);
  sent(cancelled, "102", kLegAccepted, "S102");
  StrategyBatchLegOrder* working = legOrder(batch(s), 0, 1, 1);
  sent(working, "103", kLegSubmitted);  // its acceptance was lost: no sys id yet
  StrategyBatchLegOrder* missing = legOrder(batch(s), 0, 1, 1);
  sent(missing, "104", kLegAccepted, "S104");

  traderDown();
  worker->watchLinks();
  traderUp();
  // The broker reports 5 lots and 2 are booked, so 3 are missing. T1 and T2 are already known, T3
  // brings 2 and T4 brings 1, which fills the gap; XT comes after it and must be ignored, or the
  // leg would reach 6 of 5.
  std::vector<QKTradeData> brokerTrades = {t1, t2, trade("T3", "101", "S101", 2, 3501),
                                           trade("T4", "101", "S101", 1, 3502), trade("XT", "101", "S101", 1, 3502)};
  answerBoth({row("101", order_status::AllTraded, 5, 5, "S101"), row("102", order_status::Cancelled, 1, 0, "S102"),
              row("103", order_status::Accepted, 1, 0, "S103")},
             brokerTrades);

  EXPECT_TRUE(has("券商真值到手(委托 3 笔 / 成交 5 笔, 均完整)"));
  EXPECT_TRUE(has("[对账-腿] ref=101 我记=2 券商成交=5 券商态=4 → 补记3 终态收尾1"));
  EXPECT_TRUE(has("重放断线期漏收成交 trade_id=T3 ref=101 ll_rb BUY 价3501 量2"));
  EXPECT_TRUE(has("trade_id=T4"));
  EXPECT_FALSE(has("trade_id=XT")) << "a trade beyond the missing volume is never booked";
  EXPECT_FALSE(has("量差="));
  EXPECT_EQ(filled->accumulate_quantity, 5);
  EXPECT_EQ(filled->state, kLegSucc) << "the replayed trades complete it";
  // T1 and T2 from before the outage plus the replayed T3 and T4.
  EXPECT_EQ(worker->tradeCount(), 4u);
  EXPECT_EQ(cancelled->state, kLegCancelled);
  OrderSlot* slot = worker->orderSlots().findOrderSlot("103", 1, 2);
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(slot->orderSysId, "S103");
  // The recovered system id must also be indexed, so that later messages naming just that id find
  // the same slot.
  EXPECT_EQ(worker->orderSlots().findSlotByOrderSysId("S103", "SHFE"), slot);
  EXPECT_TRUE(has("[对账-仍挂] ref=103 回填 OrderSysID=S103"));
  EXPECT_TRUE(has("[对账-查无此单] [!][!] ref=104 合约=ll_rb"));
  EXPECT_EQ(missing->state, kLegAccepted) << "left to the user";
  // The two settled orders are 101, fully traded, and 102, cancelled. Order 104 keeps its state
  // because absence from the list does not prove how it ended.
  EXPECT_TRUE(has("完成: 在途腿 4 条 → 补记成交 2 / 终态收尾 2 / 回填仍挂 1 / **券商查无此单 1(需人工)**"));
  EXPECT_TRUE(has("[对账-扫描] 腿池共 4 条"));
  EXPECT_FALSE(worker->sendPaused());
  EXPECT_FALSE(worker->dispatchFrozen());

  // A second outage with the same lists books nothing again.
  lines.clear();
  traderDown();
  worker->watchLinks();
  traderUp();
  // The same trades come again, including XT. Order 101 is finished by now, so none of them may be
  // booked.
  answerBoth({row("103", order_status::Accepted, 1, 0, "S103")}, brokerTrades);
  EXPECT_EQ(worker->tradeCount(), 4u);
  EXPECT_FALSE(has("重放断线期漏收成交"));
}

TEST_F(LinkLoss, ATradeListShortOfTheMissingVolumeIsLoggedForTheUser) {
  StrategyBatchLegOrder* l = legOrder(batch(strategy()), 0, 1, 3);
  sent(l, "201", kLegAccepted, "S201");
  traderDown();
  worker->watchLinks();
  traderUp();
  // The order row says 3 lots traded but the trade list explains just 1. That lot is booked and
  // the gap is logged; the remaining 2 are not invented, since their price is unknown.
  answerBoth({row("201", order_status::AllTraded, 3, 3, "S201")}, {trade("T9", "201", "S201", 1, 3500)});
  EXPECT_TRUE(has("ref=201 量差=3 但实际只重放1 笔"));
  EXPECT_EQ(l->accumulate_quantity, 1);
}

// Each row changes what the decision depends on. The filled leg bought 1 lot at 3500, so a bid of
// 3510 is +100 and 3490 is -100. A gain leads to advice to close, without an order. A loss is
// completed after 90 s but handed over after 150 s. A market-data outage hands the batch over even
// at a gain. In the last row completion is chosen, but the missing ll_m quote fails the check
// before sending, so no order goes out.
TEST_F(LinkLoss, NakedBatchesAreDecidedByResultMarketHealthAndOutageLength) {
  struct Case {
    const char* name;
    double rbBid;      // the filled buy leg is valued at the bid (bought at 3500)
    int64_t outageS;
    bool mdDown;
    const char* noTick;
    const char* decision;
    std::size_t inserts;
    const char* line;
  } cases[] = {
      {"gain", 3510, 90, false, "", "平掉已成腿落袋", 0, "需平 ll_rb 多头(卖平) 1 手"},
      {"loss short", 3490, 90, false, "", "补齐未成腿", 1, "补腿完成: 发出 1/1 笔"},
      {"loss long", 3490, 150, false, "", "冻结交人", 0, "浮亏且断线超过阈值"},
      {"market down", 3510, 10, true, "", "冻结交人", 0, "行情链路不健康或报价缺失"},
      {"unfilled no quote", 3490, 10, false, "ll_m", "补齐未成腿", 0, "**补腿预检未全过 → 整批交人**"},
  };
  for (const Case& c : cases) {
    lines.clear();
    trader->inserts.clear();
    publishTick("ll_rb", c.rbBid, c.rbBid + 2);
    mdLinkDown[0].store(c.mdDown ? 1 : 0);
    // Hides the quote of the named contract. Set in every round so that one case's value does not
    // carry into the next.
    faultInjection().noTick = c.noTick;
    StrategyBatchOrder* b = batch(strategy());
    StrategyBatchLegOrder* done = legOrder(b, 0, 1, 1);
    done->accumulate_quantity = 1;
    done->accumulate_amount = -35000;
    done->state = kLegSucc;
    StrategyBatchLegOrder* rest = legOrder(b, 1, -1, 1);
    batchNakedFlag(*b) = 1;
    // The outage is given its length by moving its start back from the current fake time, for
    // example 90,000 ms for 90 s. The disposal is then called directly, without a disconnect and
    // reconnect.
    worker->linkState().outageStartMs = g_nowMs - c.outageS * 1000;
    worker->disposeNakedBatches();
    EXPECT_TRUE(has(std::string("**决策=") + c.decision + "**")) << c.name;
    EXPECT_TRUE(has(c.line)) << c.name;
    EXPECT_EQ(trader->inserts.size(), c.inserts) << c.name;
    // The flag is cleared whatever the decision, including a handover, so a batch is decided once
    // and not again on the next pass.
    EXPECT_EQ(batchNakedFlag(*b), 0) << c.name;
    if (c.inserts == 1) {
      EXPECT_STREQ(trader->inserts[0].instrumentId, "ll_m");
      EXPECT_DOUBLE_EQ(trader->inserts[0].price, 2999) << "a sell completes at the bid";
      EXPECT_EQ(trader->inserts[0].direction, 1);
      EXPECT_EQ(rest->state, kLegSubmitted);
    }
    b->legOrders[0] = b->legOrders[1] = nullptr;  // out of the next case's way
    worker->batchPool().releaseById(b->id);
  }
  // A batch whose legs all traded is no naked batch.
  lines.clear();
  StrategyBatchOrder* b = batch(strategy());
  // The flag is set although no leg is left unfilled. The disposal must recount the legs itself (1
  // traded, 0 open) and drop the mark instead of trusting it.
  legOrder(b, 0, 1, 1)->accumulate_quantity = 1;
  batchNakedFlag(*b) = 1;
  worker->disposeNakedBatches();
  EXPECT_TRUE(has("复核后**不构成裸腿**(已成1腿/未成0腿)"));
  EXPECT_EQ(batchNakedFlag(*b), 0);
}

}  // namespace
