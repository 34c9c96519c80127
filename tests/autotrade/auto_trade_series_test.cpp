// The bar series of an auto-trade built from the bar store: the data range, the four-week start of
// tick and second periods, the replay cut of the paper CTP and the empty series of a missing contract.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "autotrade/auto_trade_series_builder.h"
#include "core/china_time.h"
#include "shared/autotrade_model/auto_trade_series_source.h"

using tillerbay::AutoTradeBarSeries;

namespace {

struct VectorSeries : AutoTradeBarSeries {
    std::vector<std::int32_t> times;
    std::int32_t zone = -1;
    std::int32_t barCount() const override { return static_cast<std::int32_t>(times.size()); }
    std::int32_t barTime(std::int32_t i) const override { return times[static_cast<std::size_t>(i)]; }
    double barClose(std::int32_t i) const override { return times[static_cast<std::size_t>(i)] / 60.0; }
    void mergeBar(std::int64_t, double, double, double, double, double) override {}
    void mergeBarWithSession(std::int64_t, double, double, double, double, double, bool, int, int, int) override {}
    std::unique_ptr<AutoTradeBarSeries> cloneBarRange(std::int32_t first, std::int32_t last) const override {
        auto s = std::make_unique<VectorSeries>();
        for (std::int32_t i = first; i <= last && i < barCount(); ++i) s->times.push_back(barTime(i));
        s->zone = zone;
        return s;
    }
    std::unique_ptr<AutoTradeBarSeries> copyBars() const override { return cloneBarRange(0, barCount() - 1); }
    std::int32_t truncateBarsFrom(std::int32_t cutoff) override {
        const std::int32_t keep = barInsertionIndex(cutoff);
        const std::int32_t dropped = barCount() - keep;
        times.resize(static_cast<std::size_t>(keep));
        return dropped;
    }
    void setBarZoneOffset(std::int32_t seconds) override { zone = seconds; }
};

struct MapSource : tillerbay::AutoTradeSeriesSource {
    std::map<std::string, std::vector<std::int32_t>> bars;  // "code/kind/period"
    std::vector<std::string> loads;
    std::unique_ptr<AutoTradeBarSeries> loadCachedSeries(const char* code, int kind, int period) override {
        const std::string key = std::string(code) + "/" + std::to_string(kind) + "/" + std::to_string(period);
        loads.push_back(key);
        const auto it = bars.find(key);
        if (it == bars.end()) return nullptr;
        auto s = std::make_unique<VectorSeries>();
        s->times = it->second;
        return s;
    }
    std::unique_ptr<AutoTradeBarSeries> makeEmptySeries(const char*, int) override {
        return std::make_unique<VectorSeries>();
    }
    void downloadBars(const char*, int, int) override {}
};

struct AutoTradeSeries : ::testing::Test {
    std::shared_ptr<MapSource> source = std::make_shared<MapSource>();
    AutoTradeSeries() { tillerbay::installAutoTradeSeriesSource(source); }
    ~AutoTradeSeries() override { tillerbay::installAutoTradeSeriesSource(nullptr); }
    static std::vector<std::int32_t> timesOf(const AutoTradeBarSeries& s) {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < s.barCount(); ++i) out.push_back(s.barTime(i));
        return out;
    }
};

TEST_F(AutoTradeSeries, TheRangeCutsTheCachedBars) {
    source->bars["rb2410/2/6"] = {600, 660, 720, 780, 840};
    source->bars["io2406/1/6"] = {600, 660};
    const struct {
        const char* name;
        const char* code;
        int kind;
        std::int32_t a, b;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {"open range: every bar", "rb2410", 0, 0, 0, {600, 660, 720, 780, 840}},
        {"begin on a bar", "rb2410", 4, 720, 0, {720, 780, 840}},
        {"begin between bars", "rb2410", 1, 700, 0, {720, 780, 840}},
        {"end on a bar", "rb2410", 2, 0, 720, {600, 660, 720}},
        {"end between bars ends at the earlier", "rb2410", 0, 0, 750, {600, 660, 720}},
        {"end before the first bar keeps the rest", "rb2410", 0, 0, 100, {600, 660, 720, 780, 840}},
        {"both", "rb2410", 0, 660, 780, {660, 720, 780}},
        {"stock option cache", "io2406", 3, 0, 0, {600, 660}},
        {"missing contract", "ag2412", 0, 0, 0, {}},
        {"a kind without a cache", "rb2410", 7, 0, 0, {}},
    };
    for (const auto& k : cases) {
        auto s = tillerbay::buildAutoTradeSeriesAt(k.code, 6, k.kind, k.a, k.b, 0, -1, 1717380000);
        ASSERT_NE(s, nullptr) << k.name;
        EXPECT_EQ(timesOf(*s), k.expected) << k.name;
        EXPECT_EQ(static_cast<VectorSeries&>(*s).zone, k.kind == 7 ? 0 : 28800) << k.name;
    }
}

TEST_F(AutoTradeSeries, TickAndSecondPeriodsStartFourWeeksBackExceptOnStockOptions) {
    const std::int64_t now = 1717380000;
    const std::int32_t monday = static_cast<std::int32_t>(fourWeeksBackMondayAt(now, 28800));
    source->bars["rb2410/2/2"] = {monday - 600, monday, monday + 5};
    source->bars["io2406/1/2"] = {monday - 600, monday};
    auto futures = tillerbay::buildAutoTradeSeriesAt("rb2410", 2, 0, 0, 0, 0, -1, now);
    EXPECT_EQ(timesOf(*futures), (std::vector<std::int32_t>{monday, monday + 5}));
    auto options = tillerbay::buildAutoTradeSeriesAt("io2406", 2, 3, 0, 0, 0, -1, now);
    EXPECT_EQ(timesOf(*options), (std::vector<std::int32_t>{monday - 600, monday}));
}

TEST_F(AutoTradeSeries, APaperReplayCutsTheBarsFromItsStart) {
    // 2024-06-03 09:00:00 China time.
    const std::int64_t cutoff = tillerbay::replayCutoff(20240603, 90000);
    EXPECT_EQ(cutoff, 1717376400);
    EXPECT_EQ(tillerbay::replayCutoff(0, 90000), 0);
    EXPECT_EQ(tillerbay::replayCutoff(20240603, -1), 0);
    const auto c = static_cast<std::int32_t>(cutoff);
    source->bars["rb2410/2/6"] = {c - 120, c - 60, c, c + 60};
    auto paper = tillerbay::buildAutoTradeSeriesAt("rb2410", 6, 4, 0, 0, 20240603, 90000, cutoff);
    EXPECT_EQ(timesOf(*paper), (std::vector<std::int32_t>{c - 120, c - 60}));
    auto live = tillerbay::buildAutoTradeSeriesAt("rb2410", 6, 0, 0, 0, 20240603, 90000, cutoff);
    EXPECT_EQ(live->barCount(), 4) << "only the paper CTP replays";
}

TEST(AutoTradeSeriesWithoutStore, GivesAnEmptySeries) {
    tillerbay::installAutoTradeSeriesSource(nullptr);
    auto s = tillerbay::buildAutoTradeSeriesAt("rb2410", 6, 0, 0, 0, 0, -1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->barCount(), 0);
}

}  // namespace
