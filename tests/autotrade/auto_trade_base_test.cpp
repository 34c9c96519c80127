// The auto-trade object and its services on a worker: the factory by type code, the working hours,
// the strategy made for an order (its name, legs, stops and index entry), the 64-entry strategy index
// and the snapshot copy.

#include "../strategy/strategy_engine_fixture.h"

#include <memory>

#include "autotrade/auto_trade_base.h"
#include "auto_trade_test_support.h"
#include "db/id_manager.h"
#include "core/code_page.h"
#include "shared/autotrade_model/auto_trade_context.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/strategy_model/future_strategy.h"

using tillerbay::ZRAutoTrade;

namespace {

TEST(AutoTradeBaseFactory, KnownCodesGiveAnObjectOfTheirTypeOthersNone) {
    for (int code : {3, 10, 16, 0, 99}) {
        std::unique_ptr<ZRAutoTrade> a(tillerbay::createAutoTradeByType(code));
        EXPECT_EQ(a, nullptr) << code;
    }
    for (int code : {1, 2, 4, 5, 6, 35, 36, 37}) {
        // The factory hands over a raw pointer that the caller owns; for an unknown code it is
        // null.
        std::unique_ptr<ZRAutoTrade> a(tillerbay::createAutoTradeByType(code));
        ASSERT_NE(a, nullptr) << code;
        EXPECT_EQ(a->autotradeType, code);
        // Minus one is neither ready nor not ready, so the first readiness found counts as a
        // change and gets reported.
        EXPECT_EQ(a->lastReadyState, -1);
        EXPECT_EQ(a->tickListLength, 1);
    }
    std::unique_ptr<ZRAutoTrade> plain(tillerbay::createAutoTradeByType(5));
    tillerbay::AutoTradeContext context;
    EXPECT_EQ(plain->onMarketData(context), 0) << "the settings-only object never trades";
    EXPECT_TRUE(plain->isReady());
}

TEST(AutoTradeBaseWorkingHours, PiecesBecomeHhmmPairs) {
    const struct {
        const char* text;
        std::vector<std::pair<int32_t, int32_t>> pairs;
    } cases[] = {
        {"0900-1130;1330-1500", {{900, 1130}, {1330, 1500}}},
        {"", {}},
        {"2100-0230", {{2100, 230}}},
        {"0900-1130;;x-y;1330-1500", {{900, 1130}, {1330, 1500}}},
    };
    // Empty pieces and pieces without numbers are skipped and the rest kept. A range over midnight
    // stays one pair whose end is below its start: "2100-0230" gives 2100 and 230, so code reading
    // the pairs can't assume that they ascend.
    for (const auto& k : cases) {
        ZRAutoTrade a;
        // A leftover pair shows that parsing replaces the earlier hours, also when the text is
        // empty.
        a.workingHours = {{1, 2}};
        a.workingHoursConfig = k.text;
        a.parseWorkingHours();
        EXPECT_EQ(a.workingHours, k.pairs) << k.text;
    }
}

TEST(AutoTradeBaseClock, HhmmFollowsTheExchangeClock) {
    // 2024-06-03 03:31:00 UTC is 11:31 in China.
    const int64_t t = 1717385460;
    EXPECT_EQ(tillerbay::autoTradeHhmm(t, 4), 1131);
    EXPECT_EQ(tillerbay::autoTradeHhmm(t, 7), 331);
    // 03:31 UTC plus 16:29 is 20:00 UTC, which is 28:00 in China and so 04:00 the next day,
    // written 400.
    EXPECT_EQ(tillerbay::autoTradeHhmm(t + 16 * 3600 + 29 * 60, 0), 400) << "wraps past midnight";
}

TEST(AutoTradeBaseCopy, ASnapshotHasNoRuleSetAndLeavesTheOriginalIntact) {
    ZRAutoTrade a;
    a.id = 9;
    a.ensureRuleSet().a1 = 12;
    a.strategyIds[0] = 77;
    a.strategyIdCount = 1;
    a.pendingManualStrategies = {5, 6};
    {
        // The copy is destroyed before the original's rule set is read again; had the two shared
        // one rule set, it would be gone by then.
        auto copy = std::make_unique<ZRAutoTrade>(a);
        EXPECT_EQ(copy->ruleSet, nullptr);
        EXPECT_EQ(copy->id, 9);
        EXPECT_EQ(copy->strategyIdCount, 1);
        EXPECT_EQ(copy->strategyIds[0], 77);
        EXPECT_EQ(copy->pendingManualStrategies, a.pendingManualStrategies);
    }
    ASSERT_NE(a.ruleSet, nullptr);
    EXPECT_EQ(a.ruleSet->a1, 12);
}

struct AutoTradeBase : EngineFixture {
    std::unique_ptr<ZRAutoTrade> autoTrade(const char* group, int32_t sequence) {
        std::unique_ptr<ZRAutoTrade> a(new ZRAutoTrade());
        // The id follows from the sequence, so two objects made with the same sequence stand for
        // the same auto-trade. The index test relies on that.
        a->id = 4100 + sequence;
        a->autotradeType = 1;
        copyFixedText(a->userId, "u1");
        copyFixedText(a->accountId, id.c_str());
        copyFixedText(a->contract, "rb2410");
        copyFixedText(a->contractName, "rb");
        copyFixedText(a->autotradeGroup, group);
        a->sequence = sequence;
        a->periodType = 6;
        // This supplies the worker and the contract information from which a new strategy gets its
        // place in the table, its multiplier and its tick size.
        a->onInit(worker.get(), info("rb2410"));
        return a;
    }
};

TEST_F(AutoTradeBase, AnOrderGetsANamedOneLegStrategyOfTheAutoTrade) {
    const struct {
        const char* group;
        int initStop, trailStop;
        const char* name;
    } cases[] = {
        {"A", 0, 0, "A-触发多头开仓-7"},
        {"", 5, 0, nullptr},
        {"B", 0, 8, "B-触发多头开仓-7"},
    };
    int64_t nextId = 9100;
    for (const auto& k : cases) {
        auto a = autoTrade(k.group, 7);
        a->id = nextId++;  // each case its own auto-trade on the one worker
        a->initStopTick = k.initStop;
        a->trailStopTick = k.trailStop;
        a->trailStopType = 2;
        a->ensureRuleSet();
        FutureStrategy* s = tillerbay::createAutoTradeStrategy(*a, 1, 2, 3601.0, "触发多头开仓", 1717385460, 1);
        ASSERT_NE(s, nullptr) << k.group;
        // With a group the name starts with the group; without one the auto-trade's display name
        // takes its place. The reason and the sequence follow in both cases.
        const std::string expected =
            k.name ? utf8ToAcpString(k.name) : a->displayName() + utf8ToAcpString("-触发多头开仓-7");
        EXPECT_STREQ(s->strategy_name, expected.c_str());
        EXPECT_NE(a->displayName().find("rb-"), std::string::npos) << a->displayName();
        EXPECT_EQ(s->autotrade_id, a->id);
        EXPECT_EQ(s->strategy_type, 1);
        EXPECT_EQ(s->status, kStrategyNormal);
        EXPECT_EQ(s->direction, 1);
        EXPECT_EQ(s->init_position, 2);
        EXPECT_DOUBLE_EQ(s->plan_open_price, 3601.0);
        EXPECT_EQ(std::string(s->memo), utf8ToAcpString("触发多头开仓"));
        EXPECT_EQ(s->autoTradeSlot, 1);
        EXPECT_TRUE(s->ruleSet.isQ1);
        // Either stop is enough to switch the rule on; with both at zero it stays off.
        EXPECT_EQ(s->ruleSet.isA0, k.initStop > 0 || k.trailStop > 0);
        EXPECT_EQ(s->init_stop_tick, k.initStop);
        EXPECT_EQ(s->trail_stop_tick, k.trailStop);
        ASSERT_EQ(s->leg_count, 1);
        EXPECT_EQ(s->is_multi_leg, 0);
        EXPECT_STREQ(s->legs[0].contract, "rb2410");
        EXPECT_DOUBLE_EQ(s->legs[0].multiplier, 10);
        EXPECT_DOUBLE_EQ(s->legs[0].mintick, 1.0);
        EXPECT_NE(s->legs[0].id, 0);
        EXPECT_EQ(s->legs[0].strategy_id, s->id);
        EXPECT_EQ(tools().findStrategy(s->id), s);
        // The call returns the number found and leaves the pointers in activeStrategies, so a
        // later query may overwrite them. The new strategy is long, and so the short count below
        // is zero.
        ASSERT_EQ(tillerbay::collectActiveStrategies(*a, 1), 1);
        EXPECT_EQ(a->activeStrategies[0], s);
        EXPECT_EQ(tillerbay::countActiveStrategies(*a, -1), 0);
    }
}

TEST_F(AutoTradeBase, WithoutAWorkerNothingIsCreated) {
    // It has not been through onInit and has no worker; both calls must answer with nothing
    // instead of following the null pointer.
    ZRAutoTrade a;
    EXPECT_EQ(tillerbay::createAutoTradeStrategy(a, 1, 1, 1.0, "x", 0, 1), nullptr);
    EXPECT_EQ(tillerbay::countActiveStrategies(a, 0), 0);
}

TEST_F(AutoTradeBase, TheIndexHoldsSixtyFourAndDropsEndedStrategies) {
    auto a = autoTrade("A", 3);
    std::vector<FutureStrategy*> made;
    for (int i = 0; i < 64; ++i) {
        // Directions alternate, which gives 32 long and 32 short.
        FutureStrategy* s = tillerbay::createAutoTradeStrategy(*a, i % 2 == 0 ? 1 : -1, 1, 3600, "r", 0, 1);
        ASSERT_NE(s, nullptr) << i;
        made.push_back(s);
    }
    EXPECT_EQ(a->strategyIdCount, 64);
    EXPECT_EQ(tillerbay::countActiveStrategies(*a, 0), 64);
    // The status is set behind the index's back: entry 0 is long and entry 1 short, so 31 of each
    // remain once a query has dropped them.
    made[0]->status = kStrategyClosed;
    made[1]->status = kStrategyOrderError;
    EXPECT_EQ(tillerbay::collectActiveStrategies(*a, 1), 31);
    EXPECT_EQ(a->strategyIdCount, 62) << "ended entries leave the index at the next query";
    EXPECT_EQ(tillerbay::countActiveStrategies(*a, -1), 31);

    // A rebuilt index walks the worker's table: at most 64 of the 66 strategies of the auto-trade
    // (one came in from elsewhere, as a loaded row would).
    ASSERT_NE(tillerbay::createAutoTradeStrategy(*a, 1, 1, 3600, "r", 0, 1), nullptr);
    // Made directly in the worker's table, this strategy belongs to the auto-trade by its id and
    // is in no index. With the 64 first made and the one just above, that makes 66.
    FutureStrategy* loaded = tools().newStrategy(IDManager::instance().nextStrategyId());
    ASSERT_NE(loaded, nullptr);
    loaded->autotrade_id = a->id;
    loaded->status = kStrategyNormal;
    made[0]->status = kStrategyNormal;
    made[1]->status = kStrategyNormal;
    // A second object with the same id starts with an empty index, so what it holds afterwards
    // comes from the walk of the table.
    auto again = autoTrade("A", 3);
    tillerbay::buildStrategyIndex(*again);
    EXPECT_EQ(again->strategyIdCount, 64);
    EXPECT_TRUE(again->strategyIndexBuilt);
}

// Counts the auto-trade's strategies in the worker's table.
int strategiesOf(CTPAccountWorker& worker, int64_t autoTradeId) {
    int n = 0;
    worker.strategyPool().forEachLive([&](FutureStrategy& s) { n += s.autotrade_id == autoTradeId ? 1 : 0; });
    return n;
}

TEST_F(AutoTradeBase, AnOpenTheFullIndexCannotHoldIsRefusedBeforeItsStrategyExists) {
    worker->setEventSinkAttached(true);  // the test reads the events itself
    auto a = autoTrade("A", 3);
    std::vector<FutureStrategy*> made;
    for (int i = 0; i < 64; ++i) {
        made.push_back(tillerbay::createAutoTradeStrategy(*a, 1, 1, 3600, "r", 0, 1));
        drainLogLines(*worker);  // a full ring would hold the next push
    }
    ASSERT_NE(made.back(), nullptr);

    // The 65th open has to be refused before a strategy is made: one outside the index would be
    // missed by later counts and closes that go through it.
    EXPECT_EQ(tillerbay::createAutoTradeStrategy(*a, 1, 1, 3600, "r", 0, 1), nullptr);
    EXPECT_EQ(strategiesOf(*worker, a->id), 64) << "no strategy of the refused open";
    bool published = false;
    bool logged = false;
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
        published = published || ev->code == 410;
        if (ev->code == 900) {
            QKLogEventRecord r;
            // The payload is raw bytes, so the record is copied out before its fields are read.
            std::memcpy(&r, ev->payload, sizeof r);
            logged = logged || std::string(r.text).find("算法策略索引已满(64)") != std::string::npos;
        }
        // Peeking leaves the event in front; without this the loop would see the same one for
        // ever.
        worker->popOutboundEvent();
    }
    EXPECT_FALSE(published);
    EXPECT_TRUE(logged);

    // Once one of them has ended the next open is made and indexed.
    made[5]->status = kStrategyClosed;
    // Making the strategy drops the ended entry first: 64 - 1 + 1 is 64 again, with the new id at
    // the end.
    FutureStrategy* next = tillerbay::createAutoTradeStrategy(*a, 1, 1, 3600, "r", 0, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(tillerbay::countActiveStrategies(*a, 0), 64);
    EXPECT_EQ(a->strategyIds[a->strategyIdCount - 1], next->id);
    worker->setEventSinkAttached(false);
}

}  // namespace
