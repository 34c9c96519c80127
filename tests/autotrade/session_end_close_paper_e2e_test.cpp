// The close before a session's end on the paper CTP with the real back end: an auto-trade that closes
// intra-day has a manual open resting at the counter below the market when the day's close window
// opens. The open is cancelled there (or, filled first, what it traded is closed inside the window);
// either way nothing of it is carried over the close.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "auto_trade_paper_session.h"
#include "autotrade/auto_trade_base.h"
#include "autotrade/tick_kama_ema_auto_trade.h"
#include "backend/worker/order_state_machines.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"
#include "strategy/future_strategy_tools.h"

namespace {

using namespace paper_backend;

constexpr int64_t kId = 3701;
// The upper limit price of the ticks an open rests at: their book is locked there and shows no ask,
// so a buy, priced at most at the limit, joins the queue at the limit.
constexpr double kLimit = 3500;

struct Held {
    int position = 0;
    int status = 0;
    bool found = false;
};

struct SessionEndClosePaper : AutoTradePaperSession {
    int64_t openBatch = 0;

    SessionEndClosePaper() : AutoTradePaperSession("session-end-e2e") {}

    // One rb2410 tick at HH:MM:SS, once the worker has taken the one before: bid one under the price and
    // ask one over; `upperLimit` is the day's upper limit price (0: 10 % over the price).
    void play(const char* time, double price, double upperLimit = 0) {
        std::string line = tickRow(row++, "rb2410", time, price, price - 1, price + 1);
        if (upperLimit > 0) {
            // The upper and lower limits are the 34th and 35th fields. At the upper limit no ask is
            // shown beyond it (the 14th to 18th fields are the ask levels, the 19th to 23rd their
            // volumes), an empty level reads DBL_MAX as the exchange sends it: a book level past the
            // limit is a bad line the counter refuses.
            std::vector<std::string> fields;
            for (std::size_t at = 0;;) {
                const std::size_t comma = line.find(',', at);
                fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            fields[33] = std::to_string(upperLimit);
            for (int level = 0; level < 5; ++level)
                if (std::stod(fields[13 + level]) > upperLimit) {
                    fields[13 + level] = "1.7976931348623157e308";
                    fields[18 + level] = "0";
                }
            line.clear();
            for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
        }
        ASSERT_NO_FATAL_FAILURE(playRow(time, line));
    }
    // Whether a line of the auto-trade's own log holds the text.
    bool autoTradeLogged(const std::string& text) {
        const std::filesystem::path logs = session.root.path() / "logs";
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(logs, error)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                if (line.find(text) != std::string::npos)
                    return true;
        }
        return false;
    }
    tillerbay::ZRAutoTradeImmediateOrderBase* autoTrade() {
        return static_cast<tillerbay::ZRAutoTradeImmediateOrderBase*>(session.worker->autoTrades().find(kId));
    }
    // The auto-trade's only strategy as the worker holds it.
    Held held() {
        return onWorkerThread(*session.worker, [&] {
            Held out;
            session.worker->strategyPool().forEachLive([&](FutureStrategy& s) {
                if (s.autotrade_id == kId) out = {s.accumulate_quantity, s.status, true};
            });
            return out;
        });
    }
    // The open's order rests at the counter; its batch is kept from then on.
    bool openRests() {
        return onWorkerThread(*session.worker, [&] {
            tillerbay::ZRAutoTradeImmediateOrderBase* a = autoTrade();
            if (a == nullptr || a->longOpenInFlight != 1) return 0;
            const StrategyBatchOrder* b = session.worker->batchPool().find(a->longOpenBatchId);
            if (b == nullptr || b->legOrderCount < 1 || b->legOrders[0] == nullptr) return 0;
            openBatch = b->id;
            return b->legOrders[0]->state == kLegAccepted ? 1 : 0;
        }) == 1;
    }
    // The open's batch ended cancelled, its leg order cancelled and not sent again.
    bool openCancelled() {
        return onWorkerThread(*session.worker, [&] {
            const StrategyBatchOrder* b = session.worker->batchPool().find(openBatch);
            return b != nullptr && b->order_status[0] == '5' && b->legOrders[0] != nullptr &&
                           b->legOrders[0]->state == kLegCancelled
                       ? 1
                       : 0;
        }) == 1;
    }

    // A tick-average auto-trade that closes intra-day, switched on with a full window of flat prices
    // (so its own rule stays quiet), and a manual long open sent at 14:55 at the upper limit price,
    // where the book is locked without an ask: the buy rests there.
    void restAnOpen() {
        CTPAccountWorker& worker = *session.worker;
        onWorkerThread(worker, [&] {
            std::unique_ptr<tillerbay::ZRAutoTrade> made(tillerbay::makeAutoTradeKind(36));
            auto* a = static_cast<tillerbay::ZRAutoTradeImmediateOrder_TickKamaEma*>(made.get());
            a->id = kId;
            a->sequence = 37;
            std::snprintf(a->userId, sizeof a->userId, "%s", worker.account()->user_id);
            std::snprintf(a->accountId, sizeof a->accountId, "%s", worker.account()->id);
            std::snprintf(a->contract, sizeof a->contract, "rb2410");
            a->fastPeriod = 2;
            a->slowPeriod = 4;
            a->longInitPosition = a->shortInitPosition = 1;
            a->isCanOpen = 1;
            a->isProcessIntraDayTrade = true;
            a->worker = &worker;
            tillerbay::autoTradeEngine(*a)->subscribeContract("rb2410", true);
            worker.autoTrades().registerForContract("rb2410", std::move(made));
            return 0;
        });
        ASSERT_TRUE(pollFor([&] { return session.replay->subscribed("rb2410"); }));
        for (int i = 0; i < 36; ++i) {
            char time[32];
            std::snprintf(time, sizeof time, "14:50:%02d", i);
            play(time, 3500);
        }
        const std::string started = onWorkerThread(worker, [&] {
            std::string error;
            const int rc = worker.autoTrades().manager().switchAutotradeStatus("rb2410", "", "", kId, 1, error);
            return rc == 0 ? std::string("ok") : error;
        });
        ASSERT_EQ(started, "ok");
        play("14:54:00", 3500);
        const std::string opened = onWorkerThread(
            worker, [&] { return worker.autoTrades().manager().handleAutotradeOpenPosition(kId, 1, nullptr); });
        ASSERT_EQ(opened, "ok");
        play("14:55:00", 3500, kLimit);
        ASSERT_TRUE(pollFor([&] { return openRests(); })) << "the buy rests at the upper limit of a book locked there";
        ASSERT_TRUE(held().found);
        EXPECT_EQ(held().status, kStrategyNormal);
    }
};

TEST_F(SessionEndClosePaper, AnOpenRestingWhenTheCloseWindowOpensIsCancelledAndNeverTrades) {
    ASSERT_NO_FATAL_FAILURE(restAnOpen());
    play("14:58:00", 3500, kLimit);
    EXPECT_TRUE(pollFor([&] { return autoTradeLogged("检查收盘前是否平仓 1458"); }));
    ASSERT_TRUE(pollFor([&] { return openCancelled(); })) << "the counter cancelled the open and it ended there";
    play("14:58:30", 3500, kLimit);
    ASSERT_TRUE(pollFor([&] { return held().status == kStrategyClosed; })) << "closed once its open ended untraded";
    // The ask comes down to the limit after the window and at the next session: a buy resting there
    // would trade.
    play("14:59:59", kLimit - 1);
    play("15:00:00", kLimit - 2);
    play("21:00:00", kLimit - 3);
    EXPECT_EQ(held().position, 0);
    EXPECT_TRUE(drain->trades().empty()) << "nothing of the open traded";
}

TEST_F(SessionEndClosePaper, AnOpenFilledAsTheCloseWindowOpensIsClosedInsideIt) {
    ASSERT_NO_FATAL_FAILURE(restAnOpen());
    // The ask comes down to the limit at this tick: the counter fills the resting buy before the
    // worker reads the tick.
    play("14:58:00", kLimit - 1);
    EXPECT_TRUE(pollFor([&] { return autoTradeLogged("检查收盘前是否平仓 1458"); }));
    EXPECT_EQ(held().status, kStrategyNormal) << "not closed while its open worked";
    // The worker closes once the open's fill has reached it, at a tick of the window: each tick of
    // the window's minute is played once the worker has had its time with the one before.
    const auto closed = [&] { return held().position == 0 && drain->trades().size() == 2; };
    for (int s = 1; s < 60 && !pollFor(closed, std::chrono::seconds(2)); ++s) {
        char time[32];
        std::snprintf(time, sizeof time, "14:58:%02d", s);
        play(time, kLimit - 1);
    }
    EXPECT_EQ(held().position, 0) << "the lot the open traded is closed inside the window";
    EXPECT_EQ(drain->trades().size(), 2u) << "the open and its close";
    play("21:00:00", kLimit - 1);
    EXPECT_EQ(drain->trades().size(), 2u);
}

}  // namespace
