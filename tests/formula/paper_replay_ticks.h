#pragma once
// Ticks the real back end delivers: the paper CTP replays hours of generated ticks, each dispatched
// tick reaches the stream hook as the stream server would send it, and rb2410's are kept in arrival
// order. foldTick merges one into a one-minute bar series as the chart does.

#include "../strategy/paper_backend.h"
#include "backend/md_subscriptions.h"
#include "backend/transport_hooks.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace formula_test {

inline constexpr int64_t kReplayDayChina = 1717948800;  // 2024-06-10 00:00 in China time

// Boots a back end named `name` that replays `minutes` minutes of ticks; fails the test (and returns
// what came) when the back end does not boot or the last tick of the replay never arrives.
inline std::vector<QKTick> replayPaperTicks(paper_backend::Session& session, const char* name, int minutes) {
    struct Collected {
        std::mutex mutex;
        std::vector<QKTick> ticks;
        bool sawLast = false;
    };
    auto collected = std::make_shared<Collected>();
    paper_backend::BootOptions options;
    options.beforeLogin = [collected, minutes] {
        // Hours of ticks in place of the short sample day; the current directory is the root.
        const std::string command = std::string("python3 ") + KS_SOURCE_DIR + "/scripts/gen_paper_ticks.py --quick-day 20240610 --out data --minutes " +
                                    std::to_string(minutes) + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The replay delivers only subscribed contracts: rb2410 is subscribed before it starts.
        AccountWorkerServices services = accountWorkerServices();
        services.startPaperReplay = [](QKMdApi& link) {
            auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(&link);
            if (!replay) return false;
            char code[] = "rb2410";
            char* ids[] = {code};
            replay->SubscribeMarketData(ids, 1);
            replay->startReplay();
            return true;
        };
        installAccountWorkerServices(services);
        // Every dispatched tick goes to the stream hook as it comes (the hand-off thread, which keeps
        // only the latest tick of a contract it has not sent yet, is stopped before any tick flows).
        stopTickStreamHandOff();
        installStreamPublisher([collected](const StreamEvent& event) {
            if (event.type != 1 || event.payloadLength < static_cast<int32_t>(sizeof(QKTick))) return;
            QKTick tick;
            std::memcpy(&tick, event.payload, sizeof tick);
            if (std::strcmp(tick.instrumentId, "rb2410") != 0) return;
            std::lock_guard<std::mutex> lock(collected->mutex);
            collected->ticks.push_back(tick);
            collected->sawLast = collected->sawLast || tick.updateTime >= 105959;
        });
    };
    EXPECT_TRUE(session.boot(name, options));
    EXPECT_TRUE(pollFor([&] {
        std::lock_guard<std::mutex> lock(collected->mutex);
        return collected->sawLast;
    }));
    installStreamPublisher(nullptr);
    std::lock_guard<std::mutex> lock(collected->mutex);
    return collected->ticks;
}

// Merges the tick into the bars; true when it started a new bar.
inline bool foldTick(tillerbay::ZROHLCDataSerial& bars, const QKTick& t) {
    const int64_t hh = t.updateTime / 10000, mm = t.updateTime / 100 % 100, ss = t.updateTime % 100;
    const int32_t before = bars.count();
    bars.mergeBar(kReplayDayChina + hh * 3600 + mm * 60 + ss, t.lastPrice, t.lastPrice, t.lastPrice, t.lastPrice,
                  t.volumeDelta);
    return bars.count() != before;
}

}  // namespace formula_test
