// The per-tick auto-trade end to end on the paper CTP with the real back end, its strategy engine
// and the program's auto-trade installs: its window filled from the prices the worker cached before
// it was switched on, then replayed ticks shaped so that its fast line crosses the slow one down
// (it opens short) and back up (it closes the short and opens long), each order filled by the paper
// counter.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "auto_trade_paper_session.h"
#include "autotrade/auto_trade_base.h"
#include "autotrade/tick_kama_ema_auto_trade.h"
#include "strategy/future_strategy_tools.h"
#include "core/code_page.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

using namespace paper_backend;

constexpr int64_t kId = 3601;

// What the worker holds of one of the auto-trade's strategies, its name and memo in UTF-8.
struct Held {
    int position, status;
    std::string name, memo;
};

struct TickAverageAutoTradePaper : AutoTradePaperSession {
    TickAverageAutoTradePaper() : AutoTradePaperSession("tickavg-e2e") {}

    // Plays the prices as rb2410 ticks (bid one under, ask one over), one a second, each once the
    // worker has taken the one before: a feed that runs ahead of the worker passes on only a
    // contract's latest tick, and the crossings below need every one of them.
    void play(const std::vector<double>& prices) {
        for (double p : prices) {
            char time[32];
            std::snprintf(time, sizeof time, "09:%02d:%02d", 10 + row / 60, row % 60);
            ASSERT_NO_FATAL_FAILURE(playRow(time, tickRow(row++, "rb2410", time, p, p - 1, p + 1)));
        }
    }
    std::vector<Held> held() {
        return onWorkerThread(*session.worker, [&] {
            std::vector<Held> out;
            session.worker->strategyPool().forEachLive([&](FutureStrategy& s) {
                if (s.autotrade_id == kId)
                    out.push_back({s.accumulate_quantity, s.status, acpToUtf8(s.strategy_name),
                                   acpToUtf8(s.memo)});
            });
            return out;
        });
    }
    static const Held* find(const std::vector<Held>& list, const std::string& namePart) {
        for (const Held& h : list)
            if (h.name.find(namePart) != std::string::npos) return &h;
        return nullptr;
    }
    // Plays flat ticks a few at a time until the condition holds.
    template <class Pred>
    bool playUntil(double price, Pred pred) {
        for (int i = 0; i < 20; ++i) {
            if (pred(held())) return true;
            play({price, price});
        }
        return pred(held());
    }
};

TEST_F(TickAverageAutoTradePaper, ItStartsReadyFromTheCacheAndTradesItsCrosses) {
    CTPAccountWorker& worker = *session.worker;
    onWorkerThread(worker, [&] {
        std::unique_ptr<tillerbay::ZRAutoTrade> made(tillerbay::makeAutoTradeKind(36));
        auto* a = static_cast<tillerbay::ZRAutoTradeImmediateOrder_TickKamaEma*>(made.get());
        a->id = kId;
        a->sequence = 36;
        std::snprintf(a->userId, sizeof a->userId, "%s", worker.account()->user_id);
        std::snprintf(a->accountId, sizeof a->accountId, "%s", worker.account()->id);
        std::snprintf(a->contract, sizeof a->contract, "rb2410");
        a->fastPeriod = 2;
        a->slowPeriod = 4;  // a window of 6, a warm-up of 34 ticks
        a->longInitPosition = a->shortInitPosition = 1;
        a->isCanOpen = 1;
        a->worker = &worker;
        // As the set-up does for the auto-trades it loads: their contracts are subscribed.
        tillerbay::autoTradeEngine(*a)->subscribeContract("rb2410", true);
        worker.autoTrades().registerForContract("rb2410", std::move(made));
        return 0;
    });
    // The paper CTP passes on the ticks of subscribed contracts only, and the subscription reaches it
    // from the market-data hub's thread: a tick played before it is lost.
    ASSERT_TRUE(pollFor([&] { return session.replay->subscribed("rb2410"); }));
    // The worker caches the contract's prices from now on (none of the sample replay's is left on its
    // way); the auto-trade starts with 36 of them.
    play(std::vector<double>(36, 3500));
    // The replay has played them; the worker takes them from its queue in its own time.
    ASSERT_TRUE(pollFor([&] {
        return onWorkerThread(worker, [&] {
            const AutoTradeTickPrices* cached = worker.autoTrades().tickPrices("rb2410");
            return cached != nullptr && cached->count >= 36 ? 1 : 0;
        }) == 1;
    }));
    ASSERT_EQ(switchOnAutoTrade(worker, kId), "");
    EXPECT_TRUE(pollFor([&] { return drain->logged("TickKamaEma 缓存回放灌入 6 笔(累计 36), 激活即 ready"); }));

    // Down and back up: the fast line crosses the slow one down at the last of these.
    play({3499, 3498, 3497, 3496, 3495, 3494, 3495, 3496, 3497});
    ASSERT_TRUE(playUntil(3497, [](const std::vector<Held>& list) {
        const Held* s = find(list, "死叉开空");
        return s != nullptr && s->position == -1;
    })) << "the short is opened and filled";
    // Up and back down: the fast line crosses up at the last of these.
    play({3498, 3499, 3500, 3499, 3498, 3497});
    ASSERT_TRUE(playUntil(3497, [](const std::vector<Held>& list) {
        const Held* s = find(list, "死叉开空");
        const Held* l = find(list, "金叉开多");
        return s != nullptr && s->position == 0 && l != nullptr && l->position == 1;
    })) << "the short is closed and a long opened";
    const std::vector<Held> list = held();
    EXPECT_EQ(find(list, "死叉开空")->memo, "金叉平空") << "the close's reason";
    EXPECT_TRUE(pollFor([&] { return drain->trades().size() == 3; })) << "the open, the close and the open";
}

}  // namespace
