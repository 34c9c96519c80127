#include "formula_fixture.h"

#include "formula/indicators/cluster_band_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace formula_test;
using tillerbay::ClusterAiCore;

namespace {

std::unique_ptr<ZROHLCDataSerial> barsFromCloses(const std::vector<double>& closes) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, static_cast<int32_t>(closes.size()));
    for (std::size_t i = 0; i < closes.size(); ++i)
        bars->setBar(static_cast<int32_t>(i), kFirstKey + 60 * static_cast<int32_t>(i), closes[i], closes[i] + 1,
                     closes[i] - 1, closes[i], 10);
    return bars;
}

// Swings of about 120 points every 50 bars, with a little noise: the state turns on every swing.
std::unique_ptr<ZROHLCDataSerial> waveBars(int32_t n) {
    std::vector<double> closes;
    for (int32_t i = 0; i < n; ++i) closes.push_back(3000 + 60 * std::sin(i / 8.0) + 0.5 * ((i * 7) % 5));
    return barsFromCloses(closes);
}

std::vector<double> valuesOf(const ZRXYDataSeries& s) { return {s.values, s.values + s.count()}; }

void configure(ClusterAiCore& core, int mode) {
    core.atrLength = 10;
    if (mode == 1) core.fixedFactor = 1;
    if (mode == 2) {
        core.trendMode = 2;
        core.priceTick = 0.5;
    }
    core.zonesEnabled = 1;
    core.zoneTicks = 200;
}

TEST(ClusterBandCore, BarByBarUpdatesEqualAFullCalculation) {
    for (int mode : {0, 1, 2}) {
        const std::string context = "mode " + std::to_string(mode);
        auto bars = waveBars(260);
        bars->reserve(150);
        ClusterAiCore core;
        configure(core, mode);
        core.calculate(bars.get());
        for (int32_t n = 151; n <= 260; ++n) {
            bars->reserve(n);
            core.update(bars.get());
            // The 5-point reversal keeps its break closes between bars, so only mode 2 takes no ticks.
            if (mode != 2) {
                const double close = bars->closes[bars->count() - 1];
                bars->closes[n - 1] = close + 40;
                core.update(bars.get());
                bars->closes[n - 1] = close;
                core.update(bars.get());
            }
        }
        ClusterAiCore fresh;
        configure(fresh, mode);
        fresh.calculate(bars.get());
        for (const auto& [mine, theirs] : {std::pair{core.os.get(), fresh.os.get()}, {core.upper.get(), fresh.upper.get()},
                                            {core.lower.get(), fresh.lower.get()},
                                            {core.perfIndex.get(), fresh.perfIndex.get()}})
            EXPECT_TRUE(sameBits(*mine, *theirs)) << context << " " << theirs->name;
        ASSERT_EQ(core.switches.size(), fresh.switches.size()) << context;
        ASSERT_EQ(core.legs.size(), fresh.legs.size()) << context;
        ASSERT_EQ(core.zones.size(), fresh.zones.size()) << context;
        EXPECT_GE(fresh.legs.size(), 2u) << context << ": the bars turn often enough to make legs";
        for (std::size_t z = 0; z < fresh.zones.size(); ++z) {
            EXPECT_EQ(core.zones[z].startBar, fresh.zones[z].startBar) << context;
            EXPECT_EQ(core.zones[z].endBar, fresh.zones[z].endBar) << context;
        }
    }
}

TEST(ClusterBandCore, OnlyTheLastThousandBarsAreComputed) {
    for (const auto& [n, firstComputed] : {std::pair{1001, 0}, std::pair{1003, 2}}) {
        std::vector<double> closes(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) closes[static_cast<std::size_t>(i)] = 100 + (i % 9);
        auto bars = barsFromCloses(closes);
        ClusterAiCore core;
        core.atrLength = 1;
        core.fixedFactor = 1;
        core.calculate(bars.get());
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::isnan(core.upper->values[i]), i < firstComputed) << n << " bars, bar " << i;
    }
}

TEST(ClusterBandCore, AlikeFactorsLeaveTheUpperClustersEmpty) {
    // Flat closes: every factor performs 0, so every factor joins the first cluster; the chosen third
    // cluster is empty and gives no bands, while the first gives finite ones. The average change is
    // 0 too, and the performance index stays 0 rather than turning infinite.
    auto bars = barsFromCloses(std::vector<double>(80, 3000.0));
    for (const auto& [cluster, banded] : {std::pair{2, false}, std::pair{0, true}}) {
        ClusterAiCore core;
        core.atrLength = 5;
        core.clusterIndex = cluster;
        core.calculate(bars.get());
        EXPECT_EQ(std::isnan(core.upper->values[60]), !banded) << cluster;
        EXPECT_EQ(core.os->values[60], 0.0) << cluster;
        for (double v : valuesOf(*core.perfIndex)) ASSERT_EQ(v, 0.0) << cluster;
    }
}

TEST(ClusterBandCore, ReversalByFivePointsInsideTheBands) {
    // One wide factor keeps every close inside the bands; the break closes alone decide the state.
    auto bars = barsFromCloses({186, 186, 186, 180.5, 180.5});
    ClusterAiCore core;
    core.atrLength = 1;
    core.fixedFactor = 1;
    core.minFactor = core.maxFactor = 50;
    core.trendMode = 2;
    core.lastDownBreak = 180;
    core.calculate(bars.get());
    EXPECT_EQ(valuesOf(*core.os), (std::vector<double>{1, 1, 1, 0, 0}));
    EXPECT_EQ(core.lastUpBreak, 186);
    EXPECT_EQ(core.lastDownBreak, 180.5);
}

TEST(ClusterBandCore, LegHeightsByPriceTick) {
    // A rising series switches at most once: no legs, no zones.
    {
        std::vector<double> closes;
        for (int32_t i = 0; i < 60; ++i) closes.push_back(100 + 3 * i);
        auto bars = barsFromCloses(closes);
        ClusterAiCore core;
        core.atrLength = 5;
        core.zonesEnabled = 1;
        core.calculate(bars.get());
        EXPECT_LE(core.switches.size(), 1u);
        EXPECT_TRUE(core.legs.empty() && core.zones.empty());
    }
    auto bars = waveBars(400);
    for (const double tick : {1.0, 0.5}) {
        ClusterAiCore core;
        core.atrLength = 10;
        core.priceTick = tick;
        core.zonesEnabled = 1;
        core.calculate(bars.get());
        ASSERT_GE(core.legs.size(), 1u);
        for (const auto& leg : core.legs) {
            const double range = leg.high - leg.low;
            if (tick == 1.0) EXPECT_EQ(leg.height, std::trunc(range));
            else EXPECT_LE(std::fabs(leg.height - range), 0.25);
            EXPECT_EQ(std::fmod(leg.height, tick), 0.0);
        }
    }
}

}  // namespace

namespace {

// The bits of what a core computed: its output, input and work series, every factor's band, the
// break closes and the switch, leg and zone lists.
uint64_t fingerprintOf(const ClusterAiCore& core) {
    Fingerprint f;
    for (const auto* s : {core.os.get(), core.upper.get(), core.lower.get(), core.perfIndex.get(), core.close.get(),
                          core.high.get(), core.low.get(), core.hl2.get(), core.truerange.get(), core.atr.get(),
                          core.sub.get(), core.subEma.get()})
        f.series(s);
    f.value(core.factors.size());
    for (std::size_t k = 0; k < core.factors.size(); ++k) {
        f.value(core.factors[k]);
        using tillerbay::FactorColumn;
        for (const FactorColumn c : {FactorColumn::upper, FactorColumn::lower, FactorColumn::output,
                                     FactorColumn::factor, FactorColumn::perf, FactorColumn::trend})
            f.series(core.factorSeries(k, c).get());
    }
    f.value(core.lastUpBreak);
    f.value(core.lastDownBreak);
    for (const auto& s : core.switches) f.value(s.bar), f.value(s.time), f.value(s.direction), f.value(s.price);
    for (const auto& l : core.legs)
        f.value(l.startBar), f.value(l.endBar), f.value(l.startTime), f.value(l.endTime), f.value(l.high), f.value(l.low),
            f.value(l.height), f.value(l.direction);
    for (const auto& z : core.zones)
        f.value(z.startBar), f.value(z.endBar), f.value(z.startTime), f.value(z.endTime), f.value(z.high), f.value(z.low);
    return f.hash();
}

// Swings of every size with uneven ranges.
std::unique_ptr<ZROHLCDataSerial> mixedBars(int32_t n) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) {
        const double c = 3000 + 40 * std::sin(i / 6.5) + 90 * std::sin(i / 71.0) + ((i * 37) % 11);
        const double reach = 2 + i % 4;
        bars->setBar(i, kFirstKey + 60 * i, c - 1, c + reach, c - reach, c, 100);
    }
    return bars;
}

// The values a core gives over several bar series, full and bar by bar, against those the core gave
// when every factor's track was six series of its own: the factors' storage changes nothing.
TEST(ClusterBandCore, FactorStorageKeepsEveryValue) {
    struct Case {
        const char* name;
        int32_t bars;     // bars of the series
        int32_t first;    // bars of the first full calculation
        int32_t mode;     // configure(): 0 clusters, 1 the largest factor, 2 margins; -1 the defaults
        bool cut;         // the series is cut back to `first` bars after a full calculation over all
        uint64_t expected;
    };
    const Case cases[] = {
        {"one bar", 1, 1, -1, false, 0x7db70f85cd46ee38ull},
        {"two bars", 2, 2, 0, false, 0x6d3b41cc53e36808ull},
        {"short, bar by bar", 40, 5, 0, false, 0x828e5ec92c2088a4ull},
        {"window start", 1003, 1003, -1, false, 0xe3e845bd9bbd81bcull},
        {"defaults over 5000", 5000, 5000, -1, false, 0x3ee0d77cd65b2be1ull},
        {"clusters bar by bar", 1400, 1300, 0, false, 0xd05f9edbbe473bceull},
        {"largest factor bar by bar", 1100, 990, 1, false, 0xc8008288602fe27bull},
        {"margins bar by bar", 700, 600, 2, false, 0xe51aafcfb6500ebfull},
        {"cut series", 1500, 1200, 0, true, 0x839b1ff93794036bull},
    };
    for (const Case& c : cases) {
        auto bars = mixedBars(c.bars);
        ClusterAiCore core;
        if (c.mode >= 0) configure(core, c.mode);
        if (c.cut) {
            core.calculate(bars.get());
            bars->reserve(c.first);
            core.calculate(bars.get());
        } else {
            bars->reserve(c.first);
            core.calculate(bars.get());
            for (int32_t n = c.first + 1; n <= c.bars; ++n) {
                bars->reserve(n);
                core.update(bars.get());
                if (c.mode == 2) continue;  // the break closes carry over between bars
                const double close = bars->closes[n - 1];
                bars->closes[n - 1] = close - 25;
                core.update(bars.get());
                bars->closes[n - 1] = close;
                core.update(bars.get());
            }
        }
        EXPECT_EQ(fingerprintOf(core), c.expected) << c.name;
    }
}

}  // namespace
