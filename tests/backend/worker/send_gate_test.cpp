// The send gate at its edges: 19 messages per rolling second and exchange, 64 waiting orders per
// contract side, 256 waiting cancels, the close-today downgrade on the close-only exchanges, the
// pause, the self-trade hold, cancels before orders, and the insert and cancel commands' refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/account_query_thread.h"
#include "backend/query_thread_fake_trader.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_test_account.h"
#include "backend/worker/no_open_window.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "core/code_page.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"

namespace {

// The send gate's time in nanoseconds. It stands still unless a test moves it, so messages sent in
// one test share one rolling second however long the test takes. It is not reset between tests,
// which does no harm because each test builds its own worker.
int64_t g_clockNs = 1'000'000'000'000;
int64_t sendGateClock() { return g_clockNs; }

// Stands in for the broker's adapter: it records what the gate hands over and answers with results
// set by the test. Tests tell a sent order from a waiting one by the size of inserts, since a
// queued order does not reach it.
class GateTrader : public QueryFakeTrader {
 public:
  std::vector<QKOrderRequest> inserts;
  std::vector<std::string> cancels;
  std::vector<std::string> sequence;  // "I:<contract>" and "C:<sys id>" in call order
  // Answer to each insert until a test changes it; 0 means taken.
  int insertResult = 0;
  std::vector<int> cancelResults;  // the adapter's answers to the next cancels, then 0
  int InsertOrder(const QKOrderRequest& r) override {
    inserts.push_back(r);
    sequence.push_back(std::string("I:") + r.instrumentId);
    return insertResult;
  }
  // The call is recorded before its answer is chosen, so a cancel that is refused and tried again
  // appears once for each attempt.
  int CancelOrder(const char* sysId, const char*, const char*) override {
    cancels.emplace_back(sysId);
    sequence.push_back(std::string("C:") + sysId);
    if (cancelResults.empty()) return 0;
    const int rc = cancelResults.front();
    cancelResults.erase(cancelResults.begin());
    return rc;
  }
  // Front 1 and session 2 become part of an order slot's key. Reports and lookups for the worker's
  // own orders must use the same pair; other pairs in the tests stand for orders placed elsewhere.
  std::pair<int32_t, int32_t> sessionIds() const override { return {1, 2}; }
};

// Sets up an account with two contracts on two exchanges, a worker with its limiters on and a
// recording trader. Nothing is dispatched in the background: a waiting message moves only when a
// test calls dispatchSendQueues.
struct Gate : ::testing::Test {
  Gate() {
    id = worker_test::testAccountId("GATE");
    auto* table = new FIX_STRING_OBJECT_POOL_MAP(64);
    worker_test::addTestContract(*table, "rb2410", "SHFE");
    worker_test::addTestContract(*table, "m2501", "DCE");
    // The table is stored under the account's id, the same id that is copied into the account, so
    // that the worker finds the contracts through its account.
    storeAccountContractTable(id.c_str(), table);
    account = std::make_unique<CTPAccount>();
    copyFixedText(account->id, id.c_str());
    worker = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
    // The worker gets the trader, and the fixture keeps a plain pointer just to read the records.
    trader = new GateTrader();
    worker->attachTrader(trader);
    worker->setSendLimitersOn(true);  // as the set-up does; the test itself drives the gate
    worker->setSendClockForTest(sendGateClock);
  }
  ~Gate() override { worker->clearAll(); }

  // Builds a one-lot request at 3500. The order ref comes from a running number, so each request
  // gets its own slot key.
  QKOrderRequest order(const char* code, int direction, int offset = 0) {
    QKOrderRequest r;
    std::memset(&r, 0, sizeof r);
    copyFixedText(r.instrumentId, code);
    copyFixedText(r.exchangeId, "");
    r.direction = direction;
    r.offsetFlag = offset;
    r.price = 3500;
    r.volume = 1;
    std::snprintf(r.orderRef, sizeof r.orderRef, "%u", ++ref);
    return r;
  }
  // Sends straight through the gate, past the command and strategy checks. The result is 0 when
  // sent, kSendQueued when waiting, kSendNotSent when refused, or the trader's own error. With
  // inFlight set, the order counts for the self-trade hold of the opposite side.
  int send(const char* code, int direction, int offset = 0, bool inFlight = false) {
    // Requests encode a buy as 0 and a sell as 1, while the gate's side argument is 1 for a buy
    // and -1 for a sell.
    return worker->gateOrderSend(order(code, direction, offset), 0, direction == 0 ? 1 : -1, inFlight,
                                 worker->contractInfo(code), nullptr);
  }

  // A one-lot buy leg order of the strategy in batch `batchId` (leg order batchId + 1), sent at 3500;
  // null when the send did not go out.
  StrategyBatchLegOrder* sentLegOrder(int64_t batchId, FutureStrategy* strategy) {
    StrategyBatchOrder* batch = worker->batchPool().acquire(batchId);
    batch->id = batchId;
    batch->pStrategy = strategy;
    StrategyBatchLegOrder* leg = worker->legOrderPool().acquire(batchId + 1);
    leg->id = batchId + 1;
    leg->pBatchOrder = batch;
    leg->origin_volume = 1;
    batch->legOrders[batch->legOrderCount++] = leg;
    // The state machine must see the attempt before the send, so that the send's outcome is
    // applied to a leg order already being sent.
    worker->applyLegOrderEvent(leg, kLegSendAttempt);
    return worker->sendOrderQK(++ref, batch, leg, worker->contractInfo("rb2410"), 3500, 1, 0, 1, 1) == 0 ? leg : nullptr;
  }

  std::string id;
  // Declared before the worker, so it is destroyed after it: the worker holds a plain pointer to
  // the account.
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
  GateTrader* trader = nullptr;
  unsigned ref = 1215000000;
};

// The exchange is the unit of the limit, so the contract on DCE goes out while SHFE is full. That
// makes 19 + 1 = 20 inserts before the clock moves.
TEST_F(Gate, NineteenMessagesPerSecondAndExchangeTheTwentiethWaitsItsTurn) {
  for (int i = 0; i < 19; ++i) ASSERT_EQ(send("rb2410", 0), 0) << i;
  EXPECT_EQ(send("rb2410", 0), kSendQueued);
  EXPECT_EQ(send("m2501", 0), 0) << "another exchange has its own limiter";
  // The clock has not moved, so the window is still full and the waiting order must stay where it
  // is.
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->inserts.size(), 20u) << "still within the second";
  // Exactly one second is enough: a message sent 1000000000 ns ago no longer counts.
  g_clockNs += 1'000'000'000;
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->inserts.size(), 21u) << "one second after the first it goes";
  EXPECT_EQ(worker->gate().ordersQueued, 1u);
}

// The first 19 use up the limiter and the next 64 fill the buy queue, so the 84th buy has nowhere
// to go. It is counted as an overflow and not kept; a caller that still wants it must send it
// again.
TEST_F(Gate, SixtyFourWaitPerSideTheNextIsRefused) {
  for (int i = 0; i < 19; ++i) send("rb2410", 0);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(send("rb2410", 0), kSendQueued) << i;
  EXPECT_EQ(send("rb2410", 0), kSendNotSent);
  EXPECT_EQ(worker->gate().queueOverflows, 1u);
  EXPECT_EQ(send("rb2410", 1), kSendQueued) << "the other side has its own queue";
}

// Nothing is dispatched here, so the cancels pile up. They share one exchange number and are still
// counted one by one: the queue does not merge duplicates.
TEST_F(Gate, TwoHundredFiftySixCancelsWaitTheNextIsRefusedWithItsText) {
  for (int i = 0; i < 256; ++i) ASSERT_EQ(worker->enqueueCancelRequest("SYS", "rb2410", "SHFE"), 0) << i;
  EXPECT_EQ(worker->enqueueCancelRequest("SYS257", "rb2410", "SHFE"), -1);
  EXPECT_EQ(worker->lastErrorText(), "rb2410 撤单队列满(256), 撤单未受理 sysid=SYS257");
}

// The offset codes are 1 for close, 2 for close today and 3 for close yesterday. The gate rewrites
// the request by the contract's exchange before the trader sees it, so the recorded requests show
// the outcome.
TEST_F(Gate, CloseTodayBecomesACloseOnlyWhereTheExchangeKnowsNoOther) {
  ASSERT_EQ(send("m2501", 1, 2), 0);
  ASSERT_EQ(send("rb2410", 1, 2), 0);
  ASSERT_EQ(send("rb2410", 1, 3), 0);
  ASSERT_EQ(trader->inserts.size(), 3u);
  EXPECT_EQ(trader->inserts[0].offsetFlag, 1) << "DCE: plain close";
  EXPECT_EQ(trader->inserts[1].offsetFlag, 2) << "SHFE keeps close today";
  EXPECT_EQ(trader->inserts[2].offsetFlag, 3);
}

TEST_F(Gate, AStoppingWorkerSendsNothing) {
  worker->onPause();  // the stop request: sending paused, dispatch frozen
  // The answer is a refusal and not kSendQueued, so the caller knows that the order will not go
  // out later.
  EXPECT_EQ(send("rb2410", 0), kSendNotSent);
  EXPECT_TRUE(trader->inserts.empty());
}

// Only the first buy counts as in flight; the second goes out without being counted. The sell is
// therefore held by one order and is released when that one ends, even though the second buy has
// had no report.
TEST_F(Gate, AnOrderWaitsWhileTheOppositeSideIsInFlight) {
  ASSERT_EQ(send("rb2410", 0, 0, /*inFlight=*/true), 0);
  EXPECT_EQ(send("rb2410", 0), 0) << "the same side goes at once";
  EXPECT_EQ(send("rb2410", 1), kSendQueued) << "a sell waits for the buy in flight";
  // A dispatch checks the hold again, so the sell stays queued although the limiter has room.
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->inserts.size(), 2u);
  // The buy's first terminal report ends its in-flight count.
  OrderSlot* slot = worker->orderSlots().findOrderSlot(trader->inserts[0].orderRef, 1, 2);
  ASSERT_NE(slot, nullptr);
  // Stands in for the terminal report and ends the buy's in-flight count, which the next dispatch
  // then sees.
  worker->orderSlots().finishOrderSlot(*slot);
  worker->dispatchSendQueues();
  ASSERT_EQ(trader->inserts.size(), 3u);
  EXPECT_EQ(trader->inserts[2].direction, 1);
}

// The cancel is for SHFE and the order for DCE, so a waiting cancel holds back orders of other
// exchanges too, although their limiter is free. One dispatch then empties both queues in the
// right order.
TEST_F(Gate, CancelsGoBeforeTheOrdersWaitingBehindThem) {
  ASSERT_EQ(worker->enqueueCancelRequest("SYS1", "rb2410", "SHFE"), 0);
  EXPECT_EQ(send("m2501", 0), kSendQueued) << "an order waits behind a waiting cancel";
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->sequence, (std::vector<std::string>{"C:SYS1", "I:m2501"}));
}

// The slot, the in-flight count and the closing lots are taken before the trader is called, so a
// refused insert has to undo them. Otherwise the failed sell would hold back later buys for good.
TEST_F(Gate, AFailedSendGivesItsSlotBackAndFlagsTheLink) {
  trader->insertResult = -1;
  EXPECT_EQ(send("rb2410", 1, 1, true), -1);
  EXPECT_TRUE(worker->traderLinkFault());
  EXPECT_NE(worker->lastErrorText().find("rb2410 发单被拒 rt=-1"), std::string::npos);
  EXPECT_EQ(worker->orderSlots().liveSlots(), 0u);
  // The second argument is the asking side, here a buy, so this looks for the sell that has just
  // failed.
  EXPECT_FALSE(worker->orderSlots().hasOppositeInFlight("rb2410", 1));
}

// Builds a command as a client sends it: 302 inserts an order, 301 cancels one. A cancel names its
// order by orderRef, which the caller fills in afterwards.
QKCommand command(uint16_t code, const char* contract, int direction, double price, int volume) {
  QKCommand c;
  std::memset(&c, 0, sizeof c);
  c.code = code;
  c.requestId = 5;
  copyFixedText(c.contract, contract);
  c.direction = direction;
  c.price = price;
  c.volume = volume;
  return c;
}

// A refused command must still be answered, with a result code and a text, and must not reach the
// trader. The later steps build on each other: the buy that goes out first is what the sell and
// the cancel are refused for.
TEST_F(Gate, InsertCommandRefusals) {
  struct Case {
    const char* contract;
    double price;
    int volume;
    int32_t result;
    const char* message;
  } cases[] = {
      {"zz9999", 3500, 1, kResultContractNotFound, "contract=zz9999: 合约表中没有 zz9999"},
      {"rb2410", 0, 1, kResultInvalidArgument, "price=0"},
      {"rb2410", 3500, 0, kResultInvalidArgument, "volume=0"},
  };
  for (const Case& k : cases) {
    QKCommand c = command(302, k.contract, 0, k.price, k.volume);
    FixedObjectPool none(1, 8);
    worker->onCommand(c, none);
    QKResponse r;
    // Each command leaves a response, which is read before the next command so that the answers
    // cannot be mixed up.
    ASSERT_TRUE(worker->readResponse(r));
    EXPECT_EQ(r.result, k.result) << k.contract;
    EXPECT_STREQ(r.message, k.message);
  }
  // This is the text of the last case, the one with volume 0.
  EXPECT_EQ(worker->lastErrorText(), "rb2410 订单取消 头寸为0");
  // A buy in flight: the sell command is refused by the self-trade guard.
  QKCommand buy = command(302, "rb2410", 0, 3500, 1);
  FixedObjectPool none(1, 8);
  worker->onCommand(buy, none);
  QKResponse r;
  ASSERT_TRUE(worker->readResponse(r));
  EXPECT_EQ(r.result, kResultOk);
  QKCommand sell = command(302, "rb2410", 1, 3500, 1);
  // A manual order against an order in flight is refused at once, while the same order given
  // straight to the gate would wait. The trader gets an answer and no order goes out unexpectedly
  // later.
  worker->onCommand(sell, none);
  ASSERT_TRUE(worker->readResponse(r));
  EXPECT_EQ(r.result, kResultStrategyBusy);
  EXPECT_STREQ(r.message, "reverse inflight");
  // Cancel of an order the exchange has not numbered yet.
  QKCommand cancel = command(301, "rb2410", 0, 0, 0);
  // The buy has been sent but no report has come, so its slot has no exchange number for the
  // cancel to use.
  copyFixedText(cancel.orderRef, trader->inserts.back().orderRef);
  worker->onCommand(cancel, none);
  ASSERT_TRUE(worker->readResponse(r));
  EXPECT_EQ(r.result, kResultInvalidArgument);
}

// Times are written as hour and minute, so 1455 is 14:55 and 50 is 00:50. The window includes its
// first minute and excludes the boundary: with 5 minutes before 1500, 1455 and 1459 are refused
// but 1500 is not. The break at 10:15 counts only for contracts that are not financial. A night
// close of -1 means none, and one of 0 is midnight, so the window starts at 2355 on the day
// before. Zero minutes switch the check off.
TEST(NoOpenWindow, TheMinutesBeforeEachBoundary) {
  struct Case {
    bool financial;
    int dayClose, nightClose, now, minutes;
    bool refused;
  } cases[] = {
      {false, 1500, -1, 1454, 5, false}, {false, 1500, -1, 1455, 5, true},  {false, 1500, -1, 1459, 5, true},
      {false, 1500, -1, 1500, 5, false}, {false, 1500, -1, 1010, 5, true},  {false, 1500, -1, 1014, 5, true},
      {false, 1500, -1, 1015, 5, false}, {true, 1515, -1, 1012, 5, false},  {true, 1515, -1, 1125, 5, true},
      {false, 1500, 100, 50, 10, true},  {false, 1500, 100, 59, 10, true},  {false, 1500, 100, 100, 10, false},
      {false, 1500, 0, 2355, 5, true},   {false, 1500, 0, 2359, 5, true},   {false, 1500, 0, 0, 5, false},
      {false, 1500, -1, 1457, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isNoOpenWindow(c.financial, c.dayClose, c.nightClose, c.now, c.minutes), c.refused)
        << "now " << c.now << " night close " << c.nightClose << " financial " << c.financial;
}

// Walks through the checks in sendOrderQK: contract, price, volume, then the self-trade guard. A
// failed check must end before the trader is called, which the single insert recorded further down
// confirms.
TEST_F(Gate, StrategyOrdersAreCheckedBuiltAndRoundedToTheTick) {
  ContractTradeInfo* rb = worker->contractInfo("rb2410");
  // With this tick, 10.003 is 2000.6 ticks, which rounds to 2001 and gives a price of 10.005.
  rb->minTick = 0.005;
  auto batch = std::make_unique<StrategyBatchOrder>();
  auto strategy = std::make_unique<FutureStrategy>();
  strategy->sequence = 4;
  batch->pStrategy = strategy.get();
  batch->id = 77;
  auto leg = std::make_unique<StrategyBatchLegOrder>();
  leg->id = 9;
  EXPECT_EQ(worker->sendOrderQK(++ref, batch.get(), leg.get(), nullptr, 10, 1, 0, 1, 1), -1);
  EXPECT_EQ(worker->lastErrorText(), "策略[4] 批[77] 订单取消 找不到合约信息");
  EXPECT_EQ(worker->sendOrderQK(++ref, batch.get(), leg.get(), rb, 0, 1, 0, 1, 1), -1);
  EXPECT_EQ(worker->lastErrorText(), "策略[4] 批[77] rb2410 订单取消 价格为0");
  EXPECT_EQ(worker->sendOrderQK(++ref, batch.get(), leg.get(), rb, 10, 1, 0, 1, 0), -2);
  // The side is 1 for a buy or -1 for a sell here, unlike the 0 and 1 of the request, and the
  // action 4 is translated into an offset flag on the way.
  ASSERT_EQ(worker->sendOrderQK(++ref, batch.get(), leg.get(), rb, 10.003, 1, 4, 1, 2), 0);
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_DOUBLE_EQ(trader->inserts[0].price, 10.005);
  EXPECT_EQ(trader->inserts[0].offsetFlag, 3) << "action 4: close yesterday";
  EXPECT_EQ(trader->inserts[0].direction, 0);
  // The ref is written back to the leg order, since later reports are matched to it by that ref.
  EXPECT_STREQ(leg->order_ref, trader->inserts[0].orderRef);
  // The buy counts in flight (aggressive price): a sell leg is refused by the self-trade guard.
  EXPECT_EQ(worker->sendOrderQK(++ref, batch.get(), leg.get(), rb, 10, -1, 1, 1, 1), kSendSelfTrade);
  EXPECT_EQ(worker->lastErrorText(), "策略[4] 批[77] rb2410 反向订单在飞, 防自成交拦截");
  // A queued trigger-line order answers 0, a queued leg order -121.
  for (int i = 0; i < 19; ++i) send("rb2410", 0);
  auto line = std::make_unique<StrategyTriggerLine>();
  EXPECT_EQ(worker->sendTriggerLineOrder(++ref, line.get(), rb, 3500, 1, 0, 0, 1), 0);
  EXPECT_EQ(worker->sendOrderQK(++ref, batch.get(), leg.get(), rb, 10, 1, 0, 2, 1), kSendQueued);
  // The price is checked before the order is queued, so a zero price is an error even when the
  // limiter is full.
  EXPECT_EQ(worker->sendTriggerLineOrder(++ref, line.get(), rb, 0, 1, 0, 0, 1), -1);
  EXPECT_EQ(worker->lastErrorText(), "订单取消 price == 0.");
}


// The trade has no order ref, front or session; it can be tied to an order only by its exchange
// number, which is left out unless a test gives one. The trade id is the same each time.
QKTradeData tradeOf(const char* code, int direction, int offset, int volume, const char* sysId = "") {
  QKTradeData t;
  std::memset(&t, 0, sizeof t);
  copyFixedText(t.InstrumentID, code);
  copyFixedText(t.ExchangeID, "SHFE");
  copyFixedText(t.TradeID, "T1");
  copyFixedText(t.OrderSysID, sysId);
  t.direction = direction;
  t.offsetFlag = offset;
  t.Volume = volume;
  t.Price = 3500;
  return t;
}

// A buy that closes reduces the short side. Five lots take the 3 of yesterday first and then 2 of
// today's 4, which leaves 2. A close without a position stops at 0 instead of going negative,
// because a negative count would distort the closing decisions made later.
TEST_F(Gate, TradesMoveThePositionCountersWhichNeverGoBelowZero) {
  ContractTradeInfo* rb = worker->contractInfo("rb2410");
  rb->ydShortLots = 3;
  rb->tdShortLots = 4;
  FixedObjectPool none(1, 8);
  QKTradeData close = tradeOf("rb2410", 0, 1, 5);
  worker->onTrade(close, none);
  EXPECT_EQ(rb->ydShortLots, 0);
  EXPECT_EQ(rb->tdShortLots, 2) << "yesterday's lots first, the rest from today's";
  QKTradeData closeToday = tradeOf("rb2410", 1, 2, 2);  // no long position at all
  worker->onTrade(closeToday, none);
  EXPECT_EQ(rb->tdLongLots, 0);
  EXPECT_EQ(rb->ydLongLots, 0);
  QKTradeData open = tradeOf("rb2410", 0, 0, 2);
  worker->onTrade(open, none);
  EXPECT_EQ(rb->tdLongLots, 2);
  // The close that found no position counts as a trade as well.
  EXPECT_EQ(worker->tradeCount(), 3u);
}

// Without a contract entry there are no position counters to move, but the trade is real: it is
// still counted and passed on as an event of type 3, and the contract is marked as missing.
TEST_F(Gate, ATradeOfAContractMissingFromTheTableIsKeptSentAndFlagged) {
  worker->setEventSinkAttached(true);
  FixedObjectPool none(1, 8);
  QKTradeData t = tradeOf("zz9999", 0, 0, 1);
  worker->onTrade(t, none);
  EXPECT_EQ(worker->tradeCount(), 1u);
  EXPECT_TRUE(worker->contractFlaggedMissing("zz9999"));
  bool sent = false;
  while (const StreamEvent* ev = worker->peekOutboundEvent()) {
    if (ev->type == 3) sent = true;
    worker->popOutboundEvent();
  }
  EXPECT_TRUE(sent);
}

TEST_F(Gate, APartFillOfAClosingOrderReturnsItsFrozenLotsAndTheLastFillEndsItsFlight) {
  ASSERT_EQ(send("rb2410", 1, 1, /*inFlight=*/true), 0);
  OrderSlot* slot = worker->orderSlots().findOrderSlot(trader->inserts[0].orderRef, 1, 2);
  ASSERT_NE(slot, nullptr);
  // The trades below carry only the exchange number, so the slot must be indexed under it to be
  // found.
  worker->orderSlots().indexOrderSysId("SYS-C", "SHFE", static_cast<uint32_t>(worker->orderSlots().slotNumber(slot)));
  worker->orderSlots().releaseFrozenVolume(*slot, 0);
  // The one-lot order is turned into one of ten lots by hand so that it can fill in parts. A fill
  // of 4 leaves 6 lots frozen, and the fill of 6 leaves none.
  slot->volume = 10;
  worker->orderSlots().freezeClosingVolume(*slot, 9);  // 10 lots held in all
  FixedObjectPool none(1, 8);
  QKTradeData first = tradeOf("rb2410", 1, 1, 4, "SYS-C");
  worker->onTrade(first, none);
  EXPECT_EQ(slot->frozen, 6);
  // The order is a sell, so it is looked for from the buy side. A part fill must not end its
  // flight, since the rest can still trade against a buy.
  EXPECT_TRUE(worker->orderSlots().hasOppositeInFlight("rb2410", 1)) << "still working";
  QKTradeData last = tradeOf("rb2410", 1, 1, 6, "SYS-C");
  worker->onTrade(last, none);
  EXPECT_EQ(slot->frozen, 0);
  EXPECT_FALSE(worker->orderSlots().hasOppositeInFlight("rb2410", 1));
}


// VolumeTotal is what is still open, not the order's size: 10 lots with 4 traded give 6. The
// front, session and ref decide whether the worker knows the order as its own.
QKOrderData reportOf(const char* ref, int32_t front, int32_t session, int direction, int offset, int status, int total,
                     int traded, const char* sysId) {
  QKOrderData o;
  std::memset(&o, 0, sizeof o);
  copyFixedText(o.OrderRef, ref);
  copyFixedText(o.OrderSysID, sysId);
  copyFixedText(o.InstrumentID, "rb2410");
  copyFixedText(o.ExchangeID, "SHFE");
  o.FrontID = front;
  o.SessionID = session;
  o.direction = direction;
  o.offsetFlag = offset;
  o.status = status;
  o.VolumeTotalOriginal = total;
  o.VolumeTraded = traded;
  o.VolumeTotal = total - traded;
  return o;
}

// The front and session are not the worker's own, so the slot is created from the report. Of 10
// lots 4 are traded, so 6 are frozen. Cancelling returns those 6, but the slot must outlive the
// final report until the trades for the other 4 lots have arrived, as they could not be matched
// without it.
TEST_F(Gate, AnOutsideClosingOrderFreezesWhatRemainsAndItsEndReturnsIt) {
  FixedObjectPool none(1, 8);
  QKOrderData working = reportOf("555", 9, 9, 1, 1, order_status::PartTraded, 10, 4, "OUT-9");
  worker->onOrder(working, none);
  const FrozenBucket* b = worker->orderSlots().peekFrozenBucket("rb2410");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->tL, 6);
  QKOrderData cancelled = reportOf("555", 9, 9, 1, 1, order_status::PartCancelled, 10, 4, "OUT-9");
  worker->onOrder(cancelled, none);
  // The bucket pointer from before is read again: the counts are changed in place.
  EXPECT_EQ(b->tL, 0);
  EXPECT_NE(worker->orderSlots().findOrderSlot("555", 9, 9), nullptr) << "its four traded lots are still to come";
  QKTradeData fill = tradeOf("rb2410", 1, 1, 4, "OUT-9");
  worker->onTrade(fill, none);
  EXPECT_EQ(worker->orderSlots().findOrderSlot("555", 9, 9), nullptr) << "freed once its fills arrived";
  EXPECT_EQ(worker->messageVolume().find("rb2410")->cancel_close_count, 1) << "outside orders count too";
}

// The final report comes before the trade, an order of events the worker has to bear. If the slot
// went with the report, the trade could not be led back to its leg order, and the batch would
// never complete.
TEST_F(Gate, ALegOrderReportMovesItsStateMachineAndKeepsItsSlotForTheFill) {
  StrategyBatchOrder* batch = worker->batchPool().acquire(800);
  batch->id = 800;
  auto strategy = std::make_unique<FutureStrategy>();
  batch->pStrategy = strategy.get();
  StrategyBatchLegOrder* leg = worker->legOrderPool().acquire(801);
  leg->id = 801;
  leg->pBatchOrder = batch;
  // One lot ordered, so the single one-lot fill completes both the leg order and the batch.
  leg->origin_volume = 1;
  batch->legOrders[batch->legOrderCount++] = leg;
  worker->applyLegOrderEvent(leg, kLegSendAttempt);
  ContractTradeInfo* rb = worker->contractInfo("rb2410");
  ASSERT_EQ(worker->sendOrderQK(++ref, batch, leg, rb, 3500, 1, 0, 1, 1), 0);
  EXPECT_EQ(leg->state, kLegSubmitted);
  FixedObjectPool none(1, 8);
  QKOrderData accepted = reportOf(leg->order_ref, 1, 2, 0, 0, order_status::Accepted, 1, 0, "LEG-1");
  // This report brings the exchange number, by which the trade below finds the slot.
  worker->onOrder(accepted, none);
  EXPECT_EQ(leg->state, kLegAccepted);
  EXPECT_STREQ(leg->order_sys_id, "LEG-1");
  EXPECT_EQ(batch->state, kBatchWaitingFill);
  QKOrderData done = reportOf(leg->order_ref, 1, 2, 0, 0, order_status::AllTraded, 1, 1, "LEG-1");
  worker->onOrder(done, none);
  QKTradeData fill = tradeOf("rb2410", 0, 0, 1, "LEG-1");
  worker->onTrade(fill, none);
  EXPECT_EQ(leg->state, kLegSucc) << "the fill after the final report still found its leg order";
  EXPECT_EQ(batch->state, kBatchCompleted);
  EXPECT_EQ(worker->orderSlots().liveSlots(), 0u);
  EXPECT_EQ(worker->messageVolume().find("rb2410")->filled_order_count, 1);
}


// Returns the log texts since the last call and drops the other events, so tests also call it just
// to clear what came before. The text starts 24 bytes into the payload and is copied before the
// event is popped, because the pointer belongs to the queue.
std::vector<std::string> operationLines(CTPAccountWorker& w) {
  std::vector<std::string> lines;
  while (const StreamEvent* ev = w.peekOutboundEvent()) {
    if (ev->code == 900) lines.emplace_back(reinterpret_cast<const char*>(ev->payload) + 24);
    w.popOutboundEvent();
  }
  return lines;
}

// A broker's error as it comes: its message in the system code page.
OrderErrorInfo brokerError(int32_t id, const char* utf8) {
  OrderErrorInfo e{};
  e.errorId = id;
  // The expected log lines are in UTF-8, so they match only if the worker converts the broker's
  // text back.
  copyFixedText(e.errorMsg, utf8ToAcp(utf8));
  return e;
}

// A closing sell holds three things: a frozen lot, an in-flight count and a slot. The rejection
// must return them exactly once.
TEST_F(Gate, AnInsertRejectionGivesBackWhatTheOrderHeld) {
  worker->setEventSinkAttached(true);
  ASSERT_EQ(send("rb2410", 1, 1, /*inFlight=*/true), 0);
  const std::string ref = trader->inserts[0].orderRef;
  EXPECT_EQ(worker->orderSlots().peekFrozenBucket("rb2410")->tL, 1);
  QKOrderData o = reportOf(ref.c_str(), 1, 2, 1, 1, order_status::Rejected, 1, 0, "");
  const OrderErrorInfo err = brokerError(31, "资金不足");
  worker->onOrderInsertError(o, err);
  EXPECT_EQ(worker->orderSlots().peekFrozenBucket("rb2410")->tL, 0);
  EXPECT_FALSE(worker->orderSlots().hasOppositeInFlight("rb2410", -1));
  EXPECT_EQ(worker->orderSlots().findOrderSlot(ref.c_str(), 1, 2), nullptr);
  const auto lines = operationLines(*worker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "**报单被拒 rb2410 ref[" + ref + "] [31] 资金不足");
  // The slot is gone by now, so a repeated rejection finds nothing to return and the frozen count
  // cannot fall below zero.
  worker->onOrderInsertError(o, err);  // again: only the line
  EXPECT_EQ(operationLines(*worker).size(), 1u);
}

// The rejection is matched by the order ref that the send wrote into the trigger line. It gives
// two log lines: first the general one for a rejected order, then the one that names the trigger
// line.
TEST_F(Gate, ATriggerLineOrderRefusedMarksItsLineAndAnUnknownCancelRefusalIsLogged) {
  worker->setEventSinkAttached(true);
  auto line = std::make_unique<StrategyTriggerLine>();
  copyFixedText(line->contract, "rb2410");
  ASSERT_EQ(worker->sendTriggerLineOrder(++ref, line.get(), worker->contractInfo("rb2410"), 3500, 1, 0, 0, 1), 0);
  QKOrderData o = reportOf(line->order_ref, 1, 2, 0, 0, order_status::Rejected, 1, 0, "");
  worker->onOrderInsertError(o, brokerError(22, "价格超出涨跌停"));
  EXPECT_EQ(line->status, 3);
  auto lines = operationLines(*worker);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "rb2410 触发线挂单失败 [22]价格超出涨跌停");
  // No slot exists for this ref, front and session, so the order is reported as one from outside.
  QKOrderData unknown = reportOf("424242", 7, 7, 0, 0, order_status::Accepted, 1, 0, " X1 ");
  worker->onOrderActionError(unknown, brokerError(25, "撤单失败"));
  lines = operationLines(*worker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "**外部单撤单失败 rb2410 ref[424242] [25]撤单失败");
}

// The trader's cancel (301) of a working order, a strategy's or one placed by hand, reaches the
// counter, which refuses it (the order filled or ended meanwhile): the refusal is said naming the
// order; a strategy's own cancel refused the same way stays with the strategy.
TEST_F(Gate, ATradersCancelThatTheCounterRefusesIsSaidNamingTheOrder) {
  struct Case {
    const char* name;
    bool legOrder;
    bool byTrader;
  } cases[] = {
      {"a strategy's order cancelled by the trader", true, true},
      {"an order placed by hand cancelled by the trader", false, true},
      {"a strategy's order cancelled by the strategy", true, false},
  };
  worker->setEventSinkAttached(true);
  FixedObjectPool none(1, 8);
  auto strategy = std::make_unique<FutureStrategy>();
  int64_t batchId = 2000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string ref;
    if (k.legOrder) {
      // Each batch needs an id of its own, because the pools are keyed by id and the leg order's
      // id is derived from the batch's.
      StrategyBatchLegOrder* leg = sentLegOrder(batchId += 10, strategy.get());
      ASSERT_NE(leg, nullptr);
      ref = leg->order_ref;
    } else {
      QKCommand manual = command(302, "rb2410", 0, 3500, 1);
      worker->onCommand(manual, none);
      QKResponse r;
      ASSERT_TRUE(worker->readResponse(r));
      ASSERT_EQ(r.result, kResultOk) << r.message;
      ref = trader->inserts.back().orderRef;
    }
    const std::string sysId = "SYS" + std::to_string(batchId);
    QKOrderData accepted = reportOf(ref.c_str(), 1, 2, 0, 0, order_status::Accepted, 1, 0, sysId.c_str());
    // Gives the slot its exchange number. Without it the cancel command would be refused, and the
    // later answer could not be led back to a ref.
    worker->onOrder(accepted, none);
    (void)operationLines(*worker);
    if (k.byTrader) {
      QKCommand cancel = command(301, "rb2410", 0, 0, 0);
      copyFixedText(cancel.orderRef, ref.c_str());
      // This path goes through the command, which is how the worker learns that the trader wants
      // the cancel. The strategy's path below puts its cancel straight into the queue.
      worker->onCommand(cancel, none);
      QKResponse r;
      ASSERT_TRUE(worker->readResponse(r));
      ASSERT_EQ(r.result, kResultOk) << r.message;
    } else {
      ASSERT_EQ(worker->enqueueCancelRequest(sysId.c_str(), "rb2410", "SHFE"), 0);
    }
    // The answer to the command only says that the cancel was accepted into the queue; the trader
    // is called here.
    worker->dispatchSendQueues();
    ASSERT_FALSE(trader->cancels.empty());
    EXPECT_EQ(trader->cancels.back(), sysId);
    (void)operationLines(*worker);
    // The counter's answer names the order by its exchange number only.
    QKOrderData refused = reportOf("", 0, 0, 0, 0, order_status::Rejected, 0, 0, sysId.c_str());
    worker->onOrderActionError(refused, brokerError(1, "CTP:订单已结束无法再撤哦"));
    const auto lines = operationLines(*worker);
    if (k.byTrader) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "撤单失败 rb2410 报单编号[" + sysId + "] ref[" + ref + "] [1]CTP:订单已结束无法再撤哦");
    } else {
      // The text after the check is evaluated only when the check fails, so front() is not called
      // on an empty list.
      EXPECT_TRUE(lines.empty()) << lines.front();
    }
  }
}

// The error text says that the order has filled or been cancelled, without saying which. Booking a
// fill from it would invent a position, so the traded volume stays 0 and the state waits for a
// report of the order itself.
TEST_F(Gate, ACancelRefusedAsAlreadyDoneIsNeverBookedAsAFill) {
  auto strategy = std::make_unique<FutureStrategy>();
  StrategyBatchLegOrder* leg = sentLegOrder(900, strategy.get());
  ASSERT_NE(leg, nullptr);
  // Set by hand, as if a cancel were already on its way.
  leg->state = kLegCancelling;
  QKOrderData o = reportOf(leg->order_ref, 1, 2, 0, 0, order_status::Accepted, 1, 0, "");
  worker->onOrderActionError(o, brokerError(26, "报单已全成交或已撤销"));
  EXPECT_EQ(leg->state, kLegCancelling) << "its own report settles it";
  EXPECT_EQ(leg->retry_count, 99999);
  EXPECT_EQ(leg->trade_volume, 0);
}

// The first two dispatches end with -2 and -3 at SYS1. Each stops there without trying SYS2, so
// the order of the cancels is kept. The third gets 0 twice and sends both, which gives the four
// recorded calls; only accepted cancels count as sent.
TEST_F(Gate, WorkerMendACancelTheAdapterDoesNotTakeIsNeverDropped) {
  worker->setEventSinkAttached(true);
  ASSERT_EQ(worker->enqueueCancelRequest("SYS1", "rb2410", "SHFE"), 0);
  ASSERT_EQ(worker->enqueueCancelRequest("SYS2", "rb2410", "SHFE"), 0);
  trader->cancelResults = {-2, -3};
  worker->dispatchSendQueues();
  worker->dispatchSendQueues();
  EXPECT_EQ(worker->gate().cancelCount(), 2u) << "backlog and flow control keep it at the head";
  EXPECT_EQ(worker->gate().cancelsSent, 0u);
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->cancels, (std::vector<std::string>{"SYS1", "SYS1", "SYS1", "SYS2"}));
  EXPECT_EQ(worker->gate().cancelCount(), 0u);
  EXPECT_EQ(worker->gate().cancelsSent, 2u);

  ASSERT_EQ(worker->enqueueCancelRequest("SYS3", "rb2410", "SHFE"), 0);
  (void)operationLines(*worker);
  // Unlike -2 and -3, this answer marks the link as faulty and is written to the log with the
  // cancel's number.
  trader->cancelResults = {-1};
  worker->dispatchSendQueues();
  EXPECT_TRUE(worker->traderLinkFault());
  const auto lines = operationLines(*worker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("rb2410 sysid=SYS3 rt=-1"), std::string::npos) << lines[0];
}

// The ledger does not depend on the contract table: a buy of 3 lots must appear as one entry of 3
// on the long side. The funds event and the trade event go out as well, so clients see the same
// state.
TEST_F(Gate, WorkerMendATradeOfAContractMissingFromTheTableIsBookedInTheLedger) {
  ASSERT_NE(account->ledger(), nullptr);
  worker->setEventSinkAttached(true);
  FixedObjectPool none(1, 8);
  QKTradeData t = tradeOf("zz9998", 0, 0, 3);
  worker->onTrade(t, none);
  const auto* lots = account->ledger()->lotQueue("zz9998", 1);
  ASSERT_NE(lots, nullptr) << "its lots are in the ledger";
  ASSERT_EQ(lots->size(), 1u);
  EXPECT_EQ(lots->front().quantity, 3);
  bool funds = false, trade = false;
  while (const StreamEvent* ev = worker->peekOutboundEvent()) {
    if (ev->type == 4 && ev->code == 320) funds = true;
    if (ev->type == 3) trade = true;
    worker->popOutboundEvent();
  }
  EXPECT_TRUE(funds);
  EXPECT_TRUE(trade);
  EXPECT_TRUE(worker->contractFlaggedMissing("zz9998"));
  EXPECT_EQ(worker->tradeCount(), 1u);
}

TEST_F(Gate, WorkerMendALegTradeSetsItsStrategysLastTradeTimeToTheLatestTick) {
  auto strategy = std::make_unique<FutureStrategy>();
  StrategyBatchLegOrder* leg = sentLegOrder(1800, strategy.get());
  ASSERT_NE(leg, nullptr);
  QKTick tick;
  std::memset(&tick, 0, sizeof tick);
  copyFixedText(tick.instrumentId, "rb2410");
  // The trade itself carries no time, so the strategy's time can only come from this tick. The
  // tick therefore has to arrive before the fill.
  tick.receiveTimeSec = 1'765'000'123;
  worker->onTick(tick, -1);
  FixedObjectPool none(1, 8);
  QKOrderData accepted = reportOf(leg->order_ref, 1, 2, 0, 0, order_status::Accepted, 1, 0, "LEG-18");
  worker->onOrder(accepted, none);
  QKTradeData fill = tradeOf("rb2410", 0, 0, 1, "LEG-18");
  worker->onTrade(fill, none);
  EXPECT_EQ(strategy->lastTradeTime, 1'765'000'123);
}

// The count already stands at the limit, and the order goes out all the same: for manual and
// trigger-line orders the limit only warns. The manual order is sent before the trigger-line order
// is checked, yet the second warning still reads 2/2.
TEST_F(Gate, WorkerMendManualAndTriggerLineOrdersOverAMessageLimitGoWithAWarningNamingIt) {
  worker->setEventSinkAttached(true);
  // The record is the worker's own, so setting its limit and count here changes what the next
  // check sees.
  WorkerMessageVolume* v = worker->messageVolume().record("rb2410", 1);
  ASSERT_NE(v, nullptr);
  v->order_limit = 2;
  v->order_count = 2;
  FixedObjectPool none(1, 8);
  QKCommand manual = command(302, "rb2410", 0, 3500, 1);
  worker->onCommand(manual, none);
  QKResponse r;
  ASSERT_TRUE(worker->readResponse(r));
  EXPECT_EQ(r.result, kResultOk) << "a manual order is not refused for volume";
  auto lines = operationLines(*worker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "rb2410 报单超限(2/2), 放宽合约风控限额后可继续开平仓");
  auto line = std::make_unique<StrategyTriggerLine>();
  ASSERT_EQ(worker->sendTriggerLineOrder(++ref, line.get(), worker->contractInfo("rb2410"), 3500, 1, 0, 0, 1), 0);
  lines = operationLines(*worker);
  ASSERT_EQ(lines.size(), 1u) << "a trigger-line order is checked as a manual one";
  EXPECT_NE(lines[0].find("报单超限(2/2)"), std::string::npos);
  EXPECT_EQ(trader->inserts.size(), 2u);
}

}  // namespace
