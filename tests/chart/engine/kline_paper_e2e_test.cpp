// The bar series against the real back end on the simulated CTP, in one process: the replay plays
// two and a half hours of rb2410 ticks (09:00 to 11:30, across the 10:15 break and the lunch close);
// the ticks a window receives through the client proxy's subscription are folded into 1-minute bars
// with the session rules, and the bars equal the ones computed independently from the replay file,
// also after the K-line cache has stored and loaded them for periods 6, 7 and 16.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/trading_session.h"
#include "loopback_proxy.h"
#include "platform/os/clock.h"
#include "proxy_test_support.h"
#include "transport/paper_loopback_boot.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_record_maps.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/stream_server.h"
#include "transport/transport_factory.h"

namespace {

using namespace std::chrono_literals;
using namespace tillerbay;
using proxy_test::waitUntil;

constexpr int kMinutes = 150;
constexpr int kLastTickHms = 112955;  // 09:00:00 + 150 minutes - 5 s

struct Bar {
    std::int32_t time;
    double open, high, low, close;
    std::int64_t volume;
    bool operator==(const Bar&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bar& b) {
    return out << b.time << " " << b.open << "/" << b.high << "/" << b.low << "/" << b.close << " " << b.volume;
}

std::int64_t chinaMidnight(std::int64_t now) { return (now + 28800) / 86400 * 86400 - 28800; }

// 1-minute bars of one contract straight from the replay file, by the rule as a trader states it:
// a tick belongs to the bar closing at the next whole minute, except in a closing minute (10:15,
// 11:30, 15:00, 23:00 here), whose ticks stay in the closing bar.
std::vector<Bar> minuteBarsFromFile(const std::string& path, const char* code, std::int64_t day) {
    std::ifstream in(path);
    std::vector<Bar> bars;
    std::int64_t previousVolume = -1;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) f.push_back(cell);
        if (f.size() < 8 || f[1] != code) continue;
        const int h = std::stoi(f[4].substr(0, 2)), m = std::stoi(f[4].substr(3, 2)), s = std::stoi(f[4].substr(6, 2));
        const double price = std::stod(f[6]);
        const std::int64_t cumulative = std::stoll(f[7]);
        const std::int64_t traded = previousVolume < 0 ? 0 : cumulative - previousVolume;
        previousVolume = cumulative;
        const int hm = h * 100 + m;
        const bool closing = hm == 1015 || hm == 1130 || hm == 1500 || hm == 2300;
        const auto key = static_cast<std::int32_t>(day + h * 3600 + m * 60 + (closing ? 0 : 60));
        (void)s;
        if (bars.empty() || bars.back().time < key) {
            bars.push_back(Bar{key, price, price, price, price, traded});
        } else {
            Bar& b = bars.back();
            b.high = std::max(b.high, price);
            b.low = std::min(b.low, price);
            b.close = price;
            b.volume += traded;
        }
    }
    return bars;
}

// Buckets of whole bars: 3-minute bars keyed by their closing minute, or one day bar keyed at 00:00.
std::vector<Bar> aggregate(const std::vector<Bar>& bars, int minutes, std::int64_t day) {
    std::vector<Bar> out;
    for (const Bar& b : bars) {
        std::int32_t key;
        if (minutes == 0) {
            key = static_cast<std::int32_t>(day);
        } else {
            const std::int64_t minuteOfDay = (b.time - day) / 60;
            key = static_cast<std::int32_t>(day + (minuteOfDay + minutes - 1) / minutes * minutes * 60);
        }
        if (out.empty() || out.back().time != key) {
            out.push_back(Bar{key, b.open, b.high, b.low, b.close, b.volume});
        } else {
            Bar& a = out.back();
            a.high = std::max(a.high, b.high);
            a.low = std::min(a.low, b.low);
            a.close = b.close;
            a.volume += b.volume;
        }
    }
    return out;
}

std::vector<Bar> barsOf(const ZROHLCDataSerial& s) {
    std::vector<Bar> out;
    for (std::int32_t i = 0; i < s.count(); ++i) {
        out.push_back(Bar{s.times[i], s.opens[i], s.highs[i], s.lows[i], s.closes[i], s.volumes[i]});
    }
    return out;
}

std::unique_ptr<ZROHLCDataSerial> seriesOf(const std::vector<Bar>& bars, std::int32_t period) {
    auto s = std::make_unique<ZROHLCDataSerial>("rb2410", period, static_cast<std::int32_t>(bars.size()));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& b = bars[i];
        s->setBar(static_cast<std::int32_t>(i), b.time, b.open, b.high, b.low, b.close, static_cast<std::int32_t>(b.volume));
    }
    return s;
}

// A chart window folding its subscription's ticks into 1-minute bars as the tick feeders do.
struct FoldingWindow : ITickMarketDataHandler {
    explicit FoldingWindow(std::int64_t day) : day(day) {}
    void onTick(const QKTick& tick) override {
        const int hms = tick.updateTime;
        const std::int64_t t = day + hms / 10000 * 3600 + hms / 100 % 100 * 60 + hms % 100;
        if (ticks++ == 0) firstHms = hms, firstVolume = tick.volume, firstDelta = tick.volumeDelta;
        lastHms = hms;
        seen.push_back(hms);
        if (isOutsideTradingSession(t, false, 1500, 2300, 28800)) return;
        const double p = tick.lastPrice;
        bars.mergeBarWithSession(t, p, p, p, p, tick.volumeDelta, false, 1500, 2300, 28800);
    }
    uintptr_t tickWindowHandle() const override { return 0x51; }

    std::int64_t day;
    ZROHLCDataSerial bars{"rb2410", 6, 0};
    int ticks = 0;
    int lastHms = 0;
    int firstHms = 0, firstVolume = 0, firstDelta = 0;
    std::vector<int> seen;
};

void pump(proxy_test::QueuePoster& ui, QKClientProxy& proxy) {
    for (auto& m : ui.drain()) {
        if (m.message == kTickWakeMessage) {
            if (m.wParam) proxy.ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
            else proxy.ticks().deliverToAllSubscribers();
        } else {
            proxy_test::QueuePoster::discard({m});
        }
    }
}

TEST(KlineDiskCachePaperEndToEnd, FoldedSubscriptionTicksGiveTheReplayFilesMinuteBars) {
    transport_test::PaperLoopbackBoot paper;
    ASSERT_NO_FATAL_FAILURE(paper.boot());
    const std::string data = (paper.root.path() / "data").string();
    const std::string generate = std::string("python3 ") + KS_SOURCE_DIR + "/scripts/gen_paper_ticks.py --quick-day 20240610 --out " + data +
                                 " --minutes " + std::to_string(kMinutes) + " --step-ms 5000 > /dev/null";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    {
        // The replay plays rb2410 alone, so that nothing else competes for the stream.
        const std::string path = data + "/paperctp/ticks_20240610.csv";
        std::ifstream in(path);
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            if (line.find(",rb2410,") != std::string::npos) kept += line + "\n";
        }
        in.close();
        std::ofstream(path, std::ios::trunc) << kept;
    }
    // Five seconds of replay time in 10 ms: the whole morning in about 18 s.
    std::atomic<paperCTP::QKPaperMdApi*> replayLink{nullptr};
    installAccountWorkerServices(paper_backend::steppedReplayServices(replayLink, 50000, false));
    installCtpAccountWorkerFactory();

    proxy_test::QueuePoster ui;
    auto proxy = proxy_test::installLoopbackProxy(29483, 29484);
    ASSERT_TRUE(proxy);
    resetFrontendContractTables();
    const std::int64_t day = chinaMidnight(platform::os::wallClockMs() / 1000);
    FoldingWindow window(day);
    ASSERT_TRUE(proxy->ticks().subscribeContractCode(4, "rb2410", &window, window.tickWindowHandle(), kTickModeQueued));
    // The proxy's own four types and the window's key, applied by the stream server before the login.
    ASSERT_TRUE(waitUntil([] { return TransportFactory::streamServer()->subscriptionCount() >= 5; }, 30s));
    std::string text;
    int32_t code = 0;
    ASSERT_TRUE(proxy->StartAccount(kPaperAccountId, &text, &code)) << text;
    ASSERT_TRUE(waitUntil([&] {
        pump(ui, *proxy);
        return proxy->isAccountLoggedIn(kPaperAccountId);
    }, 30s)) << "the simulated account logged in";
    // The live path keeps only the latest tick of a contract while the stream is behind (what a chart
    // sees under load); the replay goes one line at a time, each once the window has the one before. It
    // starts once it delivers rb2410, so that the day's first line reaches the window too.
    ASSERT_TRUE(waitUntil([&] {
        pump(ui, *proxy);
        paperCTP::QKPaperMdApi* replay = replayLink.load();
        if (!replay) return false;
        const int state = replay->state.load();
        if (state == paperCTP::QKPaperMdApi::Idle && replay->subscribed("rb2410")) replay->startReplay();
        if (state == paperCTP::QKPaperMdApi::Paused && window.ticks >= replay->linesPlayed.load())
            replay->startReplay();
        return window.lastHms == kLastTickHms;
    }, 240s)) << "the replay's last tick reached the window (" << window.ticks << " ticks, last " << window.lastHms << ")";

    const std::vector<Bar> expected =
        minuteBarsFromFile(data + "/paperctp/ticks_20240610.csv", "rb2410", day);
    // 09:01 .. 11:30: the 10:15 minute's ticks stay in the 10:15 bar.
    EXPECT_EQ(expected.size(), static_cast<std::size_t>(kMinutes - 1));
    {
        std::string gaps;
        for (std::size_t i = 1; i < window.seen.size() && gaps.size() < 300; ++i) {
            const int a = window.seen[i - 1], b = window.seen[i];
            const int sa = a / 10000 * 3600 + a / 100 % 100 * 60 + a % 100, sb = b / 10000 * 3600 + b / 100 % 100 * 60 + b % 100;
            if (sb - sa != 5) gaps += std::to_string(a) + "->" + std::to_string(b) + " ";
        }
        EXPECT_EQ(gaps, "");
    }
    EXPECT_EQ(barsOf(window.bars), expected) << window.ticks << " ticks, the first at " << window.firstHms << " volume "
                                             << window.firstVolume << " delta " << window.firstDelta;

    // Stored and loaded again: the minute file serves 1 and 3 minutes; the day file the day.
    KlineDiskCache cache;
    cache.setRoot(paper.root.path().string());
    const KlineContractRef contract{"rb2410", 2, 4};
    ASSERT_EQ(cache.writeSeriesOf(contract, 6, window.bars), 0);
    const auto daily = seriesOf(aggregate(expected, 0, day), 16);
    ASSERT_EQ(cache.writeSeriesOf(contract, 16, *daily), 0);
    auto minutes = cache.loadSeriesOf(contract, 6);
    auto threes = cache.loadSeriesOf(contract, 7);
    auto days = cache.loadSeriesOf(contract, 16);
    ASSERT_TRUE(minutes && threes && days);
    EXPECT_EQ(barsOf(*minutes), expected);
    EXPECT_EQ(barsOf(*threes), aggregate(expected, 3, day));
    EXPECT_EQ(barsOf(*days), aggregate(expected, 0, day));

    proxy->StopAccount(kPaperAccountId, 4);
    backendShutdown();
    TransportFactory::shutdownLoopback();
    proxy->ticks().unsubscribeTicksForHandler(&window);
    proxy_test::uninstallLoopbackProxy();
    pump(ui, *proxy);
    proxy.reset();
    frontendAccountList.reset();
    resetFrontendContractTables();
    purgeClientStrategiesOfAccount(kPaperAccountId);
    resetClientTriggerLines();
}

}  // namespace
