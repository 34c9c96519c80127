// The strategy engine's mended paths on a worker driven from the test thread: plans refused whole
// when they cannot fit, resting lines that own every order they placed, and closing-minute touches.

#include "strategy_engine_fixture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backend/worker/front_end_records.h"
#include "backend/worker/order_slot_table.h"
#include "backend/worker/order_state_machines.h"
#include "core/china_time.h"
#include "core/strategy_trigger_line.h"
#include "db/node_option.h"
#include "strategy/engine_working.h"
#include "strategy/strategy_commands.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"

namespace {

using StrategyMendPlans = EngineFixture;

TEST_F(StrategyMendPlans, APlanTooLargeForOneBatchIsRefusedWholeOpenOrClose) {
  // m's exchange maximum of 3 lots makes a unit of one spread per round: two entries a round.
  addContract("rb2505", "SHFE", 1.0, 10);
  addContract("m2505", "DCE", 1.0, 10)->maxLimitOrderVolume = 3;
  FutureStrategy* s = strategy({{"rb2505", 1, 1}, {"m2505", -1, 2}});
  tick("rb2505", 3500, 3501, 3500);
  tick("m2505", 3000, 3001, 3000);
  deliver("rb2505");
  deliver("m2505");
  ASSERT_TRUE(tools().isStrategyMarketDataReady(*s));
  const std::size_t batches = worker->batchPool().liveCount();
  EXPECT_TRUE(tools().placeStrategyOrder(s, nullptr, 1, 70).empty()) << "140 entries do not fit 128";
  EXPECT_NE(worker->lastErrorText().find("超过单批上限"), std::string::npos) << worker->lastErrorText();
  EXPECT_TRUE(trader->inserts.empty()) << "nothing is sent";
  EXPECT_EQ(worker->batchPool().liveCount(), batches) << "no batch is left behind";

  // The same plan as a close of a held position.
  s->accumulate_quantity = 70;
  s->direction = 1;
  s->legs[0].accumulate_quantity = 70;
  s->legs[1].accumulate_quantity = -140;
  worker->setLastErrorText("");
  EXPECT_TRUE(tools().placeStrategyOrder(s, nullptr, -1, 70).empty());
  EXPECT_NE(worker->lastErrorText().find("超过单批上限"), std::string::npos) << worker->lastErrorText();
  EXPECT_TRUE(trader->inserts.empty());
  EXPECT_EQ(worker->batchPool().liveCount(), batches);

  // 64 spreads fit exactly (the account holds what they close).
  info("rb2505")->ydLongLots = 70;
  info("m2505")->ydShortLots = 140;
  const std::string fits = tools().placeStrategyOrder(s, nullptr, -1, 64);
  StrategyBatchOrder* b = batchOf(fits);
  ASSERT_NE(b, nullptr) << worker->lastErrorText();
  EXPECT_EQ(b->planCount, 128);
}

// The engine's clock: a moment the test sets.
int64_t g_mendWallSeconds = 0;
int64_t mendWallClock() { return g_mendWallSeconds; }
int64_t mendChinaTime(int day, int hour, int minute, int second) {
  return makeTimeAtZone(2026, 12, day, hour, minute, second, 8 * 3600);
}

// A routed touch-buy line of one lot of the strategy at a level.
StrategyTriggerLine* touchBuyLine(FutureStrategyTools& tools, FutureStrategy& s, int64_t lineId, double level) {
  StrategyTriggerLine* line = tools.newTriggerLine(lineId);
  copyFixedText(line->contract, s.legs[0].contract);
  copyFixedText(line->account_id, s.account_id);
  line->strategy_id = s.id;
  line->x1 = 1;
  line->x2 = 2;
  line->y1 = line->y2 = level;
  line->trigged_action = 1;
  line->trigged_position = 1;
  tools.routes().routeTriggerLine(*line);
  return line;
}

// A touch-buy line of one lot just above the ask of a one-leg strategy on its own contract.
struct TouchedLine : EngineFixture {
  FutureStrategy* s = nullptr;
  StrategyTriggerLine* line = nullptr;
  ContractTradeInfo* contract = nullptr;
  void SetUp() override {
    contract = addContract("rb2507", "SHFE", 1.0, 10);
    s = strategy({{"rb2507", 1, 1}});
    tick("rb2507", 3500, 3501, 3500);
    deliver("rb2507");
    line = touchBuyLine(tools(), *s, 881001, 3505);
    deliver("rb2507");  // the first test only takes the price
  }
  void cross() {
    tick("rb2507", 3505, 3506, 3505);
    deliver("rb2507");
  }
};
using StrategyMendTouch = TouchedLine;

TEST_F(StrategyMendTouch, ALineTouchedInAClosingMinuteKeepsItsTouchAndFiresAtTheNextOpen) {
  // Wednesday 14:59:20 in China: the last minute of the day session closing at 15:00.
  g_mendWallSeconds = mendChinaTime(16, 14, 59, 20);
  worker->setClockForTest(&mendWallClock);
  contract->dayClose = 1500;
  contract->nightOpen = 2100;
  contract->nightClose = 2300;
  cross();
  EXPECT_TRUE(trader->inserts.empty()) << "nothing goes out in a closing minute";
  EXPECT_EQ(line->status, 6) << "the touch is kept, armed for the next session";
  EXPECT_EQ(line->trigged_time, 0);
  deliver("rb2507");
  EXPECT_EQ(line->status, 6) << "still in the closing minute: still armed";
  EXPECT_TRUE(trader->inserts.empty());

  // The night session's first minute.
  g_mendWallSeconds = mendChinaTime(16, 21, 0, 30);
  tick("rb2507", 3490, 3491, 3490);  // below the line again: an armed line needs no touch
  deliver("rb2507");
  EXPECT_EQ(line->status, 1);
  ASSERT_EQ(trader->inserts.size(), 1u) << "the kept touch fires at the open";
  EXPECT_EQ(trader->inserts[0].direction, 0);
}

TEST_F(StrategyMendTouch, ALineWhoseActionStrategyIsGoneFails) {
  line->action_strategy_id = 424299;
  cross();
  EXPECT_EQ(line->status, 3) << "marked failed, not left triggered for nothing";
  EXPECT_TRUE(trader->inserts.empty());
}

// A one-leg strategy on an SHFE contract holding `today` and `earlier` long lots.
struct RestingClose : EngineFixture {
  FutureStrategy* s = nullptr;
  StrategyTriggerLine* line = nullptr;
  void hold(const char* code, int today, int earlier) {
    ContractTradeInfo* c = addContract(code, "SHFE", 1.0, 10);
    c->tdLongLots = today;
    c->ydLongLots = earlier;
    s = strategy({{code, 1, 1}});
    s->accumulate_quantity = s->legs[0].accumulate_quantity = today + earlier;
    s->direction = 1;
    line = tools().newTriggerLine(882001);
    copyFixedText(line->contract, code);
    line->strategy_id = s->id;
    line->trigged_action = 4;
    line->trigged_position = today + earlier;
  }
  QKOrderData report(int status, const char* sysId, int traded = 0) {
    QKOrderData o{};
    copyFixedText(o.InstrumentID, s->legs[0].contract);
    copyFixedText(o.OrderSysID, sysId);
    o.status = status;
    o.VolumeTraded = traded;
    return o;
  }
  StrategyBatchLegOrder& legOf(void* batch) { return *static_cast<StrategyBatchOrder*>(batch)->legOrders[0]; }
};
using StrategyMendResting = RestingClose;

TEST_F(StrategyMendResting, AnShfeCloseRestsAsTwoOrdersAndTheLineOwnsBoth) {
  hold("rb2508", 2, 2);
  ASSERT_EQ(tools().addStrategyPositionGuadan(*s, s->legs[0], *line, 4, 1, 3600, 4, false), 0) << worker->lastErrorText();
  ASSERT_EQ(trader->inserts.size(), 2u) << "close today 2, close 2";
  void* first = line->restingOrderLink;
  void* second = restingLink(*line, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr) << "the line keeps its second order too";
  engine->onLegOrderReport(*worker, legOf(first), report(order_status::Accepted, "S1"));
  engine->onLegOrderReport(*worker, legOf(second), report(order_status::Accepted, "S2"));
  EXPECT_STREQ(line->order_sys_id, "S1");
  EXPECT_STREQ(line->order_sys_id2, "S2");

  // The first order fills: the line is not filled while the second still rests.
  StrategyBatchLegOrder& a = legOf(first);
  tools().onLegFill(a, trade(a, 3600), 2, 0);
  EXPECT_EQ(line->status, 0) << "2 of 4 lots";
  engine->onLegOrderReport(*worker, a, report(order_status::AllTraded, "S1", 2));

  // Deleting the line cancels what still works.
  ASSERT_EQ(tools().cancelTriggerLineOrders(s, *line), 0) << worker->lastErrorText();
  worker->dispatchSendQueues();
  ASSERT_EQ(trader->cancels.size(), 1u);
  EXPECT_EQ(trader->cancels[0], "S2") << "the second order is not left without an owner";
  engine->onLegOrderReport(*worker, legOf(second), report(order_status::Cancelled, "S2"));
  EXPECT_EQ(line->status, 4) << "ended with 2 of its 4 lots";
}

TEST_F(StrategyMendResting, AllLotsFillTheLineWhicheverOrderFilledThem) {
  hold("rb2509", 1, 1);
  ASSERT_EQ(tools().addStrategyPositionGuadan(*s, s->legs[0], *line, 4, 1, 3600, 2, false), 0);
  StrategyBatchLegOrder& a = legOf(line->restingOrderLink);
  StrategyBatchLegOrder& b = legOf(restingLink(*line, 1));
  tools().onLegFill(b, trade(b, 3600), 0, 1);
  EXPECT_EQ(line->status, 0);
  tools().onLegFill(a, trade(a, 3600), 1, 0);
  EXPECT_EQ(line->status, 2) << "both lots filled";
}

TEST_F(StrategyMendResting, AnOrderWithoutAnExchangeIdIsCancelledOnItsFirstReport) {
  hold("rb2510", 0, 1);
  ASSERT_EQ(tools().addStrategyPositionGuadan(*s, s->legs[0], *line, 4, 1, 3600, 1, false), 0);
  void* batch = line->restingOrderLink;
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(tools().cancelTriggerLineOrders(s, *line), 0) << "not acknowledged yet: the cancel waits";
  worker->dispatchSendQueues();
  EXPECT_TRUE(trader->cancels.empty());
  engine->onLegOrderReport(*worker, legOf(batch), report(order_status::Accepted, "S7"));
  worker->dispatchSendQueues();
  ASSERT_EQ(trader->cancels.size(), 1u) << "cancelled as soon as it has its exchange id";
  EXPECT_EQ(trader->cancels[0], "S7");
}

TEST_F(StrategyMendResting, ClosableLotsLeaveWhatPendingClosesFroze) {
  hold("rb2511", 2, 2);
  FrozenBucket* bucket = worker->orderSlots().findFrozenBucket("rb2511");
  ASSERT_NE(bucket, nullptr);
  bucket->tL = 1;  // a pending close-today of one lot
  EXPECT_EQ(tools().addStrategyPositionGuadan(*s, s->legs[0], *line, 4, 1, 3600, 4, false), -11);
  ASSERT_EQ(trader->inserts.size(), 2u);
  EXPECT_EQ(trader->inserts[0].volume, 1) << "one of today's two lots is free";
  EXPECT_EQ(trader->inserts[1].volume, 2);
  EXPECT_NE(worker->lastErrorText().find("实际:3"), std::string::npos) << worker->lastErrorText();
}

// On SHFE a plain close takes yesterday's lots: a working one leaves today's lots free to close today,
// although the frozen bucket counts it with today's.
TEST_F(StrategyMendResting, AWorkingPlainCloseOnShfeHoldsYesterdaysLotsNotTodays) {
  hold("rb2511", 2, 2);
  ContractTradeInfo* c = worker->contractInfo("rb2511");
  ASSERT_NE(worker->orderSlots().registerOrderSlot("4242", 0, 0, 0, nullptr, c, "rb2511", -1, 2, false, 1), nullptr);
  s->accumulate_quantity = s->legs[0].accumulate_quantity = 2;  // the other two are the outside close's
  EXPECT_EQ(tools().addStrategyPositionGuadan(*s, s->legs[0], *line, 4, 1, 3600, 2, false), 0) << worker->lastErrorText();
  ASSERT_EQ(trader->inserts.size(), 1u);
  EXPECT_EQ(trader->inserts[0].offsetFlag, 2) << "today's two lots, closed today";
  EXPECT_EQ(trader->inserts[0].volume, 2);
}

// A manager that records what the engine hands it.
struct RecordingManager : tillerbay::NullAutoTradeTools {
  int fills = 0, closes = 0, touches = 0, insertErrors = 0, cancelErrors = 0;
  double totalAtClose = 0;
  void onStrategyFill(tillerbay::ZRAutoTrade&, FutureStrategy&, const QKTradeData&) override { ++fills; }
  void onStrategyClosed(tillerbay::ZRAutoTrade& a, FutureStrategy&, const ContractTradeInfo*) override {
    ++closes;
    totalAtClose = a.totalFinalGainLoss;
  }
  std::string onTriggerLineTouched(tillerbay::ZRAutoTrade&, FutureStrategy&, StrategyTriggerLine&) override {
    ++touches;
    return {};
  }
  void onLegInsertError(tillerbay::ZRAutoTrade&, FutureStrategy&, StrategyBatchLegOrder&, const QKOrderData&, int,
                        const char*) override {
    ++insertErrors;
  }
};

// A strategy run by a running auto-trade on its own contract, with a usable tick.
struct AutoTradeStrategy : EngineFixture {
  RecordingManager* manager = nullptr;
  tillerbay::ZRAutoTrade* autoTrade = nullptr;
  FutureStrategy* s = nullptr;
  void SetUp() override {
    addContract("rb2512", "SHFE", 1.0, 10)->kind = 9;  // no closing minutes, whatever the wall clock says
    auto owned = std::make_unique<RecordingManager>();
    manager = owned.get();
    worker->autoTrades().setManager(std::move(owned));
    auto a = std::make_unique<tillerbay::ZRAutoTrade>();
    a->id = 7701;
    copyFixedText(a->contract, "rb2512");
    a->isEnabled = 1;
    autoTrade = worker->autoTrades().registerForContract("rb2512", std::move(a));
    s = strategy({{"rb2512", 1, 1}});
    s->strategy_type = 1;
    s->autotrade_id = 7701;
    tick("rb2512", 3500, 3501, 3500);
    deliver("rb2512");
  }
  StrategyBatchLegOrder& sent(const std::string& batchId) {
    StrategyBatchOrder* b = batchOf(batchId);
    EXPECT_NE(b, nullptr) << worker->lastErrorText();
    return *b->legOrders[0];
  }
};
using StrategyMendAutoTrade = AutoTradeStrategy;

TEST_F(StrategyMendAutoTrade, FillsAndTheCloseReachTheManagerWithTheClosesOwnResult) {
  s->ruleSet.isQ1 = true;  // closed once flat
  StrategyBatchLegOrder& open = sent(tools().placeStrategyOrder(s, nullptr, 1, 1));
  tools().onLegFill(open, trade(open, 3501), 0, 0);
  EXPECT_EQ(manager->fills, 1);
  EXPECT_EQ(manager->closes, 0);
  info("rb2512")->ydLongLots = 1;  // the held lot the close needs
  StrategyBatchLegOrder& close = sent(tools().placeStrategyOrder(s, nullptr, -1, 1));
  tools().onLegFill(close, trade(close, 3511), 0, 1);
  EXPECT_EQ(manager->fills, 2);
  ASSERT_EQ(s->status, kStrategyClosed);
  ASSERT_EQ(manager->closes, 1);
  EXPECT_NE(s->final_gain_loss, 0.0);
  EXPECT_DOUBLE_EQ(s->final_gain_loss, s->accumulate_amount - s->accumulate_commission);
  EXPECT_DOUBLE_EQ(manager->totalAtClose, s->final_gain_loss) << "the close's result is computed, then added";
  EXPECT_DOUBLE_EQ(autoTrade->totalFinalGainLoss, s->final_gain_loss);
}

// A strategy that closes itself once flat says so in the operation log in the words of its setting,
// and names each working order it cancels with it.
struct ClosesOnceFlat : EngineFixture {
  void SetUp() override {
    addContract("rb2512", "SHFE", 1.0, 10)->kind = 9;  // no closing minutes, whatever the wall clock says
    worker->setEventSinkAttached(true);
    tick("rb2512", 3500, 3501, 3500);
    deliver("rb2512");
  }
};

TEST_F(ClosesOnceFlat, TheCloseAndEveryOrderItCancelsAreInTheOperationLog) {
  FutureStrategy* s = strategy({{"rb2512", 1, 1}});
  ASSERT_NE(s, nullptr);
  s->ruleSet.isQ1 = true;
  StrategyTriggerLine* line = tools().newTriggerLine(884001);
  line->strategy_id = s->id;
  copyFixedText(line->account_id, id.c_str());
  copyFixedText(line->contract, "rb2512");
  copyFixedText(line->order_sys_id, "88001");  // its buy works at the exchange
  line->trigged_action = 3;
  line->trigged_position = 1;
  line->y1 = line->y2 = 3490;
  line->status = 0;
  StrategyBatchOrder* opened = batchOf(tools().placeStrategyOrder(s, nullptr, 1, 1));
  ASSERT_NE(opened, nullptr) << worker->lastErrorText();
  tools().onLegFill(*opened->legOrders[0], trade(*opened->legOrders[0], 3501), 0, 0);
  info("rb2512")->ydLongLots = 1;  // the held lot the close needs
  StrategyBatchOrder* closed = batchOf(tools().placeStrategyOrder(s, nullptr, -1, 1));
  ASSERT_NE(closed, nullptr) << worker->lastErrorText();
  (void)operationLog();
  tools().onLegFill(*closed->legOrders[0], trade(*closed->legOrders[0], 3511), 0, 1);
  ASSERT_EQ(s->status, kStrategyClosed);
  const std::string log = operationLog();
  const std::string sequence = "策略[" + std::to_string(s->sequence) + "] ";
  EXPECT_NE(log.find(sequence + "平仓后持仓归零, 按设置「平仓后关闭策略」已自动关闭"), std::string::npos) << log;
  EXPECT_NE(log.find(sequence + "平仓后自动关闭, 撤销挂单 rb2512 买1手@3490"), std::string::npos) << log;
  EXPECT_EQ(log.find("isQ1"), std::string::npos) << log;
}

TEST_F(StrategyMendAutoTrade, ATouchedLineGoesToTheManagerAndAnInsertErrorEndsTheLeg) {
  s->legs[0].price_mode = 1;  // an auto-trade's lines act through legs with a price basis
  touchBuyLine(tools(), *s, 883001, 3505);
  deliver("rb2512");
  tick("rb2512", 3505, 3506, 3505);
  deliver("rb2512");
  EXPECT_EQ(manager->touches, 1) << "the touch is the auto-trade's";
  EXPECT_TRUE(trader->inserts.empty()) << "the engine sends nothing of its own";

  StrategyBatchLegOrder& leg = sent(tools().placeStrategyOrder(s, nullptr, 1, 1));
  ASSERT_EQ(trader->inserts.size(), 1u);
  QKOrderData order{};
  copyFixedText(order.OrderRef, trader->inserts[0].orderRef);
  copyFixedText(order.InstrumentID, "rb2512");
  OrderErrorInfo error{};
  error.errorId = 31;
  copyFixedText(error.errorMsg, "资金不足");
  worker->onOrderInsertError(order, error);
  EXPECT_EQ(manager->insertErrors, 1);
  EXPECT_FALSE(batchHasInFlight(*leg.pBatchOrder)) << "the refused leg order is ended";
}

TEST_F(StrategyMendAutoTrade, ARestingAddOfAnotherStrategyOnItsContractIsRefused) {
  FutureStrategy* manual = strategy({{"rb2512", 1, 1}});
  TriggerLineWire wire{};
  wire.x1 = 1;
  wire.x2 = 2;
  wire.y1 = wire.y2 = 3490;
  wire.trigged_action = 3;
  wire.trigged_position = 1;
  std::vector<unsigned char> blob(sizeof wire);
  std::memcpy(blob.data(), &wire, sizeof wire);
  const std::vector<std::string> tokens = {"trigerline_add", "u1", id, "0", std::to_string(manual->id), "0", "rb2512"};
  std::string body;
  const std::string result = dispatchStrategyCommand(tools(), tokens, &body, blob.data(), static_cast<int>(blob.size()));
  EXPECT_EQ(result, "rb2512 有运行中的算法交易，独立策略禁止手工挂单(算法自身策略可手工干预)");
  EXPECT_TRUE(trader->inserts.empty());
  // The auto-trade's own strategy may.
  const std::vector<std::string> own = {"trigerline_add", "u1", id, "0", std::to_string(s->id), "0", "rb2512"};
  EXPECT_EQ(dispatchStrategyCommand(tools(), own, &body, blob.data(), static_cast<int>(blob.size())), "ok");
}

}  // namespace
