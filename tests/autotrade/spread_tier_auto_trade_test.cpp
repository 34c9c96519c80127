// The spread market maker: its stored texts, the batches of a round (doubling after each completed
// one, capped, one in flight), the cancel of a leg resting too far from the market, the price-limit
// guard and the stop of new openings on an exposed batch.

#include "../strategy/strategy_engine_fixture.h"
#include "auto_trade_test_support.h"

#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "autotrade/auto_trade_factory.h"
#include "core/byte_fields.h"
#include "db/async_db_writer.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "autotrade/spread_tier_texts.h"
#include "backend/worker/leg_order_working.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "shared/autotrade_model/auto_trade_context.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/records/commission_ratios.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"

using tillerbay::SpreadTierStatistics;
using tillerbay::SpreadTierTable;
using tillerbay::ZRAutoTradeRestingOrder_SpreadTier;

namespace {

TEST(SpreadTierAutoTradeTexts, TiersAreReadWhileGroupsAreWhole) {
    // In the text the direction comes first, the price second and the enabled flag last, while the
    // struct initialisers below put the price last.
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"1,500,7,3,0,1;-1,620.5,2,4,1,0;", 2},
        {"1,500,7,3,0,1;-1,620.5,2,4,1,0", 2},  // the last group without ";" is still taken
        {"1,500,7,3,0,1-1,620.5,2,4,1,0;", 1},  // no ";" after a group ends the list
        {"1,500,7,3;-1,620.5,2,4,1,0;", 0},      // a group short of values
        {"", 0},
    };
    for (const auto& k : cases) EXPECT_EQ(tillerbay::parseSpreadTiers(k.text).count, k.count) << k.text;
    SpreadTierTable full;
    // The loop is bounded by the table size as well as by 14, so with 12 tiers the last index is
    // 11 and its price is 500 + 11 = 511.
    for (int i = 0; i < 14 && i < tillerbay::kSpreadTierCount; ++i) full.tiers[i] = {1, 1, 7, 3, 2, 500.0 + i};
    full.count = tillerbay::kSpreadTierCount;
    // One more group is appended to a list that is already full. It has to be dropped without
    // overwriting the last tier, whose price must still read 511 and not 1.
    const SpreadTierTable back = tillerbay::parseSpreadTiers(tillerbay::formatSpreadTiers(full) + "1,1,1,1,1,1;");
    ASSERT_EQ(back.count, tillerbay::kSpreadTierCount) << "at most 12";
    EXPECT_EQ(back.tiers[11].price, 511.0);
    EXPECT_EQ(back.tiers[11].roundRuleTicks, 2);
    const SpreadTierTable second = tillerbay::parseSpreadTiers("-1,620.5,2,4,1,0;");
    EXPECT_EQ(second.tiers[0].direction, -1);
    EXPECT_EQ(second.tiers[0].enabled, 0);
}

TEST(SpreadTierAutoTradeTexts, StatisticsOfAnotherVersionOrCutShortAreZero) {
    SpreadTierStatistics s;
    s.counters[0] = 3;
    s.counters[7] = 9;
    s.fees = 12.5;
    s.tradedVolume = 14;
    s.lastOpenSpread = 401.25;
    std::snprintf(s.tradingDay, sizeof s.tradingDay, "20240610");
    const std::string text = tillerbay::formatSpreadStatistics(s);
    const SpreadTierStatistics back = tillerbay::parseSpreadStatistics(text);
    EXPECT_EQ(back.counters[7], 9);
    EXPECT_EQ(back.tradedVolume, 14);
    EXPECT_EQ(back.lastOpenSpread, 401.25);
    EXPECT_STREQ(back.tradingDay, "20240610");
    // The first text changes only the leading version, which discards everything. The second has a
    // day of 0, which reads as empty, and the third a ten-character day, which is cut to its first
    // eight. The last has too few fields, so even the counters it does hold are dropped.
    const struct {
        std::string text;
        int firstCounter;
        const char* day;
    } cases[] = {
        {"2" + text.substr(1), 0, ""},
        {"1|1|2|3|4|5|6|7|8|0|0|0|0|5|0|0|0", 1, ""},
        {"1|1|2|3|4|5|6|7|8|0|0|0|0|5|0|0|2024061012", 1, "20240610"},
        {"1|1|2|3", 0, ""},
    };
    for (const auto& k : cases) {
        const SpreadTierStatistics r = tillerbay::parseSpreadStatistics(k.text);
        EXPECT_EQ(r.counters[0], k.firstCounter) << k.text;
        EXPECT_STREQ(r.tradingDay, k.day) << k.text;
    }
}

// Sets up the maker of kind 37 with rb2410 as leg A and m2409 as leg B, and a single buy tier
// whose state is in runs[0]. The first quotes give a spread of 3600 - 3200 = 400, below the tier's
// price of 500, so one step is enough to open.
struct SpreadTierFixture : EngineFixture {
    // Empty once the constructor has registered the maker with the worker, so the tests go through
    // the plain pointer below.
    std::unique_ptr<ZRAutoTradeRestingOrder_SpreadTier> owned;
    ZRAutoTradeRestingOrder_SpreadTier* a = nullptr;
    SpreadTierFixture() {
        // No real sink is connected: the tests read and empty the outbound queue themselves with
        // peekOutboundEvent and popOutboundEvent.
        worker->setEventSinkAttached(true);
        owned.reset(static_cast<ZRAutoTradeRestingOrder_SpreadTier*>(tillerbay::makeAutoTradeKind(37)));
        owned->id = 3701;
        owned->sequence = 3701;
        copyFixedText(owned->userId, "u1");
        copyFixedText(owned->accountId, id.c_str());
        copyFixedText(owned->contract, "rb2410");
        copyFixedText(owned->contractB, "m2409");
        owned->isEnabled = 1;
        owned->isCanOpen = 1;
        // A buy tier, enabled, with a target of 7 lots at a spread of 500.
        owned->table.tiers[0] = {1, 1, 7, 5, 0, 500.0};
        owned->table.count = 1;
        // Zero means no cap, so batches can double freely until a test sets a limit.
        owned->maxInsertVolume = 0;
        owned->worker = worker.get();
        // Taken before the move below, which leaves the owning pointer null.
        a = owned.get();
        worker->autoTrades().registerForContract("rb2410", std::move(owned));
        a->onInit(worker.get(), info("rb2410"));
        quote(3600, 3200);
    }
    ~SpreadTierFixture() override { worker->setEventSinkAttached(false); }
    // Last prices of the legs (bid one tick under, ask one over); leg B's upper limit when given.
    void quote(double legA, double legB, double upperB = 1e6) {
        tick("rb2410", legA - 1, legA + 1, legA);
        TickMap& map = backendTickMaps[worker->exchangeType()];
        // The second contract has to be registered in the tick map before its ticks are published.
        register_contract(map, "m2409");
        QKTick t;
        std::memset(&t, 0, sizeof t);
        copyFixedText(t.instrumentId, "m2409");
        t.bidPrice1 = legB - 1;
        t.askPrice1 = legB + 1;
        t.lastPrice = legB;
        // The default of 1e6 keeps leg B far from its limit; passing 3202 with a price of 3200
        // brings it within two ticks.
        t.upperLimitPrice = upperB;
        t.lowerLimitPrice = 0.01;
        map.publish(t);
        map.publish(t);
    }
    // Runs one market-data step at the current wall-clock time, not at a simulated market time.
    void step() {
        tillerbay::AutoTradeContext c;
        c.worker = worker.get();
        c.time = worker->nowWallSeconds();
        a->onMarketData(c);
    }
    // A new object of the same id, user and account with what its stored row holds.
    std::unique_ptr<ZRAutoTradeRestingOrder_SpreadTier> loadStored() {
        auto stored = std::unique_ptr<ZRAutoTradeRestingOrder_SpreadTier>(
            static_cast<ZRAutoTradeRestingOrder_SpreadTier*>(tillerbay::makeAutoTradeKind(37)));
        // Identity fields are set by hand before loading. contractB is deliberately left out, so
        // finding m2409 in it later proves that it came from the stored row.
        stored->id = 3701;
        copyFixedText(stored->contract, "rb2410");  // from the auto-trade's own row
        copyFixedText(stored->userId, "u1");
        copyFixedText(stored->accountId, id.c_str());
        stored->loadParams(&programDatabase());
        return stored;
    }
    // Looks the batch up afresh on each call, because a poll can end one batch and send the next
    // under a new id. A pointer kept across a poll may refer to the old batch.
    StrategyBatchOrder* batch() { return worker->batchPool().find(a->runs[0].batchId); }
    // The batch in flight ends as given; the poll follows it. The volumes of the batches sent.
    std::vector<int> completeBatches(int count) {
        std::vector<int> volumes;
        for (int i = 0; i < count && a->runs[0].batchId != 0; ++i) {
            // The volume is noted before the poll, which replaces the run's batch when it sends
            // the next one. The loop ends early when no batch follows: asking for 5 gives only 1,
            // 2 and 4, since those already make the target of 7.
            volumes.push_back(a->runs[0].batchVolume);
            batch()->state = kBatchCompleted;
            a->pollTierBatches();
        }
        return volumes;
    }
};

using SpreadTierAutoTrade = SpreadTierFixture;

TEST_F(SpreadTierAutoTrade, DoublesCompletedBatchesUpToTheTargetAndTheCap) {
    step();
    ASSERT_NE(a->runs[0].roundId, 0) << "a round is armed";
    ASSERT_NE(a->runs[0].batchId, 0) << "spread 400 is under the buy tier's 499";
    EXPECT_EQ(completeBatches(5), (std::vector<int>{1, 2, 4}));
    EXPECT_FALSE(a->runs[0].open.active) << "7 of 7 done";
    EXPECT_EQ(a->runs[0].batchesSent, 3);

    // Clears the progress of the first open and the round's position, so the next step starts
    // again on a full 7 lots.
    a->runs[0].open.reset();
    a->maxInsertVolume = 2;
    tools().findStrategy(a->runs[0].roundId)->accumulate_quantity = 0;
    step();
    // The doubling stops at the cap, and 1 + 2 + 2 + 2 still reaches the target of 7 exactly.
    EXPECT_EQ(completeBatches(6), (std::vector<int>{1, 2, 2, 2})) << "capped at 2";
}

TEST_F(SpreadTierAutoTrade, CancelsALegRestingFartherThanTheWait) {
    a->legPriceModeB = 1;  // a priced leg: leg A rests at its own price, leg B follows at the market
    step();
    StrategyBatchOrder* b = batch();
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->legOrderCount, 1);
    StrategyBatchLegOrder* leg = b->legOrders[0];
    // The lines below treat this order as the resting leg A, so its contract, direction and price
    // mode are checked first.
    ASSERT_STREQ(leg->leg->contract, "rb2410");
    ASSERT_EQ(leg->direction, 1) << "leg A is bought";
    ASSERT_EQ(leg->priceMode, 2) << "leg A rests";
    // No counter answers here, so acceptance is written by hand: the leg's state, price and
    // exchange order id, and the batch waiting for its fill.
    leg->state = kLegAccepted;
    leg->price = 3599;  // at the best bid
    copyFixedText(leg->order_sys_id, "SYS-1");
    b->state = kBatchWaitingFill;
    // Dropped so that the counts below cover only the polls that follow.
    trader->cancels.clear();
    a->pollTierBatches();
    worker->dispatchSendQueues();
    EXPECT_TRUE(trader->cancels.empty()) << "resting at the market";
    // The bid goes from 3599 to 3601 while the order stays at 3599, a distance of 2 against a wait
    // of 1.
    quote(3602, 3200);  // the bid moves two ticks away
    a->pollTierBatches();
    worker->dispatchSendQueues();
    ASSERT_EQ(trader->cancels.size(), 1u) << "two ticks away with a wait of one";
    EXPECT_EQ(trader->cancels[0], "SYS-1");
    EXPECT_EQ(leg->state, kLegCancelling);
}

// The re-pricing cancel names the order as the counter knows it (its exchange order id and the
// contract's exchange, so the counter finds it), is said in the operation log, and is never sent for
// an immediate leg order, which crosses the book and ends by itself.
TEST_F(SpreadTierAutoTrade, TraderRoomsItsRepricingCancelNamesTheRestingOrderOnly) {
    struct Case {
        int legPriceModeB;
        bool cancelled;
    };
    // Both cases see the same two-tick move and differ only in leg B's price mode, so the mode
    // alone decides whether a cancel goes out.
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        a->legPriceModeB = c.legPriceModeB;
        // Forgets the previous case's round and batch, since a batch still in flight would keep
        // step from sending a new one.
        a->runs[0] = {};
        quote(3600, 3200);
        step();
        StrategyBatchOrder* b = batch();
        ASSERT_NE(b, nullptr) << c.legPriceModeB;
        StrategyBatchLegOrder* leg = b->legOrders[0];
        leg->state = kLegAccepted;
        leg->price = 3599;
        copyFixedText(leg->order_sys_id, "SYS-7");
        b->state = kBatchWaitingFill;
        trader->cancels.clear();
        trader->cancelExchanges.clear();
        // Empties the log first, so the line searched for below can only come from this case's
        // poll.
        drainLogLines(*worker);
        quote(3602, 3200);
        a->pollTierBatches();
        worker->dispatchSendQueues();
        if (!c.cancelled) {
            EXPECT_TRUE(trader->cancels.empty()) << "an immediate leg order is not re-priced";
            EXPECT_NE(leg->state, kLegCancelling);
            continue;
        }
        ASSERT_EQ(trader->cancels.size(), 1u);
        EXPECT_EQ(trader->cancels[0], "SYS-7");
        EXPECT_EQ(trader->cancelExchanges[0], "SHFE") << "the contract's exchange";
        EXPECT_NE(legOrderTimes(*leg).cancelSentMs, 0);
        // Both pieces of text must be in the same log line: the re-pricing cancel of the rb2410
        // buy, and its order id.
        bool said = false;
        for (const std::string& t : drainLogLines(*worker))
            said = said || (t.find("改价撤单 rb2410 买挂单") != std::string::npos && t.find("报单[SYS-7]") != std::string::npos);
        EXPECT_TRUE(said);
        // The cancelled order ends; the batch goes and the next round is free to send.
        leg->state = kLegCancelled;
        b->state = kBatchErrorNoExposure;
        a->pollTierBatches();
    }
}

// 算法交易's 盈亏 of the maker is its closed rounds' total and what its open round makes at the
// market, sent again whenever the open round's result moves, also while the maker is stopped.
TEST_F(SpreadTierAutoTrade, TraderRoomsItsProfitIncludesTheOpenRound) {
    a->table.count = 0;  // no signal: only the round's result changes
    a->totalFinalGainLoss = 40;
    a->runs[0] = {};
    // The round is built by hand with both legs, so the test can set its gain and commission
    // directly without any orders.
    FutureStrategy* round = strategy({{"rb2410", 1, 1}, {"m2409", -1, 1}});
    round->status = kStrategyNormal;
    a->runs[0].roundId = round->id;
    // Counts the detail events (code 710) and empties the whole queue as it goes, so each call
    // covers only what was sent since the last one. The calls that ignore the result are there
    // just to discard earlier events.
    const auto detailsSent = [&] {
        int n = 0;
        while (const StreamEvent* ev = worker->peekOutboundEvent()) {
            n += ev->code == 710 ? 1 : 0;
            worker->popOutboundEvent();
        }
        return n;
    };
    // Reads the profit through the detail a client is shown, because totalFinalGainLoss on the
    // maker itself holds the closed rounds only.
    const auto shownProfit = [&] {
        tillerbay::ZRAutoTradeData shown{};
        tillerbay::fillAutoTradeDetail(*a, shown);
        return shown.totalFinalGainLoss;
    };
    step();
    detailsSent();
    round->offset_gain_loss = -120;
    round->accumulate_commission = 5;
    // Stopped before the step, to show that a disabled maker still reports its open round.
    a->isEnabled = 0;
    step();
    EXPECT_GT(detailsSent(), 0) << "the moved result is sent";
    // The round makes -120 less 5 commission, which is -125, so 40 becomes -85.
    EXPECT_DOUBLE_EQ(shownProfit(), 40 - 125);
    step();
    EXPECT_EQ(detailsSent(), 0) << "an unchanged result is not sent again";
    // A fill re-values the round; no tick of leg A follows it (a stopped maker's last leg filled).
    round->offset_gain_loss = -90;
    StrategyBatchLegOrder leg{};
    QKTradeData trade{};
    // The leg and trade are blank on purpose: the new result comes from the round's own figures,
    // now -90 - 5 = -95.
    a->onTrade(leg, trade);
    EXPECT_GT(detailsSent(), 0) << "the fill's result is sent without waiting for a tick";
    EXPECT_DOUBLE_EQ(shownProfit(), 40 - 95);
    // A fee booked at 0 before the rates came is charged once they are known, the market still.
    round->strategy_type = 1;
    // Charging the fee later is not told which maker is concerned, so the round has to carry its
    // id.
    round->autotrade_id = a->id;
    round->accumulate_quantity = 1;  // the round holds its lot
    ContractTradeInfo* rb = info("rb2410");
    // Kept so that the contract's own rates can be restored once the fee has been charged.
    const CommissionRatios before = commissionRatiosOf(*rb);
    CommissionRatios rates;
    rates.openByVolume = rates.closeByVolume = rates.closeTodayByVolume = 1.0;
    // Blank rates stand for the time before the real ones are known, so the trade's fee has to
    // wait.
    setCommissionRatios(*rb, CommissionRatios{});
    std::snprintf(trade.InstrumentID, sizeof trade.InstrumentID, "rb2410");
    trade.Volume = 1;
    tools().noteFeeAwaitingRates(*round, round->legs[0], trade, -36000, 0, 0);
    detailsSent();
    setCommissionRatios(*rb, rates);
    tools().chargeFeesAwaitingRates();
    EXPECT_EQ(tools().feesAwaitingRates(), 0u);
    EXPECT_GT(detailsSent(), 0) << "the charged fee's result is sent without waiting for a tick";
    // One lot at 1.0 per lot raises the commission from 5 to 6, and -90 - 6 = -96.
    EXPECT_DOUBLE_EQ(shownProfit(), 40 - 96);
    setCommissionRatios(*rb, before);
    round->status = kStrategyClosed;  // its final result is then in the total
    // Only the open round is added to the total at display time. The test never books this round's
    // result into the total, so closing it brings the figure back to 40.
    EXPECT_DOUBLE_EQ(shownProfit(), 40);
}

TEST_F(SpreadTierAutoTrade, OpensNothingNearAPriceLimitButStillCloses) {
    quote(3600, 3200, 3202);
    step();
    // The limit guard holds back the batch only; the round itself is still armed.
    ASSERT_NE(a->runs[0].roundId, 0);
    EXPECT_EQ(a->runs[0].batchId, 0) << "leg B two ticks under its upper limit";
    FutureStrategy* round = tools().findStrategy(a->runs[0].roundId);
    // The position is set by hand, since nothing was opened and the close check needs something to
    // close.
    round->accumulate_quantity = 2;
    quote(4200, 3200, 3202);  // spread 1000 reaches the tier's take-profit
    step();
    EXPECT_TRUE(a->runs[0].close.active) << "the close check still runs";
    // The close covers all that the round holds, the 2 lots set above.
    EXPECT_EQ(a->runs[0].close.target, 2);
    EXPECT_FALSE(a->runs[0].open.active);
}

TEST_F(SpreadTierAutoTrade, StopsOpeningOnAnExposedBatch) {
    step();
    ASSERT_NE(batch(), nullptr);
    // Marks the batch as ended with its legs out of balance, the case in which further openings
    // must stop.
    batch()->state = kBatchErrorExposed;
    while (worker->peekOutboundEvent()) worker->popOutboundEvent();
    a->pollTierBatches();
    EXPECT_EQ(a->isCanOpen, 0);
    // The run lets go of the failed batch, so the step below is not held back by a batch in
    // flight.
    EXPECT_EQ(a->runs[0].batchId, 0);
    bool statusSent = false;
    // Reads the queue to its end and looks for the status event (type 4, code 700), which tells
    // clients that opening was switched off.
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
        statusSent = statusSent || (ev->type == 4 && ev->code == 700);
        worker->popOutboundEvent();
    }
    EXPECT_TRUE(statusSent);
    // The spread is still the 400 that opened a batch at the start of the test, so only the
    // cleared isCanOpen can prevent another.
    step();
    EXPECT_EQ(a->runs[0].batchId, 0) << "no new opening";
}

TEST_F(SpreadTierAutoTrade, KeepsItsSettingsAndShowsThemInTheDetail) {
    a->ovTickB = 2;
    a->statistics.tradedVolume = 6;
    a->saveSpreadAutotrade();
    // This test starts no database writer and expects the row to be readable as soon as the save
    // returns. With a writer running, the save is only handed over, as the next test shows.
    auto loaded = loadStored();
    EXPECT_STREQ(loaded->contractB, "m2409");
    EXPECT_EQ(loaded->ovTickB, 2);
    EXPECT_EQ(loaded->table.count, 1);
    EXPECT_EQ(loaded->table.tiers[0].price, 500.0);
    EXPECT_EQ(loaded->statistics.tradedVolume, 6);
    EXPECT_EQ(loaded->displayName(), "rb2410xm2409");

    auto detail = std::make_unique<tillerbay::ZRAutoTradeData>();
    tillerbay::fillAutoTradeDetail(*loaded, *detail);
    // Fields are read at fixed byte offsets rather than by name, so moving or resizing anything
    // ahead of them fails here even though the code still compiles.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(detail.get());
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 15224), "m2409");
    EXPECT_EQ(numberAt<int32_t>(bytes, 15260), 1);
    EXPECT_EQ(numberAt<int32_t>(bytes, 15284), 2);
    EXPECT_EQ(numberAt<double>(bytes, 15328 + 16), 500.0);
    EXPECT_EQ(numberAt<int32_t>(bytes, 15904 + 64), 6);

    loaded->deleteParams(&programDatabase());
    auto gone = loadStored();
    EXPECT_EQ(gone->table.count, 0) << "no row leaves the defaults";
}

TEST_F(SpreadTierAutoTrade, ItsRowAndStatisticsAreWrittenByTheDatabaseWriter) {
    startAsyncDbWriters();
    AsyncDBWriter* writer = g_async_db_writer.load();
    ASSERT_NE(writer, nullptr);
    // The writer's thread is held by a first task: what the object hands over waits behind it.
    std::promise<void> holding, release;
    // A shared_future can be copied along with the task that captures it, which a plain future
    // cannot.
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(writer->tryPostTask([&holding, released] {
        holding.set_value();
        released.wait();
    }));
    // After this wait the writer's thread is known to be inside the held task and can write
    // nothing until it is released.
    holding.get_future().wait();
    // Loads a new object each time, so the pair shows what the database holds and not what the
    // maker has in memory. Without a row both values are 0.
    auto stored = [&] {
        auto row = loadStored();
        return std::pair{row->ovTickB, row->statistics.tradedVolume};
    };

    a->ovTickB = 4;
    a->saveSpreadAutotrade();
    a->statistics.tradedVolume = 9;
    a->statisticsDirty = true;
    // A last save at time 0 makes the statistics overdue, so the next step has to save them.
    a->lastStatisticsSaveMs = 0;
    step();  // the statistics are saved when due
    // The flag is cleared when the statistics are handed to the writer, not when they are written:
    // the database still shows nothing at this point.
    EXPECT_FALSE(a->statisticsDirty);
    EXPECT_EQ(stored(), (std::pair{0, 0})) << "nothing written on the worker's thread";

    release.set_value();
    std::promise<void> drained;
    // Posted behind the row and the statistics, so once this task has run both of them have been
    // written.
    writer->postTask([&drained] { drained.set_value(); });
    drained.get_future().wait();
    // The 4 comes from the row and the 9 from the later statistics, as the volume was still unset
    // when the row was saved.
    EXPECT_EQ(stored(), (std::pair{4, 9})) << "the row, then its statistics, in order";
    stopBackendDbWriter();
    stopUiDbWriter();
}

TEST_F(SpreadTierAutoTrade, JudgesAnEndedBatchByEachLegsVolumeOverItsRatio) {
    // With a ratio of one lot of A to two of B, traded volumes of 1 and 2 match (1/1 = 2/2), while
    // 1 and 1 leave leg B half done.
    a->legNumB = 2;
    const struct {
        int tradedA, tradedB;
        bool balanced;
    } cases[] = {{1, 2, true}, {1, 1, false}};
    for (const auto& k : cases) {
        // Each case starts able to open and without progress, whatever the case before it left
        // behind.
        a->isCanOpen = 1;
        a->runs[0].open.reset();
        step();
        StrategyBatchOrder* b = batch();
        ASSERT_NE(b, nullptr);
        FutureStrategy* round = tools().findStrategy(a->runs[0].roundId);
        StrategyBatchLegOrder* legA = b->legOrders[0];
        // The batch has only leg A's order so far, so leg B's is taken from the pool by hand, with
        // an id well away from leg A's.
        StrategyBatchLegOrder* legB = worker->legOrderPool().acquire(legA->id + 100000);
        ASSERT_NE(legB, nullptr);
        legB->leg = &round->legs[1];
        legB->pBatchOrder = b;
        b->legOrders[1] = legB;
        b->legOrderCount = 2;
        legA->trade_volume = k.tradedA;
        legB->trade_volume = k.tradedB;
        legA->state = legB->state = kLegSucc;
        // The batch is left idle with a finish time instead of a completed or error state, so the
        // poll has to judge it from the legs' traded volumes.
        b->state = kBatchIdle;
        b->finishTime = worker->nowWallSeconds();
        a->pollTierBatches();
        EXPECT_EQ(a->isCanOpen, k.balanced ? 1 : 0) << k.tradedA << "/" << k.tradedB;
        if (k.balanced) {
            EXPECT_EQ(a->runs[0].open.done, 1);
            EXPECT_NE(a->runs[0].batchId, 0) << "the next batch goes at once";
            // The batch that followed at once is ended without exposure, so nothing is in flight
            // when the next case steps.
            batch()->state = kBatchErrorNoExposure;
            a->pollTierBatches();
        }
        // The order goes back to the pool and the count drops to one, so the batch no longer
        // counts it among its legs.
        worker->legOrderPool().release(legB);
        b->legOrderCount = 1;
    }
}

TEST_F(SpreadTierAutoTrade, TakesATriggerLineSignalOfItsRoundOnly) {
    // With opening switched off, the step arms a round but sends no batch, which leaves the
    // single-batch gate free for the cases below.
    a->isCanOpen = 0;
    step();  // armed, nothing opened
    FutureStrategy* round = tools().findStrategy(a->runs[0].roundId);
    ASSERT_NE(round, nullptr);
    FutureStrategy* other = strategy({{"rb2410", 1, 1}});
    // The cases share one maker and their order matters. The sixth is accepted, shown by an empty
    // refusal, and sends a batch; the seventh repeats the same signal and is refused because that
    // batch is in flight. The -1 signal is refused as the round holds nothing to close.
    const struct {
        FutureStrategy* strategy;
        int direction;
        int enabled, canOpen;
        const char* refusal;
    } cases[] = {
        {nullptr, 1, 1, 1, "策略为空"},
        {other, 1, 1, 1, "线所在策略不是任何挡位的当前轮(轮终线亡)"},
        {round, 1, 0, 1, "对象已停用"},
        {round, 1, 1, 0, "对象停开新仓(isCanOpen=关)"},
        {round, -1, 1, 1, "无持仓可平"},
        {round, 1, 1, 1, ""},
        {round, 1, 1, 1, "已有在途批(单批闸)"},
    };
    for (const auto& k : cases) {
        a->isEnabled = k.enabled;
        a->isCanOpen = k.canOpen;
        EXPECT_EQ(a->onTierTriggerLineSignal(k.strategy, k.direction), k.refusal) << k.refusal;
    }
    EXPECT_NE(a->runs[0].batchId, 0) << "the open signal sent a batch";
    // Side 0 is the opening side, as expected of a signal in the round's own direction.
    EXPECT_EQ(a->runs[0].batchSide, 0);
}

}  // namespace
