// The spread market maker end to end on the paper CTP with the real back end and its strategy
// engine: its tier table set through the options command, switched on, a spread under the buy
// tier opens its round in doubling batches, both legs filled by the paper counter, and the spread
// rising past the tier's take-profit closes the round in batches the same way; each batch's leg A rests at
// its own side of the book and is re-priced when the market moves away.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auto_trade_paper_session.h"
#include "../strategy/paper_backend.h"
#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/node_command_support.h"
#include "backend/query_commands.h"
#include "backend/worker/leg_order_working.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/byte_fields.h"
#include "db/autotrade_data.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "shared/records/commission_ratios.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_engine.h"
#include "support/spread_tier_options_record.h"

namespace {

using namespace paper_backend;
using tillerbay::ZRAutoTradeRestingOrder_SpreadTier;

constexpr int64_t kId = 3701;

std::vector<unsigned char> optionsRecord() { return spreadTierOptionsRecord(kId); }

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
    // Plays leg A from `from`, `step` a quote (leg B still), until the tier's round holds `position`:
    // leg A's order rests at its own side of the book, and the next quote trades through it.
    // On a busy machine the quotes can be played before the worker has taken the ones that made its
    // orders: the last quote is then played again, each time once the round had a while to get there,
    // since a leg sent after the market moved on fills only at a tick to come. `orMore`: a round that
    // went on past `position` (its next batch filled too before it was looked at) got there as well.
    bool playStepping(double from, double step, double legB, int position, bool orMore = false) {
        const auto there = [&] {
            const int held = round().position;
            return orMore ? held >= position : held == position;
        };
        double legA = from;
        for (int i = 0; i < 30; ++i, legA += step) {
            if (there()) return true;
            play(legA, legB);
        }
        for (int i = 0; i < 20; ++i) {
            if (pollFor(there, std::chrono::seconds(1))) return true;
            play(legA - step, legB);
        }
        return there();
    }
    // The orders of the round's batch in flight: contract, direction code, the price it was sent at, state.
    struct WorkingOrder {
        std::string contract;
        int direction = 0, state = 0;
        double price = 0;
        std::string sysId;
    };
    std::vector<WorkingOrder> batchOrders() {
        return onWorkerThread(*session.worker, [&] {
            std::vector<WorkingOrder> out;
            auto* a = static_cast<ZRAutoTradeRestingOrder_SpreadTier*>(session.worker->autoTrades().find(kId));
            const StrategyBatchOrder* b = session.worker->batchPool().find(a->runs[0].batchId);
            for (int k = 0; b != nullptr && k < b->legOrderCount; ++k) {
                const StrategyBatchLegOrder* o = b->legOrders[k];
                out.push_back({o->leg->contract, o->direction, o->state, legOrderSentPrice(*o), o->order_sys_id});
            }
            return out;
        });
    }
    // Plays the quote until one leg order other than `other` rests in the round's batch; `resting` gets it.
    bool playUntilResting(double legA, double legB, const std::string& other, std::vector<WorkingOrder>& resting) {
        for (int i = 0; i < 20; ++i) {
            play(legA, legB);
            resting = batchOrders();
            if (resting.size() == 1 && resting[0].state == kLegAccepted && resting[0].sysId != other) return true;
        }
        return false;
    }
    void startMaker() {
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
        ASSERT_EQ(switchOnAutoTrade(worker, kId), "");
    }
    // The maker's 盈亏 as its object holds it now, and as the detail it pushed last shows it on its
    // card (NaN before one was pushed).
    double liveProfit() {
        return onWorkerThread(*session.worker, [&] {
            tillerbay::ZRAutoTradeData d{};
            tillerbay::fillAutoTradeDetail(*session.worker->autoTrades().find(kId), d);
            return d.totalFinalGainLoss;
        });
    }
    // Whether the account knows both legs' fee rates and has charged every fee it booked before them
    // (the rates are asked for when the round is made; on a busy machine they can come after its fills).
    bool feesCharged() {
        return onWorkerThread(*session.worker, [&] {
            CTPAccountWorker& w = *session.worker;
            for (const char* code : {"rb2410", "m2409"}) {
                const ContractTradeInfo* info = w.contractInfo(code);
                if (info == nullptr || !commissionRatiosKnown(commissionRatiosOf(*info))) return false;
            }
            auto* engine = dynamic_cast<StrategyEngineHooks*>(w.engineHooks());
            return engine != nullptr && engine->tools().feesAwaitingRates() == 0;
        });
    }
    double cardProfit() {
        const std::optional<std::vector<unsigned char>> bytes = drain->autoTradeAnswer(kId);
        if (!bytes || bytes->size() < sizeof(tillerbay::ZRAutoTradeData)) return std::nan("");
        auto d = std::make_unique<tillerbay::ZRAutoTradeData>();
        std::memcpy(static_cast<void*>(d.get()), bytes->data(), sizeof *d);
        return d->totalFinalGainLoss;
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
    ASSERT_NO_FATAL_FAILURE(startMaker());

    // Spread 3600 - 3199 = 401, under the buy tier's 500 less its one tick of cost: 3 lots in batches 1
    // and 2, leg A resting at its bid and filled when the market comes down to it.
    ASSERT_TRUE(playStepping(3600, -2, 3200, 3)) << "the round is opened";
    EXPECT_EQ(round().batchesSent, 2);
    // The trade pushes reach the drain after the worker booked the fills.
    EXPECT_TRUE(pollFor([&] { return traded("rb2410", 0, true) == 3 && traded("m2409", 1, true) == 3; }))
        << traded("rb2410", 0, true) << " " << traded("m2409", 1, true);

    // Spread 3710 - 3199 = 511, past 500 + 1 + 2: the round is closed the same way, leg A resting at its ask.
    ASSERT_TRUE(playStepping(3710, 2, 3200, 0)) << "the round is closed at its take-profit";
    EXPECT_EQ(round().batchesSent, 4);
    ASSERT_TRUE(pollFor([&] { return traded("rb2410", 1, false) == 3 && traded("m2409", 0, false) == 3; }))
        << "both legs closed in full";
}

// A trader's first round, as the maker works it on the paper counter: at the tier leg A rests at its
// own bid (it never crosses the book) and leg B waits; when the market moves away by more than the
// cancel wait the resting order is cancelled (the counter finds it, the operation log names it) and the
// next batch rests at the new bid; once the market trades down to it both legs fill.
TEST_F(SpreadTierPaper, TraderRoomsARoundOpensInRestingBatchesRepricedWithTheMarket) {
    ASSERT_NO_FATAL_FAILURE(startMaker());
    std::vector<WorkingOrder> first;
    ASSERT_TRUE(playUntilResting(3600, 3200, "", first)) << "leg A rests";
    EXPECT_EQ(first[0].contract, "rb2410");
    EXPECT_DOUBLE_EQ(first[0].price, 3599) << "a buy rests at the bid, not at the ask";
    EXPECT_EQ(traded("rb2410", 0, true) + traded("m2409", 1, true), 0) << "nothing crossed";

    // The bid goes 3 ticks away (the wait is 2): the order is re-priced at the new bid.
    std::vector<WorkingOrder> again;
    ASSERT_TRUE(playUntilResting(3603, 3200, first[0].sysId, again)) << "a new batch rests";
    EXPECT_DOUBLE_EQ(again[0].price, 3602);
    EXPECT_TRUE(pollFor([&] { return drain->logged("改价撤单 rb2410 买挂单 1手@3599 报单[" + first[0].sysId + "]"); }));
    EXPECT_FALSE(drain->logged("撤单失败")) << "the counter found the order it was asked to cancel";
    EXPECT_EQ(traded("rb2410", 0, true) + traded("m2409", 1, true), 0) << "nothing crossed";

    // The market trades down through the resting buy: leg A fills at its price, then leg B. On a busy
    // machine the next batch (two lots, resting at the next bid) can fill too before the round is
    // looked at: the first batch's fills are the ones checked.
    ASSERT_TRUE(playStepping(3601, -2, 3200, 1, true));
    EXPECT_TRUE(pollFor([&] { return traded("rb2410", 0, true) >= 1 && traded("m2409", 1, true) >= 1; }));
    for (const QKTradeData& t : drain->trades()) {
        if (std::strcmp(t.InstrumentID, "rb2410") == 0) {
            EXPECT_DOUBLE_EQ(t.Price, 3602) << "filled where it rested";
            break;
        }
    }
}


// A round holding lots is valued at the market on every pass, not at its last trade: the spread
// (leg A at its last price, leg B at its bid) and the profit of closing now follow the legs' quotes
// while nothing trades, also after the maker is switched off.
TEST_F(SpreadTierPaper, TraderRoomsAnOpenRoundFollowsTheMarketBetweenItsTrades) {
    ASSERT_NO_FATAL_FAILURE(startMaker());
    ASSERT_TRUE(playStepping(3600, -2, 3200, 3)) << "the round is opened";
    struct Figures {
        double price = 0, profit = 0, expected = 0;
    };
    // The round's figures against those of closing at the quote played: leg A long sells at its bid,
    // leg B short buys at its ask.
    const int64_t id = round().id;
    const auto figures = [&](double legA, double legB) {
        return onWorkerThread(*session.worker, [&] {
            Figures f;
            const FutureStrategy* s = session.worker->strategyPool().find(id);
            if (s == nullptr || s->leg_count != 2) return f;
            f.price = s->internalPrice;
            f.profit = s->offset_gain_loss;
            f.expected = s->accumulate_amount;
            const double close[2] = {legA - 1, legB + 1};
            for (int i = 0; i < 2; ++i) {
                const FutureStrategyLeg& leg = s->legs[i];
                f.expected += leg.accumulate_quantity * close[i] * leg.multiplier;
            }
            return f;
        });
    };
    // The strategy list is given the round's lite record every 500 ms: it carries the same figures.
    ASSERT_EQ(command(*session.worker, 472, nullptr, 0).result, 0);
    const auto followed = [&](double legA, double legB) {
        for (int i = 0; i < 20; ++i) {
            const Figures f = figures(legA, legB);
            const std::optional<StrategyLite> lite = drain->lite(id);
            const bool sent = lite && lite->internal_price == f.price && lite->offset_gain_loss == f.profit;
            if (f.price == legA - (legB - 1) && std::abs(f.profit - f.expected) < 0.005 && sent) return true;
            if (f.price == legA - (legB - 1)) {
                pollFor([&] {
                    const std::optional<StrategyLite> l = drain->lite(id);
                    return l && l->internal_price == f.price;
                });
                continue;
            }
            play(legA, legB);
        }
        const Figures f = figures(legA, legB);
        const std::optional<StrategyLite> lite = drain->lite(id);
        ADD_FAILURE() << "price " << f.price << " profit " << f.profit << " expected " << f.expected << " sent "
                      << (lite ? lite->internal_price : std::nan(""));
        return false;
    };
    // The spread 3590 - 3199 = 391 stays under the tier: nothing trades, the figures move.
    EXPECT_TRUE(followed(3590, 3200));
    EXPECT_TRUE(followed(3570, 3210));
    EXPECT_EQ(round().position, 3) << "nothing traded meanwhile";

    ASSERT_TRUE(onWorkerThread(*session.worker, [&] {
        std::string error;
        return session.worker->autoTrades().manager().switchAutotradeStatus("rb2410", "", "", kId, 0, error) == 0;
    }));
    EXPECT_TRUE(followed(3560, 3205)) << "a switched-off maker's round is still valued";
}


// A stopped maker trades no more, but its card's 盈亏 (the detail it pushes) holds its open round at
// the market as the market moves.
TEST_F(SpreadTierPaper, TraderRoomsAStoppedMakersCardFollowsItsOpenRound) {
    ASSERT_NO_FATAL_FAILURE(startMaker());
    CTPAccountWorker& worker = *session.worker;
    ASSERT_TRUE(playStepping(3600, -2, 3200, 3)) << "the round is opened";
    ASSERT_TRUE(onWorkerThread(worker, [&] {
        std::string error;
        return worker.autoTrades().manager().switchAutotradeStatus("rb2410", "", "", kId, 0, error) == 0;
    }));
    const auto live = [&] { return liveProfit(); };
    const auto pushed = [&] { return cardProfit(); };
    ASSERT_TRUE(pollFor([&] { return std::abs(pushed() - live()) < 0.005; })) << "the stop's own detail";
    const double atTheStop = pushed();
    for (const auto& [legA, legB] : {std::pair{3570.0, 3210.0}, std::pair{3620.0, 3190.0}}) {
        play(legA, legB, 2);
        double card = std::nan("");
        EXPECT_TRUE(pollFor([&] { return std::abs((card = pushed()) - live()) < 0.005; }))
            << "at " << legA << "/" << legB << " the card shows " << card << ", the round makes " << live();
    }
    EXPECT_GT(std::abs(pushed() - atTheStop), 1) << "the market moved the card's 盈亏";
    EXPECT_EQ(round().position, 3) << "nothing traded";
}

// 算法交易's list takes its auto-trades from the store: the maker's 盈亏 there is the one its card
// shows, its realised total with the open round at the market, however the market moved.
TEST_F(SpreadTierPaper, TraderRoomsTheListedProfitIsTheOneTheCardShows) {
    ASSERT_NO_FATAL_FAILURE(startMaker());
    CTPAccountWorker& worker = *session.worker;
    onWorkerThread(worker, [&] {
        tillerbay::ZRAutoTrade* a = worker.autoTrades().find(kId);
        a->totalFinalGainLoss = 240;  // earlier rounds' result, stored as a close stores it
        return addAutotrade(nodeCommandDatabase(), *a) + updateAutoTradeResult(nodeCommandDatabase(), *a);
    });
    ASSERT_TRUE(playStepping(3600, -2, 3200, 3)) << "the round is opened";
    play(3570, 3210, 3);  // the round loses at the market; nothing trades
    ASSERT_EQ(round().position, 3);
    // Nothing changes the round's result between the card's read and the list's: no fee is left to charge.
    ASSERT_TRUE(pollFor([&] { return feesCharged(); })) << "the legs' fees are charged";

    // The card shows the detail the worker pushed last (under the auto-trade's id); once the market
    // is still, that is the live figure.
    const auto live = [&] { return liveProfit(); };
    const auto pushed = [&] { return cardProfit(); };
    double card = std::nan("");
    ASSERT_TRUE(pollFor([&] { return std::abs((card = pushed()) - live()) < 0.005; })) << card << " " << live();
    ASSERT_LT(card, 240 - 1) << "the open round's loss is in what the card shows";
    // The list's query of the live auto-trades (status 0 and 1), each answered under its token.
    double listed = std::nan("");
    for (const int32_t status : {0, 1}) {
        QKCommand c{};
        c.code = 710;
        std::snprintf(c.name, sizeof c.name, "%s", worker.account()->user_id);
        std::snprintf(c.accountId, sizeof c.accountId, "%s", worker.account()->id);
        c.volume = status;
        const int64_t token = 9100 + status;
        std::snprintf(c.idText2, sizeof c.idText2, "%lld", static_cast<long long>(token));
        ASSERT_EQ(handleBackendQueryCommand(c).result, 0);
        std::optional<std::vector<unsigned char>> answer;
        ASSERT_TRUE(pollFor([&] { return (answer = drain->autoTradeAnswer(token)).has_value(); }));
        const std::vector<unsigned char>& rows = *answer;
        for (std::size_t at = 0; at + sizeof(tillerbay::ZRAutoTradeData) <= rows.size(); at += sizeof(tillerbay::ZRAutoTradeData)) {
            auto r = std::make_unique<tillerbay::ZRAutoTradeData>();
            std::memcpy(static_cast<void*>(r.get()), rows.data() + at, sizeof *r);
            if (r->id == kId) listed = r->totalFinalGainLoss;
        }
    }
    EXPECT_NEAR(listed, card, 0.005) << "the list and the card agree";
}

}  // namespace
