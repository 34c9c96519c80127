// The immediate-order auto-trade on a worker with the strategy engine: the market-data step takes one
// signal at a time, refuses opens by the opening rules, sends a batch order of a new strategy, follows
// the batch until it ends, merges and skips closes, and reads the partial take-profit table.

#include "../strategy/strategy_engine_fixture.h"
#include "auto_trade_test_support.h"

#include <memory>
#include <vector>

#include "autotrade/auto_trade_base.h"
#include "autotrade/auto_trade_factory.h"
#include "autotrade/immediate_order_base.h"
#include "backend/worker/order_slot_table.h"
#include "backend/worker/order_state_machines.h"
#include "core/code_page.h"
#include "db/node_option.h"
#include "shared/records/qk_trade_records.h"
#include "shared/autotrade_model/auto_trade_context.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "support/node_option_field.h"

using tillerbay::AutoTradeContext;
using tillerbay::ZRAutoTradeImmediateOrderBase;

namespace {

// Drives the immediate-order kind by hand, without a running market: a test queues a request,
// builds a context for a time of day and calls the market-data step, then looks at what the
// recording trader received. Orders do not progress by themselves, so tests change the batch, leg
// and strategy fields to play the counter's part and step again. A book must be given first,
// because the step acts on signals only after a tick. The auto-trade's queue, current signal and
// in-flight marks carry over from step to step, and fresh() starts over with a new object.
struct ImmediateOrder : EngineFixture {
    std::unique_ptr<ZRAutoTradeImmediateOrderBase> autoTrade;
    // Raised by fresh(), so objects made one after another in the same test never share an id.
    int64_t nextId = 7700;

    ImmediateOrder() { fresh(); }
    // Destroys the previous auto-trade and sets up another. Settings made before the call are
    // lost, and the new object has seen no tick, so a test must call book() again before it
    // expects orders.
    void fresh() {
        autoTrade.reset(static_cast<ZRAutoTradeImmediateOrderBase*>(tillerbay::makeAutoTradeKind(6)));
        autoTrade->id = nextId++;
        copyFixedText(autoTrade->userId, "u1");
        copyFixedText(autoTrade->accountId, id.c_str());
        copyFixedText(autoTrade->contract, "rb2410");
        copyFixedText(autoTrade->contractName, "rb");
        copyFixedText(autoTrade->autotradeGroup, "A");
        autoTrade->sequence = 7;
        autoTrade->isEnabled = 1;
        autoTrade->isCanOpen = 1;
        // One tick is added to the price of an open: a long against an ask of 3601 goes out at
        // 3602.
        autoTrade->openOrderAddTick = 1;
        autoTrade->onInit(worker.get(), info("rb2410"));
    }
    // The book of rb2410 in the worker's tick map and in the auto-trade's tick list.
    void book(double bid, double ask) {
        tick("rb2410", bid, ask, bid);
        tools().routes().rebuildRoutes();
        deliver("rb2410");
        QKTick t;
        std::memset(&t, 0, sizeof t);
        copyFixedText(t.instrumentId, "rb2410");
        t.bidPrice1 = bid;
        t.askPrice1 = ask;
        t.lastPrice = bid;
        autoTrade->onTick(t, 0, 0);
    }
    // The time is written as HHMM, so 1450 means 14:50. The default of 10:00 lies clear of the
    // times at which opens are refused.
    AutoTradeContext context(int hhmm = 1000) { return stepContext(*worker, info("rb2410"), hhmm); }
    StrategyBatchOrder* batch(int64_t batchId) { return worker->batchPool().find(batchId); }
};

TEST_F(ImmediateOrder, NothingRunsBeforeATickAndADisabledAutoTradeDropsItsSignals) {
    AutoTradeContext c = context();
    // The request is just queued; an order can come from onMarketData alone.
    autoTrade->openLong(c, "手动开仓", 1);
    // While no tick has arrived the step returns 255 and leaves the queue alone, unlike the
    // disabled case below, which returns 0 and empties it.
    EXPECT_EQ(autoTrade->onMarketData(c), 255);
    EXPECT_EQ(autoTrade->signalQueue.ringCount(), 1u) << "the signal waits for the first tick";
    autoTrade->isEnabled = 0;
    book(3600, 3601);
    EXPECT_EQ(autoTrade->onMarketData(c), 0);
    EXPECT_TRUE(autoTrade->signalQueue.ringEmpty());
    EXPECT_EQ(autoTrade->currentSignal, nullptr);
    EXPECT_TRUE(trader->inserts.empty());
}

TEST_F(ImmediateOrder, AnOpenIsSentFollowedToItsEndAndTheNextSignalRuns) {
    book(3600, 3601);
    AutoTradeContext c = context();
    // Two opens of different size, 2 lots and 1 lot, so the volumes of the inserts show which
    // signal was sent.
    autoTrade->openLong(c, "触发多头开仓", 2);
    autoTrade->openLong(c, "触发多头开仓", 1);
    autoTrade->onMarketData(c);
    ASSERT_EQ(trader->inserts.size(), 1u) << worker->lastErrorText();
    EXPECT_EQ(trader->inserts[0].volume, 2);
    EXPECT_EQ(autoTrade->longOpenInFlight, 1);
    EXPECT_DOUBLE_EQ(autoTrade->longOpenPrice, 3602) << "the ask plus one tick";
    ASSERT_NE(autoTrade->currentStrategy, nullptr);
    // The name joins group, reason and sequence with dashes and is stored in the ANSI code page,
    // hence the conversion before comparing.
    EXPECT_EQ(std::string(autoTrade->currentStrategy->strategy_name), utf8ToAcpString("A-触发多头开仓-7"));
    StrategyBatchOrder* b = batch(autoTrade->longOpenBatchId);
    ASSERT_NE(b, nullptr);

    autoTrade->onMarketData(c);
    EXPECT_EQ(trader->inserts.size(), 1u) << "the second open waits while the first is followed";
    // Fully traded by the batch's own volume, whatever the account's position shows.
    b->trade_volume = b->origin_volume;
    autoTrade->onMarketData(c);
    EXPECT_EQ(autoTrade->longOpenInFlight, 1) << "the next signal was taken and sent in the same step";
    // The in-flight mark is 1 before and after, so only the changed batch id proves that a second
    // order is being followed.
    EXPECT_NE(autoTrade->longOpenBatchId, b->id);
    EXPECT_EQ(trader->inserts.size(), 2u);
    EXPECT_EQ(trader->inserts[1].volume, 1);
}

TEST_F(ImmediateOrder, ACancelledOpenWithPartOfItTradedEndsTheOperation) {
    book(3600, 3601);
    AutoTradeContext c = context();
    autoTrade->openLong(c, "r", 5);
    autoTrade->openLong(c, "r2", 1);
    autoTrade->onMarketData(c);
    StrategyBatchOrder* b = batch(autoTrade->longOpenBatchId);
    ASSERT_NE(b, nullptr);
    // Two of five lots are traded and the rest is cancelled. The volume never reaches five, so it
    // is the status '5' that ends the operation.
    b->trade_volume = 2;
    b->order_status[0] = '5';
    autoTrade->onMarketData(c);
    EXPECT_EQ(autoTrade->longOpenInFlight, 1) << "the next open is followed now";
    EXPECT_NE(autoTrade->longOpenBatchId, b->id);
}

TEST_F(ImmediateOrder, TheSessionEndCloseCancelsAWorkingOpenAndClosesWhatOfItTraded) {
    book(3600, 3601);
    AutoTradeContext c = context(1450);
    autoTrade->openLong(c, "r", 3);
    autoTrade->onMarketData(c);
    ASSERT_EQ(trader->inserts.size(), 1u) << worker->lastErrorText();
    FutureStrategy* s = autoTrade->currentStrategy;
    StrategyBatchOrder* b = batch(autoTrade->longOpenBatchId);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->legOrderCount, 1);
    // The leg is played into the state of an order accepted by the exchange. Its system id is what
    // the cancel must name.
    StrategyBatchLegOrder* leg = b->legOrders[0];
    leg->state = kLegAccepted;
    copyFixedText(leg->order_sys_id, "SYS9");

    autoTrade->closeAllAtSessionEnd();
    EXPECT_EQ(s->status, kStrategyNormal) << "not closed while its open works";
    // The cancel waits in a send queue, so the trader sees it only after this dispatch.
    worker->dispatchSendQueues();
    ASSERT_EQ(trader->cancels.size(), 1u);
    EXPECT_EQ(trader->cancels[0], "SYS9");

    // One of the three lots traded before the cancel took: that lot is closed inside the window.
    leg->state = kLegCancelled;
    leg->trade_volume = 1;
    setBatchLegInFlight(*b, leg->slot, false);
    // Slots still in use would count the open as working, so they are finished here as a final
    // report would do it.
    for (uint32_t k = 0; k < kOrderSlotCount; ++k)  // its final report ended the order at the counter
        if (OrderSlot* slot = worker->orderSlots().slotAt(k); slot != nullptr && slot->state == 1)
            worker->orderSlots().finishOrderSlot(*slot);
    b->state = kBatchCompleted;
    b->trade_volume = 1;
    b->order_status[0] = '5';
    // Strategy, leg and account are all set to the one traded lot. The account matters as well,
    // since a close is skipped when it holds no lots.
    s->accumulate_quantity = 1;
    s->legs[0].accumulate_quantity = 1;
    info("rb2410")->tdLongLots = 1;
    // At 14:59 opens are refused because the session is about to end, but the remembered close
    // must still go out.
    c = context(1459);
    autoTrade->onMarketData(c);
    ASSERT_EQ(trader->inserts.size(), 2u) << worker->lastErrorText();
    EXPECT_EQ(trader->inserts[1].offsetFlag, 2) << "a close of today's lot on SHFE";
    EXPECT_EQ(trader->inserts[1].direction, 1);
    // One lot is sold, not the three that were ordered, since just one of them was traded.
    EXPECT_EQ(trader->inserts[1].volume, 1);
    // The remembered strategy id is cleared once the close is sent, so a later step does not close
    // again.
    EXPECT_EQ(autoTrade->closeAfterOpenStrategyId, 0);
}

TEST_F(ImmediateOrder, AnOpenThatEndsUntradedAfterTheSessionEndCloseClosesItsStrategy) {
    book(3600, 3601);
    AutoTradeContext c = context(1450);
    autoTrade->openLong(c, "r", 2);
    autoTrade->onMarketData(c);
    FutureStrategy* s = autoTrade->currentStrategy;
    StrategyBatchOrder* b = batch(autoTrade->longOpenBatchId);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(b, nullptr);
    autoTrade->closeAllAtSessionEnd();
    EXPECT_EQ(s->status, kStrategyNormal);
    // Time alone does not finish the strategy: at 14:58 its open is still working, so it stays as
    // it is.
    c = context(1458);
    autoTrade->onMarketData(c);
    EXPECT_EQ(s->status, kStrategyNormal) << "still working";
    // The order ends with nothing traded. There is no position to sell, so the strategy closes
    // without an order and the insert count stays at one.
    b->order_status[0] = '5';
    autoTrade->onMarketData(c);
    EXPECT_EQ(s->status, kStrategyClosed);
    EXPECT_EQ(trader->inserts.size(), 1u);
}

TEST_F(ImmediateOrder, OpensAreRefusedByTheOpeningRules) {
    // An end such as 1130 still belongs to its range, while 1131 does not. Two minutes before a
    // break or close an open is refused; four minutes before it is sent. For 23:59 and a close at
    // 00:01 the distance must be taken across midnight, which gives two minutes as well.
    const struct {
        const char* name;
        int canOpen;
        const char* hours;
        int hhmm;
        // The night close as HHMM without leading zeros, so 1 means 00:01; the cases without a
        // night close use -1.
        int nightClose;
        bool sent;
    } cases[] = {
        {"opening off", 0, "", 1000, -1, false},
        {"11:30 is inside 0900-1130", 1, "0900-1130;1330-1500", 1130, -1, true},
        {"11:31 is outside", 1, "0900-1130;1330-1500", 1131, -1, false},
        {"14:58 before the 1500 close", 1, "", 1458, -1, false},
        {"14:56 is early enough", 1, "", 1456, -1, true},
        {"10:13 before the 10:15 break", 1, "", 1013, -1, false},
        {"02:28 before a 02:30 night close", 1, "", 228, 230, false},
        {"23:59 before a 00:01 night close", 1, "", 2359, 1, false},
    };
    for (const auto& k : cases) {
        fresh();
        info("rb2410")->nightClose = k.nightClose;
        autoTrade->isCanOpen = k.canOpen;
        autoTrade->workingHoursConfig = k.hours;
        // The text has no effect until it is parsed, so this must follow the assignment.
        autoTrade->parseWorkingHours();
        book(3600, 3601);
        AutoTradeContext c = context(k.hhmm);
        // The trader keeps the inserts of earlier cases, so a case is judged by the difference.
        const std::size_t before = trader->inserts.size();
        autoTrade->openLong(c, "r", 1);
        autoTrade->onMarketData(c);
        EXPECT_EQ(trader->inserts.size() - before, k.sent ? 1u : 0u) << k.name;
        if (!k.sent) {
            EXPECT_EQ(autoTrade->currentSignal, nullptr) << k.name << ": the refusal ends the signal";
            EXPECT_EQ(autoTrade->openLongRequested, 0) << k.name;
        }
    }
}

TEST_F(ImmediateOrder, ClosesMergeWaitingSignalsAndSkipWithoutAPosition) {
    book(3600, 3601);
    FutureStrategy* s = tillerbay::createAutoTradeStrategy(*autoTrade, 1, 5, 3601, "r", 0, 1);
    ASSERT_NE(s, nullptr);
    s->accumulate_quantity = 5;
    autoTrade->closeStrategy(*s, "第一次", 2);
    // The second close of the same strategy takes the place of the first: the waiting volume
    // becomes 3, neither the old 2 nor the sum of 5.
    autoTrade->closeStrategy(*s, "第二次", 3);
    ASSERT_EQ(autoTrade->signalQueue.ringCount(), 1u) << "one waiting close per strategy";
    int volume = 0;
    autoTrade->signalQueue.forEachInRing([&](tillerbay::AutoTradeSignal& g) { volume = g.volume; });
    EXPECT_EQ(volume, 3);

    // The account holds no long lots: the close is skipped and the strategy marked.
    AutoTradeContext c = context();
    // The strategy believes it holds five lots, but the account shows none. The step trusts the
    // account, sends nothing and marks the strategy.
    autoTrade->onMarketData(c);
    EXPECT_EQ(s->status, kStrategyOrderError);
    EXPECT_TRUE(trader->inserts.empty());
    EXPECT_EQ(autoTrade->currentSignal, nullptr);

    // A new strategy without a position closes at once; closeLong without strategies sends nothing.
    FutureStrategy* flat = tillerbay::createAutoTradeStrategy(*autoTrade, 1, 1, 3601, "r", 0, 1);
    // Nothing was traded for this strategy, so no signal is queued and the status changes within
    // the call.
    autoTrade->closeStrategy(*flat, nullptr, 0);
    EXPECT_EQ(flat->status, kStrategyClosed);
    autoTrade->closeLong(c, "触发多头平仓");
    EXPECT_TRUE(autoTrade->signalQueue.ringEmpty());
}

TEST_F(ImmediateOrder, ThePartialTakeProfitTableKeepsTenValidEntries) {
    FutureStrategy s{};
    std::string text;
    // Writes T10,V1;T20,P0.5;T30,V1 and so on up to T120, two entries more than the table holds.
    for (int i = 1; i <= 12; ++i) text += "T" + std::to_string(i * 10) + (i % 2 ? ",V1;" : ",P0.5;");
    // Three entries that are not valid: an unknown kind letter, a distance of zero and an amount
    // of zero.
    text += "T5,X1;T0,V1;T9,V0";
    autoTrade->profitStopConfig = text;
    autoTrade->parsePartialTakeProfit(s);
    ASSERT_EQ(s.profitStepCount, 10);
    EXPECT_EQ(s.profitSteps[0].tickDistance, 10);
    // V entries are stored as kind 1 and P entries as kind 2, the amount of the latter being a
    // share: 0.5 is half.
    EXPECT_EQ(s.profitSteps[0].kind, 1);
    EXPECT_EQ(s.profitSteps[1].kind, 2);
    EXPECT_DOUBLE_EQ(s.profitSteps[1].amount, 0.5);
    // The tenth entry is T100. T110 and T120 are dropped because the table is full, not because of
    // their form.
    EXPECT_EQ(s.profitSteps[9].tickDistance, 100);
}

TEST_F(ImmediateOrder, ATakeProfitEntryThatRoundsToNoLotsClosesNothing) {
    // A bid of 3610 against the cost of 3600 set below is a gain of ten, beyond the distance of
    // five in both entries, so both are due at the same time.
    book(3610, 3611);
    FutureStrategy* s = tillerbay::createAutoTradeStrategy(*autoTrade, 1, 1, 3600, "r", 0, 1);
    ASSERT_NE(s, nullptr);
    s->accumulate_quantity = 1;
    s->hold_average_cost_price = 3600;
    s->profitSteps[0] = {5, 2, 0.4};  // 40% of one lot rounds to none
    s->profitSteps[1] = {5, 1, 1.0};
    s->profitStepCount = 2;
    AutoTradeContext c = context();
    // One step handles one entry. The second stays in the table until the next step, although the
    // price has reached it too.
    autoTrade->onMarketData(c);
    EXPECT_EQ(s->profitStepCount, 1) << "the empty entry is dropped";
    EXPECT_EQ(s->status, kStrategyNormal) << "and closes nothing";
    EXPECT_EQ(autoTrade->currentSignal, nullptr);
    autoTrade->onMarketData(c);
    EXPECT_EQ(s->profitStepCount, 0);
    // The empty entry counts as taken as well, which makes two although just one of them led to a
    // close.
    EXPECT_EQ(s->profitStepsTaken, 2);
    EXPECT_EQ(s->status, kStrategyOrderError) << "the one-lot close ran (no account position to close)";
}

TEST_F(ImmediateOrder, ARejectedInsertIsSentAgainAtMostTheResendCount) {
    // The option is shared by the whole process, so its value is kept and put back at the end for
    // the tests that follow.
    const int saved = nodeOption().m_ctp_order_resend_retry_count;
    // Two resends on top of the first send allow three inserts in all.
    setNodeOptionField(&NodeOption::m_ctp_order_resend_retry_count, 2);
    book(3600, 3601);
    AutoTradeContext c = context();
    autoTrade->openLong(c, "r", 1);
    QKOrderData refused;
    std::memset(&refused, 0, sizeof refused);
    // Direction 0 with offset 0 describes a buy that opens, which is how the refusal is matched to
    // the long open in flight.
    refused.direction = 0;
    refused.offsetFlag = 0;
    StrategyBatchLegOrder leg{};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        autoTrade->onMarketData(c);
        ASSERT_EQ(trader->inserts.size(), static_cast<std::size_t>(attempt)) << attempt;
        ASSERT_EQ(autoTrade->longOpenInFlight, 1) << attempt;
        // The engine ended the refused batch; the base hears of it.
        if (StrategyBatchOrder* b = batch(autoTrade->longOpenBatchId)) b->order_status[0] = 'r';
        // Clears the in-flight mark at once, but the order is not sent again here. The request
        // stays set while resends remain, and the next market-data step sends it.
        autoTrade->onAutoTradeRspOrderInsert(autoTrade->currentStrategy->id, leg, refused, 31, "refused");
        EXPECT_EQ(autoTrade->longOpenInFlight, 0) << attempt;
        EXPECT_EQ(autoTrade->openLongRequested, attempt <= 2 ? 1 : 0) << attempt << ": sent again while resends remain";
    }
    // After the third refusal the request is gone, so this step finds nothing to send and the
    // signal has ended.
    autoTrade->onMarketData(c);
    EXPECT_EQ(trader->inserts.size(), 3u) << "no fourth send";
    EXPECT_EQ(autoTrade->currentSignal, nullptr);
    setNodeOptionField(&NodeOption::m_ctp_order_resend_retry_count, saved);
}

TEST_F(ImmediateOrder, TheTickListKeepsTheLatestTicksOfItsCapacityInOrder) {
    // Ticks are numbered through their last price. With room for three and five ticks, 1 and 2
    // fall out and 3, 4, 5 remain, oldest first.
    const struct {
        std::size_t capacity;
        int ticks;
        std::vector<double> kept;
    } cases[] = {
        {1, 1, {1}},
        {1, 4, {4}},
        {3, 2, {1, 2}},
        {3, 5, {3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.ticks);
        fresh();
        // Set before the first tick, so the limit holds from the start. A capacity of one checks
        // that each tick replaces the one before.
        autoTrade->tickList->capacity = c.capacity;
        QKTick t;
        std::memset(&t, 0, sizeof t);
        for (int i = 1; i <= c.ticks; ++i) {
            t.lastPrice = i;
            autoTrade->onTick(t, 0, 0);
        }
        std::vector<double> kept;
        for (const QKTick& k : autoTrade->tickList->ticks) kept.push_back(k.lastPrice);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(ImmediateOrder, TheSignalQueueSpillsIntoItsOverflowListAndDrainsInOrder) {
    // A queue of its own, apart from the auto-trade, so nothing else adds or takes signals.
    tillerbay::AutoTradeSignalQueue q;
    for (int i = 0; i < 1030; ++i) {
        auto s = std::make_unique<tillerbay::AutoTradeSignal>();
        // The volume serves as a running number by which the order of the signals is checked.
        s->volume = i;
        q.push(std::move(s));
    }
    // The ring takes 1023 signals, and the remaining 7 of the 1030 go to the overflow list instead
    // of being lost.
    EXPECT_EQ(q.ringCount(), 1023u);
    EXPECT_EQ(q.overflowCount(), 7u);
    for (int i = 0; i < 1030; ++i) {
        // Moves spilled signals into room that earlier takes have freed. Without it the loop would
        // come to the end of the ring after 1023 takes and get a null.
        q.drainOverflow();
        auto s = q.take();
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->volume, i);
    }
    // Taking from an empty queue returns null and does not wait.
    EXPECT_EQ(q.take(), nullptr);
}

}  // namespace
