// Strategy leg orders on their way out: pricing by retry and price mode, the lots and offset of a
// futures close, the queue that holds a leg order until it may go, its retries and their back-off,
// the purge of a leg order whose retries are used up (once, with its batch rolled back), the orphan
// whose strategy is gone (dropped once), the self-trade avoidance against resting trigger-line
// orders, and the give-up of a close that finds no position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_query_thread.h"
#include "backend/query_thread_fake_trader.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_test_account.h"
#include "backend/worker/leg_order_pricing.h"
#include "backend/worker/leg_order_working.h"
#include "backend/worker/worker_events.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "broker/tick_map.h"
#include "db/node_option.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "support/node_option_field.h"

namespace {

// Checks the path of a strategy leg order from its price to the trader. The first tests run the
// pure pricing and close-lot functions over tables. The rest drive a real worker with a recording
// trader: trySendLegOrder or sendCloseLegOrder makes the attempt, processLegOrderQueue runs one
// pass over waiting leg orders, and dispatchSendQueues releases what waits at the send gate. Time
// moves only where a test moves it, by clearing a retry deadline, publishing a newer tick or
// advancing the gate's clock. Tick maps and node options are shared by the process, so the fixture
// sets them and puts the option back.
QKTick tickOf(double bid, double ask, double upper = 0, double lower = 0) {
  QKTick t;
  std::memset(&t, 0, sizeof t);
  t.bidPrice1 = bid;
  t.askPrice1 = ask;
  t.upperLimitPrice = upper;
  t.lowerLimitPrice = lower;
  return t;
}

// The extra ticks start at retry 3 and grow 1, 2, 4, 8, 10, 20, 40, then stay at 40. An option
// adds one tick at each retry count, so retry 25 gives 40 + 1 = 41. A negative count is treated
// like zero.
TEST(LegOrderPricing, ExtraTicksByRetryAndOptionBase) {
  struct Case {
    int retry;
    bool option;
    int extra;
  } cases[] = {{0, false, 0}, {0, true, 1}, {1, false, 0}, {2, false, 0}, {3, false, 1}, {3, true, 2},
               {4, false, 2}, {5, false, 4}, {6, false, 8}, {7, false, 10}, {8, false, 20}, {9, false, 40},
               {10, false, 40}, {25, true, 41}, {-2, false, 0}};
  for (const Case& k : cases) EXPECT_EQ(legOrderExtraTicks(k.retry, k.option), k.extra) << k.retry << k.option;
}

// Mode 1 prices from the opposite side of the book plus the extra ticks; mode 2 uses the order's
// own price when it has one. The limits are applied last: a buy at ask 3501 with 10 extra ticks
// would be 3511 and is held to 3505. A limit of 0 means that no limit is known.
TEST(LegOrderPricing, PriceFromTheBookOwnPriceAndLimits) {
  struct Case {
    int direction, priceMode;
    double own;
    int strategyType;
    double tick;
    int extra;
    QKTick t;
    double price;
  } cases[] = {
      {1, 1, 0, 0, 1, 2, tickOf(3499, 3501), 3503},             // aggressive buy: ask + 2 ticks
      {-1, 1, 3600, 0, 1, 2, tickOf(3499, 3501), 3497},         // aggressive sell ignores its own price
      {1, 2, 3490, 0, 1, 5, tickOf(3499, 3501), 3490},          // own price
      {1, 2, 0, 1, 1, 5, tickOf(3499, 3501), 3499},             // auto-trade resting buy joins the bid
      {-1, 2, 0, 1, 1, 5, tickOf(3499, 3501), 3501},            // and a sell the ask
      {1, 2, 0, 0, 1, 1, tickOf(3499, 3501), 3502},             // no own price: aggressive
      {1, 1, 0, 0, 1, 10, tickOf(3499, 3501, 3505), 3505},      // at most the upper limit
      {-1, 1, 0, 0, 1, 10, tickOf(3499, 3501, 0, 3495), 3495},  // at least the lower limit
      {1, 2, 3500.3, 0, 1, 0, tickOf(0, 0), 3500},              // a tick of 1 truncates
      {1, 2, 100.25, 0, 0.5, 0, tickOf(0, 0), 100.5},           // halves away from zero
      {1, 1, 0, 0, 0.2, 3, tickOf(10.0, 10.2), 10.8},
      // A book locked at a limit shows no price on one side: that side meets orders at the limit.
      {1, 1, 0, 0, 1, 2, tickOf(3500, DBL_MAX, 3500, 3000), 3500},  // limit-up: a buy queues at it
      {-1, 1, 0, 0, 1, 2, tickOf(DBL_MAX, 3000, 3500, 3000), 3000}, // limit-down: a sell queues at it
      {-1, 1, 0, 0, 1, 2, tickOf(0, 3000, 3500, 3000), 3000},       // an empty bid given as 0
      {1, 2, 0, 1, 1, 5, tickOf(DBL_MAX, 3000, 3500, 3000), 3000},  // a resting buy joins the empty bid
  };
  // Compared with a few units of rounding allowed, since a price such as 10.2 + 3 * 0.2 has no
  // exact binary form.
  for (const Case& k : cases)
    EXPECT_DOUBLE_EQ(legOrderPrice(k.direction, k.priceMode, k.own, k.strategyType, k.tick, k.extra, k.t), k.price)
        << k.direction << " mode " << k.priceMode << " own " << k.own;
}

// On SHFE one order closes either today's or yesterday's lots, never both, so a sell of 5 with 2
// bought today goes out as 2 and leaves the rest for another order. Elsewhere the two counters are
// added: a buy of 5 against 1 and 2 short lots closes 3.
TEST(LegOrderPricing, FuturesCloseLotsAndOffset) {
  struct Case {
    bool shfe;
    int direction, wanted, yl, ys, tl, ts;
    int lots, action;
  } cases[] = {
      {true, -1, 5, 10, 0, 2, 0, 2, 3},   // SHFE sell: today's 2 first, close today
      {true, -1, 5, 10, 0, 0, 0, 5, 1},   // then yesterday's
      {true, -1, 5, 3, 0, 0, 0, 3, 1},    // no more than yesterday holds
      {true, 1, 5, 9, 0, 9, 0, 0, 1},     // a buy closes shorts: none
      {true, 1, 4, 0, 2, 0, 7, 4, 3},
      {false, -1, 5, 10, 0, 2, 0, 5, 1},  // DCE: both at once, plain close
      {false, 1, 5, 0, 1, 0, 2, 3, 1},
      {false, -1, 5, -4, 0, 0, 0, 0, 1},  // a negative counter counts as none
  };
  for (const Case& k : cases) {
    const CloseChoice c = futuresCloseChoice(k.shfe, k.direction, k.wanted, k.yl, k.ys, k.tl, k.ts);
    EXPECT_EQ(c.lots, k.lots) << k.shfe << " " << k.direction << " " << k.tl;
    EXPECT_EQ(c.action, k.action) << k.shfe << " " << k.direction << " " << k.tl;
  }
}

// Stands in for the broker. It records requests and cancels in the order they arrive and answers
// with a result the test chooses.
class LegTrader : public QueryFakeTrader {
 public:
  std::vector<QKOrderRequest> inserts;
  std::vector<std::string> cancels;
  int insertResult = 0;
  int InsertOrder(const QKOrderRequest& r) override {
    // Recorded before the result is returned, so the size of this list counts attempts, refused
    // ones included.
    inserts.push_back(r);
    return insertResult;
  }
  int CancelOrder(const char* sysId, const char*, const char*) override {
    cancels.emplace_back(sysId);
    return 0;
  }
  std::pair<int32_t, int32_t> sessionIds() const override { return {1, 2}; }
};

// Counts what the engine would do with a given-up batch.
struct RollbackProbe : WorkerEngineHooks {
  int rollbacks = 0;
  int finished = 0;
  // Both hooks only count. The leg order and its batch stay as the worker left them, and the tests
  // can read their states afterwards.
  void rollbackFailedBatch(CTPAccountWorker&, StrategyBatchOrder&, StrategyBatchLegOrder&) override { ++rollbacks; }
  void onLegOrderFinished(CTPAccountWorker&, StrategyBatchLegOrder&) override { ++finished; }
};

// One account with two contracts, a SHFE one and a DCE one, both with a tick already published, so
// that a leg order can be priced at once.
struct LegQueue : ::testing::Test {
  LegQueue() {
    // The option belongs to the whole process; the old value is kept here and written back by the
    // destructor.
    savedResend = nodeOption().m_ctp_order_resend_retry_count;
    setNodeOptionField(&NodeOption::m_ctp_order_resend_retry_count, 3);
    id = worker_test::testAccountId("LEGQ");
    auto* table = new FIX_STRING_OBJECT_POOL_MAP(16);
    rb = worker_test::addTestContract(*table, "lq_rb", "SHFE", 1, 10);
    m = worker_test::addTestContract(*table, "lq_m", "DCE", 1, 10);
    storeAccountContractTable(id.c_str(), table);
    account = worker_test::testAccount(id);
    worker = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
    trader = new LegTrader();
    worker->attachTrader(trader);
    worker->setEngineHooks(&probe);
    worker->setEventSinkAttached(true);
    tickPublishStopped = 0;  // an earlier shut-down in this process may have stopped publishing
    publishTick("lq_m", 2999, 3001);
    // Published last on purpose: tickStamp then equals the receive time of the lq_rb tick, which
    // the tests compare with the stamp stored on a leg order.
    publishTick("lq_rb", 3499, 3501);
  }
  ~LegQueue() override {
    // Detached first because the probe is declared after the worker and so is destroyed before it;
    // the worker must not be left with a pointer to it.
    worker->setEngineHooks(nullptr);
    worker->clearAll();
    setNodeOptionField(&NodeOption::m_ctp_order_resend_retry_count, savedResend);
  }

  void publishTick(const char* code, double bid, double ask) {
    TickMap& map = backendTickMaps[0];
    map.registerCode(code);
    QKTick t = tickOf(bid, ask);
    copyFixedText(t.instrumentId, code);
    // Each tick gets a later receive time than the one before. A waiting leg order tells a new
    // tick from the one it was priced on by this stamp, so a repeated value would not release it.
    t.receiveTimeNs = ++tickStamp;
    map.publish(t);
  }
  // Builds an open strategy in the worker's own pool. The first leg trades lq_rb and further legs
  // lq_m. No lots are held yet, so a test that closes must set the quantities itself.
  FutureStrategy* strategy(int64_t sid, int legs = 1) {
    FutureStrategy* s = worker->strategyPool().acquire(sid);
    s->id = sid;
    s->sequence = static_cast<int32_t>(sid);
    // Queued leg orders are listed by underlying, so strategies made here share one list and their
    // order in it can be tested.
    copyFixedText(s->underlying, "rb");
    copyFixedText(s->account_id, id.c_str());
    s->leg_count = legs;
    s->is_multi_leg = legs > 1 ? 1 : 0;
    s->status = kStrategyNormal;
    for (int i = 0; i < legs; ++i) copyFixedText(s->legs[i].contract, i == 0 ? "lq_rb" : "lq_m");
    return s;
  }
  // Makes a new batch for each call, with this leg order as its only member. Two leg orders of one
  // strategy made here are therefore in different batches. Ids come from one counter: the first
  // call uses 101 for the batch and 102 for the leg order.
  StrategyBatchLegOrder* legOrder(FutureStrategy* s, int leg, int direction, int action, int volume,
                                  int priceMode = 1, double price = 0) {
    StrategyBatchOrder* b = worker->batchPool().acquire(++nextId);
    b->id = nextId;
    b->pStrategy = s;
    StrategyBatchLegOrder* l = worker->legOrderPool().acquire(++nextId);
    l->id = nextId;
    l->pBatchOrder = b;
    // Points into the strategy's own leg array, so changes a test makes to the leg later are seen
    // by the order.
    l->leg = &s->legs[leg];
    // The slot is taken before the count goes up, which keeps it equal to the order's index in the
    // batch's array.
    l->slot = b->legOrderCount;
    b->legOrders[b->legOrderCount++] = l;
    l->direction = direction;
    l->action = action;
    l->origin_volume = volume;
    l->priceMode = priceMode;
    l->price = price;
    return l;
  }
  // A trigger line of the strategy whose sell order rests at the exchange ("TL<id>").
  StrategyTriggerLine* restingSellLine(int64_t lineId, FutureStrategy* owner, int lots, double price) {
    StrategyTriggerLine* line = worker->triggerLinePool().acquire(lineId);
    line->id = lineId;
    line->strategy_id = owner->id;
    copyFixedText(line->contract, "lq_rb");
    line->trigged_action = 4;
    line->trigged_position = lots;
    line->y1 = price;
    // A non-empty exchange number is what makes the line count as resting; clearing it is how a
    // test plays the order's final report.
    copyFixedText(line->order_sys_id, ("TL" + std::to_string(lineId)).c_str());
    return line;
  }
  // The operation-log lines waiting in the event ring (the codes of every coded event too).
  std::vector<std::string> logLines(std::vector<int>* codes = nullptr) {
    // Empties the ring as it reads, so a test calls it once with the result dropped to discard
    // earlier lines before the action it wants to look at.
    std::vector<std::string> lines;
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      if (ev->type == 4 && codes != nullptr) codes->push_back(ev->code);
      if (ev->type == 4 && ev->code == 900) {
        QKLogEventRecord r;
        std::memcpy(&r, ev->payload, sizeof r);
        // Ends the text inside its field, so building the string below cannot read past the
        // record.
        r.text[sizeof r.text - 1] = '\0';
        lines.emplace_back(r.text);
      }
      worker->popOutboundEvent();
    }
    return lines;
  }
  static bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // Resend limit found at set-up, restored at tear-down.
  int32_t savedResend = 0;
  std::string id;
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
  // Kept only for looking at what was sent. The worker holds the trader after attachTrader, and
  // the fixture does not delete it.
  LegTrader* trader = nullptr;
  RollbackProbe probe;
  ContractTradeInfo* rb = nullptr;
  ContractTradeInfo* m = nullptr;
  int64_t nextId = 100;
  int64_t tickStamp = 5'000'000;
};

// The send limiters are off here, so the order reaches the trader inside the call. A buy in mode 1
// on its first try adds no tick and goes out at the ask, 3501.
TEST_F(LegQueue, ALegOrderThatMayGoIsSentAtOncePricedFromTheLatestTick) {
  StrategyBatchLegOrder* l = legOrder(strategy(1), 0, 1, 0, 2);
  worker->trySendLegOrder(l);
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_STREQ(trader->inserts[0].instrumentId, "lq_rb");
  EXPECT_DOUBLE_EQ(trader->inserts[0].price, 3501);
  EXPECT_EQ(trader->inserts[0].volume, 2);
  EXPECT_EQ(worker->queuedLegOrders(), 0u);
  EXPECT_EQ(legOrderTickStamp(*l), tickStamp) << "the tick it was priced on";
}

// Follows one leg order through three refused sends with the limit at 3. Two things can hold it
// between tries: the back-off deadline, and a stamp saying it was already priced on the latest
// tick. Each is lifted separately, so each hold is seen by itself.
TEST_F(LegQueue, FailedSendsBackOffWaitForANewTickAndThePurgeOfThatPassGivesUpOnce) {
  trader->insertResult = -1;
  StrategyBatchLegOrder* l = legOrder(strategy(2), 0, 1, 0, 1);
  worker->trySendLegOrder(l);
  EXPECT_EQ(l->retry_count, 1);
  ASSERT_EQ(worker->queuedLegOrders(), 1u) << "the refused send waits in the queue";
  worker->processLegOrderQueue();
  EXPECT_EQ(trader->inserts.size(), 1u) << "held: inside its back-off";
  l->retryDeadlineMs = 0;  // the back-off has passed
  worker->processLegOrderQueue();
  ASSERT_EQ(trader->inserts.size(), 2u) << "a send that never left waits for no tick";
  EXPECT_EQ(l->retry_count, 2);
  // A leg order priced on the latest tick (sent, then refused at dispatch) waits for a newer one.
  l->retryDeadlineMs = 0;
  // Gives the order the stamp of the latest tick, as if it had been priced on it. The deadline is
  // already cleared, so only the missing new tick can hold it now.
  setLegOrderTickStamp(*l, tickStamp);
  worker->processLegOrderQueue();
  EXPECT_EQ(trader->inserts.size(), 2u) << "held: no tick since its last try";
  publishTick("lq_rb", 3500, 3502);
  (void)logLines();
  worker->processLegOrderQueue();
  ASSERT_EQ(trader->inserts.size(), 3u);
  EXPECT_DOUBLE_EQ(trader->inserts[2].price, 3502) << "re-priced on the new tick (no extra tick before retry 3)";
  EXPECT_EQ(l->retry_count, 3);
  EXPECT_EQ(l->state, kLegRetryExhausted) << "the third failure is given up by the purge of the same pass";
  // The rollback hook runs once per batch given up; the further pass at the end must not raise
  // this count.
  EXPECT_EQ(probe.rollbacks, 1);
  EXPECT_TRUE(anyContains(logLines(), "重试超过3次"));
  EXPECT_EQ(worker->queuedLegOrders(), 0u) << "released from the queue";
  worker->processLegOrderQueue();
  EXPECT_EQ(probe.rollbacks, 1) << "purged once";
}

TEST_F(LegQueue, AFullSendQueueCostsNoRetryAndTheLegGoesOnceThereIsRoom) {
  worker->setSendLimitersOn(true);
  // The clock stands still, so the rolling second never ends and nothing sent in the loop stops
  // counting.
  worker->setSendClockForTest([] { return int64_t{7'000'000'000'000}; });
  QKOrderRequest r{};
  copyFixedText(r.instrumentId, "lq_rb");
  r.price = 3500;
  r.volume = 1;
  // The first 19 orders use up the exchange's second and the next 64 fill the waiting queue. Order
  // 84, the leg order, finds no room at all.
  for (int i = 0; i < 19 + 64; ++i) {
    std::snprintf(r.orderRef, sizeof r.orderRef, "%d", 900000 + i);
    worker->gateOrderSend(r, 0, 1, false, rb, nullptr);
  }
  StrategyBatchLegOrder* l = legOrder(strategy(3), 0, 1, 0, 1);
  worker->trySendLegOrder(l);
  EXPECT_EQ(l->retry_count, 0) << "a refusal of the full gate costs no retry";
  EXPECT_EQ(worker->queuedLegOrders(), 1u);
}

// Queues the same leg order twice to show that the second call adds nothing, then takes away the
// strategy while the order waits. The pass must remove the entry without sending it, even though
// its batch still exists.
TEST_F(LegQueue, AnOrphanIsLoggedAndDroppedOnce) {
  FutureStrategy* s = strategy(4);
  StrategyBatchLegOrder* l = legOrder(s, 0, 1, 0, 1);
  worker->enqueueLegOrder(l);
  worker->enqueueLegOrder(l);
  EXPECT_EQ(worker->queuedLegOrders(), 1u) << "queued once";
  l->pBatchOrder->pStrategy = nullptr;
  worker->processLegOrderQueue();
  EXPECT_EQ(worker->queuedLegOrders(), 0u);
  EXPECT_TRUE(trader->inserts.empty()) << "never sent";
  worker->processLegOrderQueue();
  EXPECT_TRUE(trader->inserts.empty());
}

// All three orders share one underlying list, queued as a, b, c. Taking b out of the middle must
// leave c as the first of its strategy and a untouched.
TEST_F(LegQueue, TheFirstQueuedLegOrderOfAStrategyIsFoundAndDequeuedKeepingTheOthersInOrder) {
  FutureStrategy* s1 = strategy(1);
  FutureStrategy* s2 = strategy(2);
  StrategyBatchLegOrder* a = legOrder(s1, 0, 0, 0, 1);
  StrategyBatchLegOrder* b = legOrder(s2, 0, 0, 0, 1);
  StrategyBatchLegOrder* c = legOrder(s2, 0, 1, 0, 1);
  for (StrategyBatchLegOrder* l : {a, b, c}) worker->enqueueLegOrder(l);
  EXPECT_EQ(worker->findQueuedLegOrder(s1), a);
  EXPECT_EQ(worker->findQueuedLegOrder(s2), b) << "the first of its strategy in queue order";
  worker->dequeueLegOrder(b);
  EXPECT_EQ(worker->findQueuedLegOrder(s2), c);
  EXPECT_EQ(worker->findQueuedLegOrder(s1), a);
  EXPECT_EQ(worker->queuedLegOrders(), 2u);
  FutureStrategy* other = strategy(3);
  // With another underlying the lookup has no list to search and must return null, not fail.
  copyFixedText(other->underlying, "zz");
  EXPECT_EQ(worker->findQueuedLegOrder(other), nullptr) << "no list for its underlying";
  EXPECT_EQ(worker->findQueuedLegOrder(nullptr), nullptr);
  worker->dequeueLegOrder(a);
  worker->dequeueLegOrder(c);
  EXPECT_EQ(worker->findQueuedLegOrder(s1), nullptr);
}

// A strategy's close takes only its own lots that its other working closes have not promised: with
// its one lot held by a resting close, a second close sends nothing, though the account holds more
// (another's lot), and the strategy stays open with its lot.
TEST_F(LegQueue, AStrategysCloseLeavesTheLotsItsWorkingClosesHoldAndOthersLots) {
  rb->tdLongLots = 2;
  FutureStrategy* s = strategy(10);
  // Set on the strategy and on the leg alike: the leg's figure limits the close, and both describe
  // the same single lot.
  s->accumulate_quantity = s->legs[0].accumulate_quantity = 1;
  StrategyBatchLegOrder* resting = legOrder(s, 0, -1, 1, 1, 2, 3600);
  resting->state = kLegAccepted;
  StrategyBatchLegOrder* close = legOrder(s, 0, -1, 1, 1);
  (void)logLines();
  // The call returns 0 though nothing was sent, so the result alone does not tell a caller that an
  // order went out; the leg state and the trader's list do. Here 1 lot held minus 1 promised
  // leaves 0, whatever the account has.
  EXPECT_EQ(worker->sendCloseLegOrder(close), 0);
  EXPECT_TRUE(trader->inserts.empty()) << "nothing reached the broker";
  EXPECT_EQ(close->state, kLegError);
  EXPECT_EQ(s->status, kStrategyNormal) << "the strategy keeps its lot and stays open";
  EXPECT_EQ(s->legs[0].accumulate_quantity, 1);
  EXPECT_TRUE(anyContains(logLines(), "可平持仓不足(本策略持仓1手, 在途平仓1手, 账户可平2手)"));

  // Once the resting close is over, the close takes the strategy's lot.
  resting->state = kLegCancelled;
  // A new leg order is needed, since the earlier one ended in the error state. With the resting
  // close cancelled, the strategy's lot is free again.
  StrategyBatchLegOrder* again = legOrder(s, 0, -1, 1, 1);
  EXPECT_EQ(worker->sendCloseLegOrder(again), 0);
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_EQ(trader->inserts[0].volume, 1);
}

// First the crossing rule by itself, then its effect on sending. A buy (side 3) crosses a resting
// sell at its own price or below, so 3000 against 3000 already counts. Side 4 is a sell like the
// line's order and does not cross it.
TEST_F(LegQueue, ABuyCancelsTheCrossingSellLineOrderFirst) {
  StrategyTriggerLine* line = restingSellLine(7001, strategy(5), 2, 3000);
  struct Case {
    int sideKind;
    double price, line;
    bool crosses;
  } cases[] = {{3, 3001, 3000, true}, {3, 3000, 3000, true}, {3, 2999, 3000, false}, {4, 3001, 3000, false}};
  for (const Case& k : cases) {
    line->y1 = k.line;
    EXPECT_EQ(worker->is_reverse_direction_triggerline(line, "lq_rb", k.sideKind, k.price), k.crosses)
        << k.sideKind << " " << k.price;
  }
  EXPECT_FALSE(worker->is_reverse_direction_triggerline(line, "lq_m", 3, 3001)) << "another contract";
  line->y1 = 3002;
  (void)logLines();
  // Mode 2 with its own price of 3001 fixes the price compared with the line, whatever the tick
  // says.
  worker->trySendLegOrder(legOrder(strategy(6), 0, 1, 0, 1, 2, 3001));
  EXPECT_EQ(worker->gate().cancelCount(), 0u) << "a sell line above the buy is left alone";
  line->y1 = 3000;
  worker->trySendLegOrder(legOrder(strategy(7), 0, 1, 0, 1, 2, 3001));
  EXPECT_EQ(worker->gate().cancelCount(), 1u) << "the crossing line's order is cancelled";
  EXPECT_EQ(worker->findReverseTriggerLine("lq_rb", 3, 3001), line);
  EXPECT_TRUE(anyContains(logLines(), "自成交规避，撤销 lq_rb 卖出挂单 2手@3000"));
}

// The holder asks for 5 lots while the account has 2 from today and 10 from yesterday; only
// today's 2 go out, at the bid. The other two parts show a close without any position, which
// closes a one-leg strategy but only ends the batch of a pair.
TEST_F(LegQueue, AShfeCloseTakesTodaysLotsFirstAndACloseWithoutPositionGivesTheStrategyUp) {
  rb->tdLongLots = 2;
  rb->ydLongLots = 10;
  FutureStrategy* holder = strategy(8);
  holder->legs[0].accumulate_quantity = 12;  // a strategy closes only lots of its own
  StrategyBatchLegOrder* close = legOrder(holder, 0, -1, 1, 5);
  EXPECT_EQ(worker->sendCloseLegOrder(close), 0);
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_EQ(trader->inserts[0].volume, 2);
  EXPECT_EQ(trader->inserts[0].offsetFlag, 2) << "close today";
  EXPECT_DOUBLE_EQ(trader->inserts[0].price, 3499);

  // A one-leg strategy whose close finds nothing: the leg is given up and the strategy closed.
  FutureStrategy* single = strategy(9);
  single->accumulate_quantity = 3;
  StrategyBatchLegOrder* none = legOrder(single, 0, 1, 1, 3);
  (void)logLines();
  EXPECT_EQ(worker->sendCloseLegOrder(none), 0);
  EXPECT_EQ(trader->inserts.size(), 1u) << "nothing reached the broker";
  EXPECT_EQ(single->status, kStrategyClosed);
  EXPECT_EQ(single->accumulate_quantity, 0);
  EXPECT_EQ(probe.finished, 1);
  EXPECT_EQ(batchStatusWord(*none->pBatchOrder), kBatchStatusAborted);
  EXPECT_TRUE(anyContains(logLines(), "策略[9] 批[" + std::to_string(none->pBatchOrder->id) + "] lq_rb 买平3手 实际持仓不足,策略关闭"));

  // A pair whose first close finds nothing: the rest of its plan is dropped, the strategy stays.
  FutureStrategy* pair = strategy(10, 2);
  StrategyBatchLegOrder* first = legOrder(pair, 1, -1, 1, 1);
  // A plan of two legs with one already taken. Giving up moves nextPlan to planCount, so nothing
  // is left to send, and 2 - 1 = 1 is the number in the log line.
  first->pBatchOrder->planCount = 2;
  first->pBatchOrder->nextPlan = 1;
  EXPECT_EQ(worker->sendCloseLegOrder(first), 0);
  EXPECT_EQ(first->pBatchOrder->nextPlan, 2);
  EXPECT_EQ(pair->status, kStrategyNormal);
  EXPECT_TRUE(anyContains(logLines(), "整批作废: 本腿无仓可平, 剩余 1 条腿计划一并取消"));
}

// Nanoseconds read by the send gate through dispatchClock. It is never set back between tests;
// each one advances it from where the last one stopped.
int64_t g_dispatchClockNs = 9'000'000'000'000;
int64_t dispatchClock() { return g_dispatchClockNs; }

// Fills the rolling second of the contract's exchange so that the next order waits at the gate.
void fillSendSecond(CTPAccountWorker& worker, ContractTradeInfo* info, int firstRef) {
  // The limiters and the clock are set before the first send, so that all 19 orders are counted
  // and stamped with the test's own time.
  worker.setSendLimitersOn(true);
  worker.setSendClockForTest(dispatchClock);
  QKOrderRequest r{};
  copyFixedText(r.instrumentId, info->contract);
  r.price = 3500;
  r.volume = 1;
  for (int i = 0; i < 19; ++i) {
    // Each filler order gets a reference of its own, counted up from firstRef; callers pass start
    // values far enough apart not to overlap.
    std::snprintf(r.orderRef, sizeof r.orderRef, "%d", firstRef + i);
    worker.gateOrderSend(r, 0, 1, false, info, nullptr);
  }
}

// The refusal comes after trySendLegOrder has returned, when the gate releases the order. It must
// cost one retry and put the order back in the leg-order queue, or nothing would send it again.
TEST_F(LegQueue, WorkerMendALegOrderRefusedWhenTheGateReleasesItGoesBackIntoTheQueue) {
  fillSendSecond(*worker, rb, 910000);
  StrategyBatchLegOrder* l = legOrder(strategy(11), 0, 1, 0, 1);
  worker->trySendLegOrder(l);
  ASSERT_EQ(worker->gate().ordersQueued, 1u) << "waits at the gate";
  EXPECT_EQ(worker->queuedLegOrders(), 0u);
  // Set only after the 19 filler orders were accepted, so the leg order is the one refused.
  trader->insertResult = -2;
  // One full second empties the gate's rolling window and lets the waiting order go.
  g_dispatchClockNs += 1'000'000'000;
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->inserts.size(), 20u);
  EXPECT_EQ(l->retry_count, 1);
  ASSERT_EQ(worker->queuedLegOrders(), 1u) << "back in the leg-order queue with its back-off";
  EXPECT_EQ(worker->orderSlots().liveSlots(), 19u) << "the refused order holds no slot";
  trader->insertResult = 0;
  // The back-off and the gate run on different clocks, so both have to be moved on. No new tick is
  // published, and the leg order is still resent.
  l->retryDeadlineMs = 0;
  g_dispatchClockNs += 1'000'000'000;
  worker->processLegOrderQueue();
  ASSERT_EQ(trader->inserts.size(), 21u) << "resent by the next pass";
  EXPECT_EQ(worker->queuedLegOrders(), 0u);
  EXPECT_EQ(l->state, kLegSubmitted);
}

// Starts at two failures, so the refusal at dispatch is the third and reaches the limit. Dispatch
// only counts it; the state and the rollback follow in the next queue pass, and the insert count
// stays at 19 fillers plus this one attempt.
TEST_F(LegQueue, WorkerMendALegOrderRefusedAtDispatchOnItsLastRetryIsGivenUpAndItsBatchEnds) {
  fillSendSecond(*worker, rb, 920000);
  StrategyBatchLegOrder* l = legOrder(strategy(12), 0, 1, 0, 1);
  l->retry_count = 2;  // two failures already
  worker->trySendLegOrder(l);
  ASSERT_EQ(worker->gate().ordersQueued, 1u);
  trader->insertResult = -3;
  g_dispatchClockNs += 1'000'000'000;
  worker->dispatchSendQueues();
  EXPECT_EQ(l->retry_count, 3);
  worker->processLegOrderQueue();
  EXPECT_EQ(l->state, kLegRetryExhausted) << "given up at the next pass without a further attempt";
  EXPECT_EQ(trader->inserts.size(), 20u);
  EXPECT_EQ(probe.rollbacks, 1);
  EXPECT_EQ(worker->queuedLegOrders(), 0u);
}

// A trigger-line order has no leg-order queue to return to. Its refusal at the gate is written to
// the line as status and finish time, and reported by both an event and a log line.
TEST_F(LegQueue, WorkerMendATriggerLineOrderRefusedAtDispatchFailsItsLine) {
  fillSendSecond(*worker, rb, 930000);
  StrategyTriggerLine* line = worker->triggerLinePool().acquire(7101);
  line->id = 7101;
  copyFixedText(line->contract, "lq_rb");
  // Fixes the time the worker writes to finishedTime, so the check below can compare exact
  // seconds.
  worker->setClockForTest([] { return int64_t{1'765'000'000}; });
  ASSERT_EQ(worker->sendTriggerLineOrder(940001, line, rb, 3500, 1, 0, 0, 1), 0) << "queued counts as accepted";
  (void)logLines();
  trader->insertResult = -2;
  g_dispatchClockNs += 1'000'000'000;
  worker->dispatchSendQueues();
  EXPECT_EQ(line->status, 3) << "insert failed";
  EXPECT_EQ(line->finishedTime, 1'765'000'000);
  std::vector<int> codes;
  const std::vector<std::string> lines = logLines(&codes);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 500), codes.end()) << "event 500";
  EXPECT_TRUE(anyContains(lines, "lq_rb 触发线挂单失败 [-2]lq_rb 发单被拒 rt=-2"));
}

// Steps through the whole wait: the cancel is queued, dispatched once, and the buy is held over
// later passes until the line's order is over. Sending earlier could trade against the account's
// own resting sell.
TEST_F(LegQueue, WorkerMendALegOrderCrossingARestingLineWaitsForItsFinalReportThenGoes) {
  StrategyTriggerLine* line = restingSellLine(7201, strategy(13), 1, 3000);
  StrategyBatchLegOrder* buy = legOrder(strategy(14), 0, 1, 0, 1, 2, 3001);
  worker->trySendLegOrder(buy);
  EXPECT_EQ(worker->gate().cancelCount(), 1u) << "the resting order is cancelled";
  EXPECT_TRUE(trader->inserts.empty()) << "never in the same pass as the cancel";
  EXPECT_EQ(worker->queuedLegOrders(), 1u);
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->cancels, std::vector<std::string>{"TL7201"});
  // Two passes on purpose: the crossing is still there in both, and neither may send the buy or
  // queue a second cancel.
  worker->processLegOrderQueue();
  worker->processLegOrderQueue();
  EXPECT_TRUE(trader->inserts.empty()) << "held until the resting order's final report";
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->cancels.size(), 1u) << "cancelled once";
  line->order_sys_id[0] = '\0';  // its cancelled report arrived
  worker->processLegOrderQueue();
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_DOUBLE_EQ(trader->inserts[0].price, 3001);
  EXPECT_EQ(worker->queuedLegOrders(), 0u);
}

// With a follower limit of 2 the general limit of 3 is not reached yet, so giving up there shows
// that the follower's own count decides. The run with 5 covers a limit above the general one.
TEST_F(LegQueue, WorkerMendAFollowerLegOrderIsGivenUpOnceItsFollowerRetriesAreUsed) {
  const int32_t savedFollow = nodeOption().m_follow_resend_retry_count;
  for (int followRetries : {2, 5}) {  // below and above the resend count of 3
    setNodeOptionField(&NodeOption::m_follow_resend_retry_count, followRetries);
    FutureStrategy* follower = strategy(20 + followRetries);
    // A non-zero source id is what makes the strategy a follower.
    follower->follow_source_strategy_id = 1;
    StrategyBatchLegOrder* l = legOrder(follower, 0, 1, 0, 1);
    // Starts with its retries used up, so the first pass gives it up without an attempt and the
    // insert list stays empty.
    l->retry_count = followRetries;
    const int before = probe.rollbacks;
    worker->enqueueLegOrder(l);
    worker->processLegOrderQueue();
    EXPECT_EQ(l->state, kLegRetryExhausted) << followRetries;
    EXPECT_EQ(probe.rollbacks, before + 1) << followRetries;
    EXPECT_EQ(worker->queuedLegOrders(), 0u) << followRetries;
    worker->processLegOrderQueue();
    EXPECT_EQ(probe.rollbacks, before + 1) << "given up once";
  }
  EXPECT_TRUE(trader->inserts.empty());
  // The loop uses EXPECT and no ASSERT, so a failed check does not leave the test before the
  // shared option is restored.
  setNodeOptionField(&NodeOption::m_follow_resend_retry_count, savedFollow);
}

}  // namespace
