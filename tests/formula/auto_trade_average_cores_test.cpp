// The indicator cores as the channel and smoother kinds read them: lines by bar index over a bar
// series, extended bar by bar, and nothing over a series of another kind.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "formula/auto_trade_average_cores.h"
#include "shared/autotrade_model/auto_trade_average_lines.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"

namespace {

// Each close depends on the bar's index alone, so bars(81) repeats the 80 bars of bars(80) and
// adds one. That lets a new, longer object stand for the same series grown by a bar.
std::unique_ptr<tillerbay::ZROHLCDataSerial> bars(int count) {
    auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, count);
    for (int i = 0; i < count; ++i) {
        const double c = 3600 + 20 * std::sin(i / 7.0) + i % 3;
        s->setBar(i, 1717380000 + 60 * i, c, c, c, c, 1);
    }
    return s;
}

// The makers are installed process-wide, so the destructor clears them to keep them from later
// tests. The two aliases below share this set-up and only give the tests separate suite names.
struct Cores : ::testing::Test {
    Cores() { tillerbay::installAutoTradeAverageCores(); }
    ~Cores() override { tillerbay::installAutoTradeAverageLineMakers(nullptr, nullptr); }
};

using ChannelAutoTradeCores = Cores;
using SmootherAutoTradeCores = Cores;

TEST_F(ChannelAutoTradeCores, TheAveragesGrowWithTheSeriesAndAgreeWithAFullRun) {
    auto lines = tillerbay::makeAutoTradeAdaptiveAverages(10, 3.0, 20, 3.14);
    ASSERT_NE(lines, nullptr);
    auto shortSeries = bars(12);
    // Bar 10 is the last completed one of these 12, so its NaN comes from the 20-bar window and
    // not from the forming bar.
    lines->calculateFull(*shortSeries);
    EXPECT_TRUE(std::isnan(lines->first(10))) << "fewer bars than the second window";
    auto grown = bars(80);
    // Bar 79 is still forming here, which makes 78 the last index with a value.
    lines->calculateIncremental(*grown, false);  // the lines come once the series is long enough
    ASSERT_TRUE(std::isfinite(lines->first(78)));
    ASSERT_TRUE(std::isfinite(lines->second(78)));
    EXPECT_NE(lines->first(78), lines->second(78));
    auto full = tillerbay::makeAutoTradeAdaptiveAverages(10, 3.0, 20, 3.14);
    full->calculateFull(*grown);
    EXPECT_DOUBLE_EQ(lines->first(78), full->first(78));
    auto more = bars(81);
    // With bar 80 added, bar 79 counts as completed and gets its value, while 80 is now the
    // forming one.
    lines->calculateIncremental(*more, false);
    EXPECT_TRUE(std::isfinite(lines->first(79))) << "the new completed bar";
    EXPECT_TRUE(std::isnan(lines->first(80))) << "the forming bar is left out";
    EXPECT_TRUE(std::isnan(lines->first(-1)));
}

TEST_F(SmootherAutoTradeCores, TheFastAndSlowLinesAreTheRibbonsEnds) {
    auto smoother = tillerbay::makeAutoTradeSmoother();
    ASSERT_NE(smoother, nullptr);
    EXPECT_FALSE(smoother->hasInput());
    auto series = bars(150);
    smoother->setInput(*series);
    EXPECT_TRUE(smoother->hasInput());
    EXPECT_TRUE(std::isfinite(smoother->fast(3))) << "the fast line needs 3 bars";
    EXPECT_TRUE(std::isnan(smoother->slow(50))) << "the slow line needs 100";
    // Unlike the averages above, the smoother gives a value at the last bar of its series, 149 of
    // 150.
    ASSERT_TRUE(std::isfinite(smoother->slow(149)));
    EXPECT_NE(smoother->fast(149), smoother->slow(149));
    struct Other : tillerbay::AutoTradeBarSeries {
        std::int32_t barCount() const override { return 0; }
        void mergeBar(std::int64_t, double, double, double, double, double) override {}
        void mergeBarWithSession(std::int64_t, double, double, double, double, double, bool, int, int, int) override {}
    } other;
    // A new smoother is needed because the first one already has an input, so its hasInput could
    // not show the refusal.
    auto fresh = tillerbay::makeAutoTradeSmoother();
    fresh->setInput(other);
    EXPECT_FALSE(fresh->hasInput()) << "a series of another kind is not taken";
}

}  // namespace
