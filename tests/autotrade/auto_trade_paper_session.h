#pragma once
// What the auto-trades' paper runs share: the back end booted on the paper CTP with the program's
// auto-trade installs, the worker's events drained, and rb2410 tick rows played one at a time, each
// once the worker has taken the one before.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "../strategy/paper_backend.h"
#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "backend/worker/worker_auto_trade_hosting.h"

// Switches the worker's rb2410 auto-trade of that id on, on the worker's thread: empty when it
// started, else the refusal (or "refused" when none was given).
inline std::string switchOnAutoTrade(CTPAccountWorker& worker, int64_t id) {
    return onWorkerThread(worker, [&] {
        std::string error;
        const int rc = worker.autoTrades().manager().switchAutotradeStatus("rb2410", "", "", id, 1, error);
        return rc == 0 ? error : error.empty() ? std::string("refused") : error;
    });
}

struct AutoTradePaperSession : ::testing::Test {
    paper_backend::Session session;
    std::unique_ptr<paper_backend::EventDrain> drain;
    int row = 0;  // index of the next tick row

    explicit AutoTradePaperSession(const char* nodeId) : nodeId_(nodeId) {}

    void SetUp() override {
        paper_backend::BootOptions options;
        options.beforeLogin = [] {
            tillerbay::installAutoTradeManager();
            tillerbay::installAutoTradeKinds();
        };
        ASSERT_TRUE(session.boot(nodeId_, options));
        drain = std::make_unique<paper_backend::EventDrain>(session.worker);
    }
    void TearDown() override {
        if (drain) drain->detach();
        setAutoTradeManagerFactory(nullptr);
        tillerbay::installAutoTradeFactory(nullptr);
    }
    // The rb2410 prices the worker has taken (every tick it handles is counted once its auto-trades
    // have had it).
    uint64_t ticksTaken() {
        return onWorkerThread(*session.worker, [&] {
            const AutoTradeTickPrices* cached = session.worker->autoTrades().tickPrices("rb2410");
            return cached != nullptr ? cached->count : uint64_t{0};
        });
    }
    // Plays one rb2410 row and waits until the worker has taken it: a feed that runs ahead of the
    // worker passes on only a contract's latest tick.
    void playRow(const char* time, const std::string& line) {
        const uint64_t before = ticksTaken();
        ASSERT_TRUE(session.replayRows(line));
        ASSERT_TRUE(pollFor([&] { return ticksTaken() > before; }))
            << "the worker never took the tick at " << time;
    }

private:
    const char* nodeId_;
};
