// The formula auto-trade end to end on the paper CTP with the real back end, its strategy engine and
// the program's installs (bars from the K-line cache's source, formulas of the formula language):
// its series is built by the build service, replayed ticks fold into one-minute bars, a rising bar
// makes its ENTERLONG hold and the next bar's first tick sends the 2-lot buy one tick over the ask,
// which the paper counter fills; a falling bar then makes EXITLONG hold and the long is closed.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../strategy/paper_backend.h"
#include "backend/account_query_thread.h"
#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/indicator_auto_trade.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "chart/engine/series/auto_trade_kline_source.h"
#include "core/code_page.h"
#include "formula/auto_trade_formula_run.h"
#include "shared/autotrade_model/auto_trade_formula.h"
#include "shared/autotrade_model/auto_trade_series_source.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

using namespace paper_backend;

constexpr int64_t kId = 101;
constexpr const char* kUpDown = "ENTERLONG:C>O;EXITLONG:C<O;ENTERSHORT:0;EXITSHORT:0;";

struct Held {
    int position, status;
    std::string name;
    double planOpenPrice;
};

struct FormulaAutoTradePaper : ::testing::Test {
    Session session;
    std::unique_ptr<EventDrain> drain;
    int row = 0;

    void SetUp() override {
        BootOptions options;
        options.beforeLogin = [] {
            tillerbay::installAutoTradeKlineSource();
            tillerbay::installAutoTradeFormulaRuns();
            tillerbay::installAutoTradeManager();
            tillerbay::installAutoTradeKinds();
        };
        ASSERT_TRUE(session.boot("formula-at-e2e", options));
        drain = std::make_unique<EventDrain>(session.worker);
    }
    void TearDown() override {
        if (drain) drain->detach();
        setAutoTradeManagerFactory(nullptr);
        tillerbay::installAutoTradeFactory(nullptr);
        tillerbay::installAutoTradeFormulaMaker(nullptr);
        tillerbay::installAutoTradeSeriesSource(nullptr);
    }
    // Plays one rb2410 tick per price, ten seconds apart from 09:`minute`:00 (bid one under, ask one over).
    void playMinute(int minute, const std::vector<double>& prices) {
        std::string rows;
        int second = 0;
        for (double p : prices) {
            char time[32];
            std::snprintf(time, sizeof time, "09:%02d:%02d", minute, second);
            second += 10;
            rows += tickRow(row++, "rb2410", time, p, p - 1, p + 1);
        }
        ASSERT_TRUE(session.replayRows(rows));
    }
    // A one-minute formula auto-trade of group "A" on rb2410: 2 lots a signal, opens one tick over the ask.
    void add(int64_t id, int sequence, const char* formula, bool canOpen) {
        CTPAccountWorker& worker = *session.worker;
        onWorkerThread(worker, [&] {
            std::unique_ptr<tillerbay::ZRAutoTrade> made(tillerbay::makeAutoTradeKind(1));
            auto* a = static_cast<tillerbay::ZRAutoTradeImmediateOrderIndicator*>(made.get());
            a->id = id;
            a->sequence = sequence;
            a->periodType = 6;  // one minute
            std::snprintf(a->autotradeGroup, sizeof a->autotradeGroup, "A");
            std::snprintf(a->userId, sizeof a->userId, "%s", worker.account()->user_id);
            std::snprintf(a->accountId, sizeof a->accountId, "%s", worker.account()->id);
            std::snprintf(a->contract, sizeof a->contract, "rb2410");
            std::snprintf(a->indicatorName, sizeof a->indicatorName, "UPDOWN");
            std::snprintf(a->indicatorContent, sizeof a->indicatorContent, "%s", formula);
            a->longInitPosition = 2;
            a->openOrderAddTick = 1;
            a->isCanOpen = canOpen ? 1 : 0;
            a->worker = &worker;
            worker.autoTrades().registerForContract("rb2410", std::move(made));
            return 0;
        });
    }
    // Switches it on; the start hands its series build to the build service: true once it is back.
    bool start(int64_t id) {
        CTPAccountWorker& worker = *session.worker;
        const int started = onWorkerThread(worker, [&] {
            std::string error;
            const int rc = worker.autoTrades().manager().switchAutotradeStatus("rb2410", "", "", id, 1, error);
            EXPECT_EQ(error, "");
            return rc;
        });
        return started == 0 && pollFor([&] {
            return onWorkerThread(worker, [&] { return worker.autoTrades().find(id)->seriesBuildPending ? 0 : 1; }) == 1;
        });
    }
    std::vector<Held> held(int64_t id = kId) {
        return onWorkerThread(*session.worker, [&] {
            std::vector<Held> out;
            session.worker->strategyPool().forEachLive([&](FutureStrategy& s) {
                if (s.autotrade_id == id) out.push_back({s.accumulate_quantity, s.status, acpToUtf8(s.strategy_name), s.plan_open_price});
            });
            return out;
        });
    }
    // Plays more ticks of the minute at the price until the auto-trade's one strategy holds `position`:
    // each tick is given a moment to bring the order and its fill, and after the last the fill, which
    // comes on its own, is awaited.
    bool holdsAfterTicks(int minute, double price, int position) {
        const auto holds = [&] {
            const std::vector<Held> list = held();
            return list.size() == 1 && list[0].position == position;
        };
        if (holds()) return true;
        for (int i = 0; i < 5; ++i) {
            playMinute(minute, {price});
            if (pollFor(holds, std::chrono::seconds(1))) return true;
        }
        return pollFor(holds);
    }
};

TEST_F(FormulaAutoTradePaper, ARisingBarOpensTheSignalsLongAndAFallingOneClosesIt) {
    CTPAccountWorker& worker = *session.worker;
    add(kId, 7, kUpDown, true);
    ASSERT_TRUE(start(kId));

    playMinute(9, {3500, 3500});
    playMinute(10, {3500, 3503, 3506});  // a rising bar
    playMinute(11, {3506});              // its close is final: ENTERLONG holds at it
    ASSERT_TRUE(holdsAfterTicks(11, 3506, 2)) << "the 2-lot buy is placed and filled";
    std::vector<Held> list = held();
    EXPECT_EQ(list[0].name, "A-触发多头开仓-7");
    ASSERT_TRUE(pollFor([&] { return drain->trades().size() == 1; }));
    const QKTradeData open = drain->trades()[0];
    EXPECT_EQ(open.direction, 0);
    EXPECT_EQ(open.offsetFlag, 0);
    EXPECT_EQ(open.Volume, 2);
    // The signal's price, one tick over the ask of 3507, is the strategy's planned open; the order
    // itself goes at the strategy engine's aggressive price, the ask.
    EXPECT_EQ(list[0].planOpenPrice, 3508);
    bool queried = false;
    const std::vector<QKOrderData> orders = worker.queryThread()->queryOrders("rb2410", &queried);
    ASSERT_TRUE(queried);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].LimitPrice, 3507);
    EXPECT_EQ(open.Price, 3507);

    playMinute(11, {3504, 3500});  // the bar falls below its open
    EXPECT_TRUE(pollFor([&] { return drain->logged("【多头开仓：买开委托成交！】策略["); }))
        << "the open's end, seen at the next tick";
    playMinute(12, {3500});
    ASSERT_TRUE(holdsAfterTicks(12, 3500, 0)) << "EXITLONG closes the long";
    ASSERT_TRUE(pollFor([&] { return drain->trades().size() == 2; }));
    const QKTradeData close = drain->trades()[1];
    EXPECT_EQ(close.direction, 1);
    EXPECT_NE(close.offsetFlag, 0);
    EXPECT_EQ(close.Volume, 2);
}

TEST_F(FormulaAutoTradePaper, WithOpeningOffOrAFormulaThatDoesNotParseTheRisingBarOpensNothing) {
    add(kId, 7, kUpDown, true);
    add(102, 8, kUpDown, false);
    add(103, 9, "ENTERLONG:C>>;", true);
    for (int64_t id : {kId, int64_t{102}, int64_t{103}}) ASSERT_TRUE(start(id)) << id;
    playMinute(9, {3500, 3500});
    playMinute(10, {3500, 3503, 3506});
    playMinute(11, {3506});
    ASSERT_TRUE(holdsAfterTicks(11, 3506, 2)) << "the one that may open does";
    EXPECT_TRUE(held(102).empty()) << "opening off: the signal is only watched";
    EXPECT_TRUE(held(103).empty()) << "no formula, no signal";
    EXPECT_TRUE(pollFor([&] { return drain->logged("rb2410 信号触发但[允许开仓]关闭, 观察模式跳过: 多头开仓"); }));
    EXPECT_TRUE(pollFor([&] { return drain->logged("算法[103] 公式[UPDOWN] 解析/求值异常: "); }));
    // The fill's trade push reaches the drain on its own channel, after the position the worker holds.
    ASSERT_TRUE(pollFor([&] { return !drain->trades().empty(); }));
    EXPECT_EQ(drain->trades().size(), 1u);
}

}  // namespace
