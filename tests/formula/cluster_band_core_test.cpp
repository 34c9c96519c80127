#include "formula_fixture.h"

#include "formula/indicators/cluster_band_core.h"

#include <gtest/gtest.h>

#include <cmath>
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
