// The session-end close of an auto-trade whose open is still at the counter, driven through the
// worker's own order and trade reports in each order the counter may send them: the open is
// cancelled, and whatever of it traded is closed once its trades are booked, never before; an open
// that traded nothing closes its strategy and is never sent again.

#include "../strategy/strategy_engine_fixture.h"
#include "auto_trade_test_support.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/immediate_order_base.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "db/node_option.h"
#include "shared/records/qk_trade_records.h"
#include "shared/runtime/account_worker.h"
#include "shared/runtime/fixed_object_pool.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "support/node_option_field.h"

using tillerbay::AutoTradeContext;
using tillerbay::ZRAutoTradeImmediateOrderBase;

namespace {

// What reaches the worker, in the order it arrives. `Step` is the auto-trade's market-data step.
enum Event { Accepted, PartTraded, AllTraded, Cancelled, TradeOne, TradeTwo, InsertRefused, SessionEnd, Step };

// Holds one auto-trade of kind 6 and its three-lot open. sendOpen must succeed before apply is
// called, because the reports, trades and checks go through strategy and openLeg, which are null
// until then. Both stay plain pointers to objects the fixture does not own.
struct SessionEndClose : EngineFixture {
    ZRAutoTradeImmediateOrderBase* autoTrade = nullptr;
    FutureStrategy* strategy = nullptr;
    StrategyBatchLegOrder* openLeg = nullptr;
    int traded = 0;  // lots of the open the counter has reported traded
    // Counts the trade reports made so far and numbers their TradeIDs, so T66-1 and T66-2 count as
    // two trades and not as one repeated.
    int trades = 0;
    // The option is read outside the fixture too, so the destructor puts the old value back for
    // the tests that follow.
    int savedResends = 0;

    SessionEndClose() {
        savedResends = nodeOption().m_ctp_order_resend_retry_count;
        // With ten resends allowed, a refused insert has retries left. The single insert expected
        // after InsertRefused then shows that the session-end close stopped the resend, not a
        // used-up count.
        setNodeOptionField(&NodeOption::m_ctp_order_resend_retry_count, 10);
        worker->autoTrades().setManager(std::make_unique<tillerbay::AutoTradeManager>(*worker));
        std::unique_ptr<tillerbay::ZRAutoTrade> made(tillerbay::makeAutoTradeKind(6));
        made->id = 6600;
        made->sequence = 66;
        copyFixedText(made->userId, "u1");
        copyFixedText(made->accountId, id.c_str());
        copyFixedText(made->contract, "rb2410");
        made->isEnabled = 1;
        made->isCanOpen = 1;
        made->isProcessIntraDayTrade = true;
        // Opens are refused only in the last minute: at 14:58 the opening rules alone would let an
        // open go.
        made->closeForbidAheadMinute = 1;
        // Ownership moves to the worker here and the fixture keeps only the returned pointer. The
        // static_cast is unchecked and relies on kind 6 deriving from the immediate-order base.
        autoTrade = static_cast<ZRAutoTradeImmediateOrderBase*>(
            worker->autoTrades().registerForContract("rb2410", std::move(made)));
        autoTrade->onInit(worker.get(), info("rb2410"));
        // The same quote is given twice: to the fixture's market data here, and below straight to
        // the auto-trade's onTick.
        tick("rb2410", 3600, 3601, 3600);
        QKTick t;
        std::memset(&t, 0, sizeof t);
        copyFixedText(t.instrumentId, "rb2410");
        t.bidPrice1 = 3600;
        t.askPrice1 = 3601;
        t.lastPrice = 3600;
        autoTrade->onTick(t, 0, 0);
    }
    ~SessionEndClose() override {
        // This runs before the base fixture is torn down, because the manager was built on a
        // reference to the worker.
        worker->autoTrades().setManager(nullptr);
        setNodeOptionField(&NodeOption::m_ctp_order_resend_retry_count, savedResends);
    }
    AutoTradeContext context(int hhmm) { return stepContext(*worker, info("rb2410"), hhmm); }
    // A long open of three lots sent at 14:50.
    void sendOpen() {
        // Opening and stepping share one 14:50 context, well ahead of the 14:58 that Step uses for
        // the close window.
        AutoTradeContext c = context(1450);
        autoTrade->openLong(c, "r", 3);
        autoTrade->onMarketData(c);
        ASSERT_EQ(trader->inserts.size(), 1u) << worker->lastErrorText();
        // The strategy and batch can be looked up only once the open has gone out. A failed ASSERT
        // leaves just this helper, so the test wraps the call in ASSERT_NO_FATAL_FAILURE.
        strategy = autoTrade->currentStrategy;
        ASSERT_NE(strategy, nullptr);
        StrategyBatchOrder* b = worker->batchPool().find(autoTrade->longOpenBatchId);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->legOrderCount, 1);
        openLeg = b->legOrders[0];
    }
    // Sends an order report for the open. The lots are the order's running total, not an
    // increment: PartTraded reports 1 of 3, and AllTraded then reports 3 of 3.
    void report(int status, int lots) {
        QKOrderData o;
        std::memset(&o, 0, sizeof o);
        copyFixedText(o.OrderRef, openLeg->order_ref);
        copyFixedText(o.OrderSysID, "SYS66");
        copyFixedText(o.InstrumentID, "rb2410");
        copyFixedText(o.ExchangeID, "SHFE");
        // On CTP an OrderRef is unique only within one front and session, so the report has to
        // carry all three to match the open.
        o.FrontID = trader->sessionIds().first;
        o.SessionID = trader->sessionIds().second;
        o.status = status;
        o.direction = 0;
        o.offsetFlag = 0;
        o.VolumeTotalOriginal = 3;
        o.VolumeTraded = lots;
        o.LimitPrice = 3602;
        FixedObjectPool none(1, 8);
        worker->onOrder(o, none);
    }
    // Sends one trade of the open. Here the lots are that trade's own volume, so TradeOne and
    // TradeTwo add up to the three ordered. The traded field is left alone, which lets trades
    // arrive before or after the order report they belong to.
    void trade(int lots) {
        QKTradeData t;
        std::memset(&t, 0, sizeof t);
        std::snprintf(t.TradeID, sizeof t.TradeID, "T66-%d", ++trades);
        copyFixedText(t.OrderRef, openLeg->order_ref);
        copyFixedText(t.OrderSysID, "SYS66");
        copyFixedText(t.InstrumentID, "rb2410");
        copyFixedText(t.ExchangeID, "SHFE");
        t.direction = 0;
        t.offsetFlag = 0;
        t.Price = 3601;
        t.Volume = lots;
        FixedObjectPool none(1, 8);
        worker->onTrade(t, none);
    }
    void apply(Event e) {
        switch (e) {
        case Accepted: report(order_status::Accepted, 0); break;
        // The assignment inside the call remembers the reported total, so a later Cancelled event
        // repeats it.
        case PartTraded: report(order_status::PartTraded, traded = 1); break;
        case AllTraded: report(order_status::AllTraded, traded = 3); break;
        // The status follows from what was reported before: after PartTraded this is PartCancelled
        // with 1 lot, otherwise Cancelled with 0.
        case Cancelled: report(traded > 0 ? order_status::PartCancelled : order_status::Cancelled, traded); break;
        case TradeOne: trade(1); break;
        case TradeTwo: trade(2); break;
        // A refused insert gets no OrderSysID, so the order is named by its reference, front and
        // session alone.
        case InsertRefused: {
            QKOrderData o;
            std::memset(&o, 0, sizeof o);
            copyFixedText(o.OrderRef, openLeg->order_ref);
            copyFixedText(o.InstrumentID, "rb2410");
            o.FrontID = trader->sessionIds().first;
            o.SessionID = trader->sessionIds().second;
            o.VolumeTotalOriginal = 3;
            OrderErrorInfo error{31, "资金不足"};
            worker->onOrderInsertError(o, error);
            break;
        }
        case SessionEnd:
            autoTrade->closeAllAtSessionEnd();
            // This is checked in every ordering with a SessionEnd, also when the open is fully
            // booked: the strategy then stays normal because its own close has not filled.
            EXPECT_EQ(strategy->status, kStrategyNormal) << "not closed while its open works";
            worker->dispatchSendQueues();
            break;
        case Step: {
            AutoTradeContext c = context(1458);
            autoTrade->onMarketData(c);
            worker->dispatchSendQueues();
            break;
        }
        }
    }
};

// One order of the counter's reports: the events, whether the session-end close had to ask for
// the open's cancel, and the lots of the close then sent (0: the strategy is closed and nothing more
// is sent).
struct Ordering {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<Event> events;
    // False where no order is left working at the counter: the open has already filled, or its
    // insert was refused.
    bool cancelled;
    int closed;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the parameter.
void PrintTo(const Ordering& k, std::ostream* out) { *out << k.name; }

struct SessionEndCloseOrdering : SessionEndClose, ::testing::WithParamInterface<Ordering> {};

TEST_P(SessionEndCloseOrdering, WhatTheOpenTradedIsClosedOnceBookedAndAnUntradedOpenNeverTrades) {
    const Ordering& k = GetParam();
    ASSERT_NO_FATAL_FAILURE(sendOpen());
    // Every ordering ends in a Step, so the auto-trade gets a market-data step after the last
    // report or trade. In PartFillBookedThenTheCancel, one lot is booked, the cancel is reported
    // with 1 traded, and the final Step leaves a sell of 1.
    for (Event e : k.events) apply(e);
    // The count is exact, so asking for the cancel again at a later Step fails the test as well.
    EXPECT_EQ(trader->cancels.size(), k.cancelled ? 1u : 0u);
    if (k.closed == 0) {
        EXPECT_EQ(trader->inserts.size(), 1u) << "the open is never sent again";
        EXPECT_EQ(strategy->status, kStrategyClosed);
        EXPECT_EQ(strategy->accumulate_quantity, 0);
    } else {
        ASSERT_EQ(trader->inserts.size(), 2u) << worker->lastErrorText();
        EXPECT_EQ(trader->inserts[1].direction, 1) << "a sell";
        EXPECT_NE(trader->inserts[1].offsetFlag, 0) << "that closes";
        EXPECT_EQ(trader->inserts[1].volume, k.closed);
        EXPECT_EQ(strategy->status, kStrategyNormal) << "closed by its close's fill";
        // The fill of the close is never reported here, so the strategy still holds the lots that
        // the sell is to close.
        EXPECT_EQ(strategy->accumulate_quantity, k.closed);
    }
    // Whichever way the open ended, neither the wait for its close nor its in-flight mark may
    // remain.
    EXPECT_EQ(autoTrade->closeAfterOpenStrategyId, 0);
    EXPECT_EQ(autoTrade->longOpenInFlight, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, SessionEndCloseOrdering,
    ::testing::Values(
        Ordering{"FillBookedBeforeTheClose", {Accepted, AllTraded, TradeOne, TradeTwo, SessionEnd, Step}, false, 3},
        Ordering{"FillReportedThenAStepThenItsTrades",
                 {Accepted, SessionEnd, Step, AllTraded, Step, TradeOne, Step, TradeTwo, Step}, true, 3},
        Ordering{"FillTradedBeforeItsReport", {Accepted, SessionEnd, TradeOne, TradeTwo, Step, AllTraded, Step}, true,
                 3},
        Ordering{"CancelTakenAndNothingTraded", {Accepted, SessionEnd, Step, Cancelled, Step, Step}, true, 0},
        Ordering{"PartFillBookedThenTheCancel", {Accepted, PartTraded, TradeOne, SessionEnd, Step, Cancelled, Step},
                 true, 1},
        Ordering{"PartFillTradedAfterTheCancelsReport",
                 {Accepted, PartTraded, SessionEnd, Cancelled, Step, TradeOne, Step}, true, 1},
        Ordering{"InsertRefusedAndWaitingToBeSentAgain", {InsertRefused, SessionEnd, Step, Step}, false, 0}),
    [](const ::testing::TestParamInfo<Ordering>& info) { return std::string(info.param.name); });

}  // namespace
