// The spread market maker end to end on the paper CTP with the real back end and its strategy
// engine: its tier table set through the options command, switched on, a spread under the buy
// tier opens its round in doubling batches, both legs filled by the paper counter, and the spread
// rising past the tier's take-profit closes the round in batches the same way.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../strategy/paper_backend.h"
#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/byte_fields.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

using namespace paper_backend;
using tillerbay::ZRAutoTradeRestingOrder_SpreadTier;

constexpr int64_t kId = 3701;

// An options record: leg B m2409 at its bid against leg A rb2410 at its last price, one lot each;
// one extra tick of leg A as cost, a first batch of 1 and at most 2; one buy tier at 500 for up to
// 3 lots with a take-profit of 2 ticks.
std::vector<unsigned char> optionsRecord() {
    std::vector<unsigned char> r(tillerbay::kSpreadTierOptionsBytes, 0);
    putNumberAt<std::int32_t>(r.data(), 0, 1);
    putNumberAt<std::int32_t>(r.data(), 4, 1);
    putNumberAt<std::int64_t>(r.data(), 8, kId);
    std::memcpy(r.data() + 16, "rb2410", 6);
    std::memcpy(r.data() + 49, "m2409", 5);
    const std::int32_t legs[4] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i) putNumberAt(r.data(), 128 + 4 * static_cast<std::size_t>(i), legs[i]);
    const std::int32_t settings[10] = {1, 0, 2, 1, 2, 3, 470, 470, 3800, 3800};
    for (int i = 0; i < 10; ++i) putNumberAt(r.data(), 144 + 4 * static_cast<std::size_t>(i), settings[i]);
    unsigned char* tier = r.data() + 184;
    tier[0] = 1;
    tier[1] = 1;
    putNumberAt<std::int32_t>(tier, 4, 3);
    putNumberAt<std::int32_t>(tier, 8, 2);
    putNumberAt<double>(tier, 16, 500.0);
    return r;
}

struct SpreadTierPaper : ::testing::Test {
    Session session;
    std::unique_ptr<EventDrain> drain;
    int row = 0;

    void SetUp() override {
        BootOptions options;
        options.beforeLogin = [] {
            tillerbay::installAutoTradeManager();
            tillerbay::installAutoTradeKinds();
        };
        ASSERT_TRUE(session.boot("spread-tier-e2e", options));
        drain = std::make_unique<EventDrain>(session.worker);
    }
    void TearDown() override {
        if (drain) drain->detach();
        setAutoTradeManagerFactory(nullptr);
        tillerbay::installAutoTradeFactory(nullptr);
    }
    // Plays each quote as an m2409 tick then an rb2410 tick (bid one under, ask one over), a second apart.
    void play(double legA, double legB, int times = 1) {
        std::string rows;
        for (int i = 0; i < times; ++i) {
            char time[32];
            std::snprintf(time, sizeof time, "09:%02d:%02d", 10 + row / 120, (row / 2) % 60);
            rows += tickRow(row++, "m2409", time, legB, legB - 1, legB + 1);
            rows += tickRow(row++, "rb2410", time, legA, legA - 1, legA + 1);
        }
        ASSERT_TRUE(session.replayRows(rows));
    }
    struct Round {
        int64_t id = 0;
        int position = 0, batchesSent = 0;
    };
    Round round() {
        return onWorkerThread(*session.worker, [&] {
            auto* a = static_cast<ZRAutoTradeRestingOrder_SpreadTier*>(session.worker->autoTrades().find(kId));
            Round r;
            r.id = a->runs[0].roundId;
            r.batchesSent = a->runs[0].batchesSent;
            if (const FutureStrategy* s = session.worker->strategyPool().find(r.id)) r.position = s->accumulate_quantity;
            return r;
        });
    }
    // Plays the quote until the tier's round holds `position`.
    bool playUntil(double legA, double legB, int position) {
        for (int i = 0; i < 30; ++i) {
            if (round().position == position) return true;
            play(legA, legB);
        }
        return round().position == position;
    }
    // The summed traded volume of a contract in one direction (0 buy, 1 sell) and open (true) or close.
    int traded(const char* code, int direction, bool open) {
        int volume = 0;
        for (const QKTradeData& t : drain->trades())
            if (std::strcmp(t.InstrumentID, code) == 0 && t.direction == direction && (t.offsetFlag == 0) == open)
                volume += t.Volume;
        return volume;
    }
};

TEST_F(SpreadTierPaper, ItsTierSetByTheOptionsCommandTradesARoundToItsTakeProfit) {
    CTPAccountWorker& worker = *session.worker;
    onWorkerThread(worker, [&] {
        std::unique_ptr<tillerbay::ZRAutoTrade> made(tillerbay::makeAutoTradeKind(37));
        made->id = kId;
        made->sequence = 37;
        std::snprintf(made->userId, sizeof made->userId, "%s", worker.account()->user_id);
        std::snprintf(made->accountId, sizeof made->accountId, "%s", worker.account()->id);
        std::snprintf(made->contract, sizeof made->contract, "rb2410");
        made->isCanOpen = 1;
        made->worker = &worker;
        made->onInit(&worker, worker.contractInfo("rb2410"));
        worker.autoTrades().registerForContract("rb2410", std::move(made));
        return 0;
    });
    const std::vector<unsigned char> options = optionsRecord();
    const QKResponse answer = command(worker, 738, options.data(), static_cast<int>(options.size()));
    ASSERT_EQ(answer.result, 0) << answer.message;
    const int started = onWorkerThread(worker, [&] {
        std::string error;
        const int rc = worker.autoTrades().manager().switchAutotradeStatus("rb2410", "", "", kId, 1, error);
        EXPECT_EQ(error, "");
        return rc;
    });
    ASSERT_EQ(started, 0);

    // Spread 3600 - 3199 = 401, under the buy tier's 500 less its one tick of cost: 3 lots in batches 1 and 2.
    ASSERT_TRUE(playUntil(3600, 3200, 3)) << "the round is opened";
    EXPECT_EQ(round().batchesSent, 2);
    // The trade pushes reach the drain after the worker booked the fills.
    EXPECT_TRUE(pollFor([&] { return traded("rb2410", 0, true) == 3 && traded("m2409", 1, true) == 3; }))
        << traded("rb2410", 0, true) << " " << traded("m2409", 1, true);

    // Spread 3710 - 3199 = 511, past 500 + 1 + 2: the round is closed the same way.
    ASSERT_TRUE(playUntil(3710, 3200, 0)) << "the round is closed at its take-profit";
    EXPECT_EQ(round().batchesSent, 4);
    ASSERT_TRUE(pollFor([&] { return traded("rb2410", 1, false) == 3 && traded("m2409", 0, false) == 3; }))
        << "both legs closed in full";
}

}  // namespace
