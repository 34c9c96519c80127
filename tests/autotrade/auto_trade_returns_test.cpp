// The order reports of an auto-trade's leg orders through the engine and the real manager: a
// cancelled immediate leg placed again at the best price after its attempts × 100 ms and given up
// past its limit, a resting one placed again at most 200 times and one placed by hand never, the end
// of a cancelled leg without a re-post, and a leg whose sends ran out finishing a flat strategy; a
// resting batch's line stored when its status changes; the end of a batch's leg order told to the
// auto-trade; and the reports of orders placed by hand (immediate ones placed again, resting ones
// ended).

#include "../strategy/strategy_engine_fixture.h"
#include "auto_trade_test_support.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/immediate_order_base.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/strategy_trigger_line.h"
#include "db/node_option.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/runtime/account_worker.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/engine_working.h"
#include "support/node_option_field.h"

namespace {

struct AutoTradeReturns : EngineFixture {
    tillerbay::AutoTradeManager* manager = nullptr;
    tillerbay::ZRAutoTrade* a = nullptr;
    FutureStrategy* s = nullptr;
    StrategyBatchOrder* b = nullptr;
    StrategyTriggerLine line;
    int savedResends = 0;
    AutoTradeReturns() {
        savedResends = nodeOption().m_ctp_order_resend_retry_count;
        setNodeOptionField(&NodeOption::m_ctp_order_resend_retry_count, 10);
        worker->setEventSinkAttached(true);
        auto made = std::make_unique<tillerbay::AutoTradeManager>(*worker);
        manager = made.get();
        worker->autoTrades().setManager(std::move(made));
        auto kind = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(6));
        kind->id = 6400;
        kind->sequence = 64;
        copyFixedText(kind->userId, "u1");
        copyFixedText(kind->accountId, id.c_str());
        copyFixedText(kind->contract, "rb2410");
        kind->worker = worker.get();
        a = worker->autoTrades().registerForContract("rb2410", std::move(kind));
        s = strategy({{"rb2410", 1, 1}});
        s->strategy_type = 1;
        s->autotrade_id = 6400;
        tick("rb2410", 3500, 3502, 3501);
        b = worker->batchPool().acquire(640001);
        b->id = 640001;
        b->pStrategy = s;
        b->offset = kBatchOffsetOpen;
        b->direction = 1;
        b->triggerLine = &line;
    }
    ~AutoTradeReturns() override {
        worker->autoTrades().setManager(nullptr);
        worker->setEventSinkAttached(false);
        setNodeOptionField(&NodeOption::m_ctp_order_resend_retry_count, savedResends);
    }
    // A working leg order of the batch: direction, lots, priced at 3490, its attempts so far.
    StrategyBatchLegOrder* leg(int direction, int lots, int attempts = 0, int priceMode = 1) {
        StrategyBatchLegOrder* l =
            tools().createLegOrder(*b, &s->legs[0], direction, lots, 0, 3490, priceMode, kLegKindOrdinary, false);
        l->state = kLegAccepted;
        l->retry_count = attempts;
        copyFixedText(l->order_sys_id, "SYS1");
        setBatchLegInFlight(*b, l->slot, true);
        return l;
    }
    void report(StrategyBatchLegOrder& l, int status, int traded) {
        QKOrderData o;
        std::memset(&o, 0, sizeof o);
        copyFixedText(o.InstrumentID, "rb2410");
        copyFixedText(o.OrderSysID, l.order_sys_id);
        o.status = status;
        o.VolumeTraded = traded;
        o.VolumeTotalOriginal = l.origin_volume;
        engine->onLegOrderReport(*worker, l, o);
    }
    static int64_t nowMs() { return workerSteadyNowNs() / 1'000'000; }
    bool queued(const StrategyBatchLegOrder* l) { return worker->findQueuedLegOrder(s) == l; }
    // Line snapshots (event 500) that went out since the last call.
    int lineSnapshots() {
        int n = 0;
        while (const StreamEvent* ev = worker->peekOutboundEvent()) {
            n += ev->code == 500 ? 1 : 0;
            worker->popOutboundEvent();
        }
        return n;
    }
    // The strategy as one placed by hand, not an auto-trade's.
    void byHand() {
        s->strategy_type = 0;
        s->autotrade_id = 0;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& piece) {
        for (const std::string& t : lines)
            if (t.find(piece) != std::string::npos) return true;
        return false;
    }
};

TEST_F(AutoTradeReturns, ACancelledImmediateLegIsPlacedAgainAtTheBestPriceAfterItsAttemptsTimes100ms) {
    const struct {
        int direction, attemptsBefore, traded;
        double price;
        int64_t delayMs;
    } cases[] = {
        {1, 0, 0, 3502, 100},   // a buy at the ask
        {-1, 4, 0, 3500, 500},  // the fifth attempt waits 500 ms, a sell at the bid
        {1, 2, 1, 3502, 300},   // a part fill: the rest goes again
    };
    for (const auto& k : cases) {
        StrategyBatchLegOrder* l = leg(k.direction, 2, k.attemptsBefore);
        l->trade_volume = k.traded;  // the fills come as trade reports before the order's end
        line.status = 1;
        const int64_t before = nowMs();
        report(*l, k.traded > 0 ? order_status::PartCancelled : order_status::Cancelled, k.traded);
        const int64_t after = nowMs();
        EXPECT_EQ(l->state, kLegNew) << k.attemptsBefore;
        EXPECT_EQ(l->retry_count, k.attemptsBefore + 1);
        EXPECT_GE(l->retryDeadlineMs, before + k.delayMs);
        EXPECT_LE(l->retryDeadlineMs, after + k.delayMs);
        EXPECT_EQ(l->price, k.price);
        EXPECT_TRUE(batchLegInFlight(*b, l->slot));
        EXPECT_TRUE(queued(l));
        EXPECT_EQ(line.status, 0) << "the line is active again";
        EXPECT_NE(b->order_status[0], '5') << "the batch still works";
        worker->dequeueLegOrder(l);
    }
    StrategyBatchLegOrder* l = leg(1, 2);
    l->trade_volume = 1;
    report(*l, order_status::PartCancelled, 1);
    EXPECT_EQ(line.tradedVolume, 1) << "a part-cancel return counts what traded";
}

TEST_F(AutoTradeReturns, PastItsAttemptLimitAnImmediateLegEndsExhausted) {
    StrategyBatchLegOrder* last = leg(1, 2, 999);
    report(*last, order_status::Cancelled, 0);
    EXPECT_EQ(last->state, kLegNew) << "the 1,000th attempt still goes";
    worker->dequeueLegOrder(last);
    StrategyBatchLegOrder* l = leg(1, 2, 1000);
    drainLogLines(*worker);
    report(*l, order_status::Cancelled, 0);
    EXPECT_EQ(l->state, kLegRetryExhausted);
    EXPECT_FALSE(batchLegInFlight(*b, l->slot));
    EXPECT_FALSE(queued(l));
    EXPECT_TRUE(has(drainLogLines(*worker), "撤单重发已达1000次, 停止重发"));
}

TEST_F(AutoTradeReturns, AResendlessCancelEndsTheLegAndAPartFillFinishesItsBatch) {
    StrategyBatchLegOrder* idle = leg(1, 2);
    StrategyBatchLegOrder* other = leg(1, 2);
    EXPECT_FALSE(manager->onLegOrderCancelled(*idle, false));
    EXPECT_EQ(idle->state, kLegCancelled);
    EXPECT_FALSE(batchLegInFlight(*b, idle->slot));
    EXPECT_TRUE(batchHasInFlight(*b)) << "the other leg still works";
    other->trade_volume = 1;
    EXPECT_FALSE(manager->onLegOrderCancelled(*other, false));
    EXPECT_EQ(other->state, kLegSucc) << "done with what it traded";
    EXPECT_FALSE(batchHasInFlight(*b));
    EXPECT_FALSE(manager->onLegOrderCancelled(*other, true)) << "a final leg order is left alone";
    EXPECT_EQ(other->state, kLegSucc);
}

TEST_F(AutoTradeReturns, RestingOrdersAreRepostedAtMost200TimesAndNeverWhenPlacedByHand) {
    StrategyBatchLegOrder* resting = leg(1, 2, 0, 2);
    drainLogLines(*worker);
    for (int i = 1; i <= 200; ++i) {
        manager->repostLegOrderRemainder(a, *resting);
        ASSERT_TRUE(queued(resting)) << "re-post " << i;
        worker->dequeueLegOrder(resting);
    }
    EXPECT_EQ(resting->retry_count, 0) << "a resting re-post spends no send attempt";
    manager->repostLegOrderRemainder(a, *resting);
    EXPECT_EQ(resting->state, kLegRetryExhausted) << "the 201st";
    EXPECT_FALSE(queued(resting));
    EXPECT_TRUE(has(drainLogLines(*worker), "常驻重挂超上限(200), 停止重挂请人工处置"));

    StrategyBatchLegOrder* byHand = leg(1, 2, 0, 2);
    manager->repostLegOrderRemainder(nullptr, *byHand);
    EXPECT_FALSE(queued(byHand));
    EXPECT_EQ(byHand->state, kLegAccepted);
    EXPECT_TRUE(has(drainLogLines(*worker), "ManualGuadan 到达重发链(不应发生), 已拦截"));
}

TEST_F(AutoTradeReturns, ASpreadMakersLegIsPlacedAgainOnlyWhenImmediateAndEachReturnPollsItsBatches) {
    auto made = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(37));
    made->id = 3700;
    made->sequence = 37;
    copyFixedText(made->userId, "u1");
    copyFixedText(made->accountId, id.c_str());
    copyFixedText(made->contract, "rb2410");
    made->worker = worker.get();
    auto* maker = static_cast<tillerbay::ZRAutoTradeRestingOrder_SpreadTier*>(
        worker->autoTrades().registerForContract("rb2410", std::move(made)));
    s->autotrade_id = 3700;
    const struct {
        int priceMode, state;
        bool placedAgain;
    } cases[] = {
        {1, kLegNew, true},         // immediate: again at the best price
        {2, kLegCancelled, false},  // resting: the tier sends its next batch itself
    };
    for (const auto& k : cases) {
        StrategyBatchLegOrder* l = leg(1, 2, 0, k.priceMode);
        report(*l, order_status::Cancelled, 0);
        EXPECT_EQ(l->state, k.state) << k.priceMode;
        EXPECT_EQ(queued(l), k.placedAgain) << k.priceMode;
        EXPECT_EQ(batchLegInFlight(*b, l->slot), k.placedAgain) << k.priceMode;
        if (k.placedAgain) worker->dequeueLegOrder(l);
    }
    // The return that ends the tier's own batch (its one leg cancelled untraded): the poll lets the
    // batch go at once and the changed detail goes out.
    StrategyBatchOrder* own = worker->batchPool().acquire(640002);
    own->id = 640002;
    own->pStrategy = s;
    own->offset = kBatchOffsetOpen;
    own->direction = 1;
    StrategyBatchLegOrder* l =
        tools().createLegOrder(*own, &s->legs[0], 1, 2, 0, 3490, 2, kLegKindOrdinary, false);
    l->state = kLegAccepted;
    copyFixedText(l->order_sys_id, "SYS2");
    setBatchLegInFlight(*own, l->slot, true);
    maker->runs[0].batchId = own->id;
    while (worker->peekOutboundEvent() != nullptr) worker->popOutboundEvent();
    report(*l, order_status::Cancelled, 0);
    EXPECT_EQ(maker->runs[0].batchId, 0);
    bool detail = false;
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
        detail = detail || ev->code == 710;
        worker->popOutboundEvent();
    }
    EXPECT_TRUE(detail);
}

// The trader rests a buy from a line on the spread maker's own strategy; when that order is cancelled
// (the program's time-out of an auto-trade's resting order) the line ends at once and every view that
// shows it working is told so.
TEST_F(AutoTradeReturns, TraderRoomsALineRestedByHandOnAMakersStrategyEndsWithItsCancelledOrder) {
    auto made = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(37));
    made->id = 3701;
    copyFixedText(made->accountId, id.c_str());
    copyFixedText(made->contract, "rb2410");
    made->worker = worker.get();
    worker->autoTrades().registerForContract("rb2410", std::move(made));
    s->autotrade_id = 3701;
    line.id = 78;
    line.trigged_action = 3;
    line.trigged_position = 2;
    line.status = kTriggerStatusActive;
    restingLink(line, 0) = b;
    StrategyBatchLegOrder* l = leg(1, 2, 0, 2);
    lineSnapshots();
    report(*l, order_status::Cancelled, 0);
    EXPECT_EQ(line.status, kTriggerStatusCancelled);
    EXPECT_EQ(restingLink(line, 0), nullptr);
    EXPECT_GE(lineSnapshots(), 1) << "the ended line is published";
    EXPECT_EQ(l->state, kLegCancelled);
    EXPECT_FALSE(queued(l)) << "a resting order placed by hand is not placed again";
}

TEST_F(AutoTradeReturns, ALegWhoseSendsRanOutFinishesAFlatStrategy) {
    const struct {
        int position;
        int status;
    } cases[] = {{0, kStrategyForceClosed}, {1, kStrategyNormal}};
    for (const auto& k : cases) {
        StrategyBatchLegOrder* l = leg(1, 2);
        s->status = kStrategyNormal;
        s->accumulate_quantity = k.position;
        a->pendingManualStrategies = {s->id, 77};
        worker->applyLegOrderEvent(l, kLegRetryExhaust);
        drainLogLines(*worker);
        engine->onAutoTradeLegExhausted(*worker, *l);
        EXPECT_EQ(s->status, k.status) << k.position;
        EXPECT_EQ(l->state, kLegError);
        EXPECT_FALSE(batchLegInFlight(*b, l->slot));
        EXPECT_EQ(b->order_status[0], '5');
        EXPECT_EQ(a->pendingManualStrategies, (std::vector<int64_t>{77}));
        EXPECT_TRUE(has(drainLogLines(*worker), "下单重试超过上限次数[10]，订单取消."));
    }
}

TEST_F(AutoTradeReturns, ARestingBatchsLineIsStoredWhenItsStatusChangesAndItsCancelledOrderRestsAgain) {
    StrategyBatchLegOrder* l = leg(1, 2, 0, 2);
    line.id = 77;
    lineSnapshots();
    report(*l, order_status::Accepted, 0);
    EXPECT_EQ(line.order_status[0], '3');
    EXPECT_EQ(lineSnapshots(), 1) << "a changed status is stored and published";
    report(*l, order_status::Accepted, 0);
    EXPECT_EQ(lineSnapshots(), 0) << "the same status again is not";
    drainLogLines(*worker);
    report(*l, order_status::PartCancelled, 1);
    EXPECT_EQ(line.order_status[0], '2');
    EXPECT_EQ(line.tradedVolume, 1);
    EXPECT_TRUE(queued(l)) << "the rest rests again";
    EXPECT_EQ(line.status, 0) << "active again under the re-post";
    EXPECT_TRUE(has(drainLogLines(*worker), "手 策略["));
}

TEST_F(AutoTradeReturns, TheEndOfABatchsLegOrderClearsTheAutoTradesPendingMarksAndCountsItsTrade) {
    auto& kind = *static_cast<tillerbay::ZRAutoTradeImmediateOrderBase*>(a);
    s->autoTradeSlot = 3;
    a->pendingManualStrategies = {s->id, 77};
    a->pendingSlotMask = (1u << 3) | (1u << 5);
    a->manualOrdersInFlight = 1;
    StrategyBatchLegOrder* first = leg(1, 1);
    engine->onLegFill(*worker, *first, trade(*first, 3502), 0, 0);
    EXPECT_EQ(a->pendingManualStrategies, (std::vector<int64_t>{77}));
    EXPECT_EQ(a->pendingSlotMask, 1u << 5);
    EXPECT_EQ(a->manualOrdersInFlight, 1) << "another slot still waits";
    EXPECT_EQ(kind.longPosition, 1) << "the buy that opened counts";
    s->autoTradeSlot = 5;
    StrategyBatchLegOrder* second = leg(1, 2);
    engine->onLegFill(*worker, *second, trade(*second, 3502), 0, 0);
    EXPECT_EQ(a->pendingSlotMask, 0u);
    EXPECT_EQ(a->manualOrdersInFlight, 0);
    EXPECT_EQ(kind.longPosition, 3);
}

TEST_F(AutoTradeReturns, AnImmediateOrderPlacedByHandShowsItsReportsOnItsLineAndIsPlacedAgainWhenCancelled) {
    byHand();
    line.id = 78;
    line.trigged_action = kTriggerActionBuy;
    line.trigged_position = 2;
    const struct {
        int status, traded;
        char shown;
        int snapshots;
        bool placedAgain;
    } cases[] = {
        {order_status::Accepted, 0, '3', 0, false},      // nothing counted: not stored
        {order_status::PartTraded, 1, '1', 1, false},    // the traded volume is stored
        {order_status::PartCancelled, 1, '2', 1, true},  // counted, and the rest goes again
        {order_status::Cancelled, 0, '5', 0, true},      // again at the best price
        {order_status::AllTraded, 2, '0', 1, false},
    };
    for (const auto& k : cases) {
        StrategyBatchLegOrder* l = leg(1, 2);
        l->trade_volume = k.traded;
        line.status = 1;
        line.tradedVolume = 0;
        lineSnapshots();
        report(*l, k.status, k.traded);
        EXPECT_EQ(line.order_status[0], k.shown) << k.status;
        EXPECT_EQ(line.tradedVolume, k.traded) << k.status;
        EXPECT_EQ(line.status, 1) << "a fired line stays fired, re-post or not: " << k.status;
        EXPECT_EQ(lineSnapshots(), k.snapshots) << k.status;
        EXPECT_EQ(queued(l), k.placedAgain) << k.status;
        if (k.placedAgain) {
            EXPECT_EQ(l->state, kLegNew);
            EXPECT_EQ(l->price, 3502) << "at the ask";
            worker->dequeueLegOrder(l);
        }
    }
}

TEST_F(AutoTradeReturns, AResendlessOrderPlacedByHandEndsWithItsCancellation) {
    byHand();
    // A multi-leg strategy's resting batch without a line of its own.
    b->triggerLine = nullptr;
    StrategyBatchLegOrder* l = leg(1, 2, 0, 2);
    report(*l, order_status::Cancelled, 0);
    EXPECT_EQ(l->state, kLegCancelled);
    EXPECT_FALSE(queued(l));
    EXPECT_FALSE(batchLegInFlight(*b, l->slot));
    EXPECT_EQ(b->order_status[0], '5');
}

}  // namespace
