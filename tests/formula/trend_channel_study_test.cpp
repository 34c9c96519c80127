/*
 * Tests the inputs that a trend channel core prepares and how it hands them to a replaceable
 * signal routine. The volume ranks are checked on their own first, with volumes whose ranks can be
 * counted by hand. Then a recording routine is set on the core and checks pivots, volatilities and
 * ranks from inside the call. Each calculate with usable bars runs the routine once; with no bars
 * or no highs the routine is not run and the results end up cleared.
 */
#include "formula/studies/trend_channel_study.h"

#include "formula_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tillerbay::TrendChannelCore;
using tillerbay::TrendChannelInputs;
using tillerbay::TrendChannelResults;

namespace {

// Owns the columns that calculate takes as raw pointers, so it must live through those calls;
// wandering fills all five to the same length.
struct Bars {
    std::vector<int32_t> times;
    std::vector<double> high, low, close;
    std::vector<int32_t> volume;
};

Bars wandering(int32_t n) {
    Bars b;
    for (int32_t i = 0; i < n; ++i) {
        double o, h, l, c;
        int32_t v;
        formula_test::barAt(i, o, h, l, c, v);
        b.times.push_back(formula_test::kFirstKey + 60 * i);
        b.high.push_back(h);
        b.low.push_back(l);
        b.close.push_back(c);
        b.volume.push_back(v);
    }
    return b;
}

struct Ranks {
    std::vector<double> rank, mean, quartile;
};

Ranks ranksOf(const std::vector<int32_t>& volume) {
    std::vector<int32_t> times;
    for (std::size_t i = 0; i < volume.size(); ++i) times.push_back(formula_test::kFirstKey + 60 * static_cast<int32_t>(i));
    Ranks r;
    tillerbay::computeVolumeRank(volume.data(), times.data(), static_cast<int32_t>(volume.size()), 1, r.rank, r.mean,
                                 r.quartile);
    return r;
}

TEST(TrendChannelInputs, WithoutVolumeTheRankArraysStayNaN) {
    std::vector<double> rank, mean, quartile;
    std::vector<int32_t> times(50, 0);
    tillerbay::computeVolumeRank(nullptr, times.data(), 50, 1, rank, mean, quartile);
    ASSERT_EQ(rank.size(), 50u);
    ASSERT_EQ(quartile.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) EXPECT_TRUE(std::isnan(rank[i]) && std::isnan(mean[i]) && std::isnan(quartile[i]));
    // The arrays still hold 50 entries from the call before; a count of 0 must empty them, not
    // leave them.
    tillerbay::computeVolumeRank(nullptr, times.data(), 0, 1, rank, mean, quartile);
    EXPECT_TRUE(rank.empty());
}

// A rising volume: NaN through the weighted average's warm-up, 0 while the 100-bar window still
// reaches a NaN, then always the window's top.
TEST(TrendChannelInputs, RankWarmsUpThenRanksWithinTheWindow) {
    std::vector<int32_t> volume;
    for (int32_t i = 0; i < 200; ++i) volume.push_back(100 + 3 * i);
    const Ranks r = ranksOf(volume);
    for (int32_t i = 0; i < 20; ++i) EXPECT_TRUE(std::isnan(r.rank[static_cast<std::size_t>(i)])) << i;
    // Ranks need values from bar 20 on, so bar 119 is the first whose window, bars 20 to 119, is
    // free of NaN.
    for (int32_t i = 20; i < 119; ++i) EXPECT_EQ(r.rank[static_cast<std::size_t>(i)], 0.0) << i;
    for (int32_t i = 119; i < 200; ++i) EXPECT_DOUBLE_EQ(r.rank[static_cast<std::size_t>(i)], 100.0) << i;

    EXPECT_DOUBLE_EQ(r.mean[0], 0.0);  // NaN ranks count as 0
    // A running mean from bar 0: bars 119 to 150 are 32 ranks of 100, divided by all 151 bars.
    EXPECT_DOUBLE_EQ(r.mean[150], 100.0 * 32 / 151);
    // The upper quartile of 100 ranks is the 75th: 100 once 26 of them are 100 (bar 144).
    EXPECT_DOUBLE_EQ(r.quartile[143], 0.0);
    EXPECT_DOUBLE_EQ(r.quartile[144], 100.0 / 145);
    // The running mean of the upper quartile, which is 100 on the seven bars 144 to 150, over 151
    // bars.
    EXPECT_DOUBLE_EQ(r.quartile[150], 700.0 / 151);
    // Before bar 20 there are no ranks at all: the quartile is 0.
    EXPECT_DOUBLE_EQ(r.quartile[10], 0.0);
}

TEST(TrendChannelInputs, ConstantVolumeRanksZero) {
    const Ranks r = ranksOf(std::vector<int32_t>(180, 250));
    // Equal volumes do not count as lower ones, so a flat series ranks 0 where a rising one ranks
    // 100.
    for (std::size_t i = 20; i < 180; ++i) EXPECT_EQ(r.rank[i], 0.0) << i;
    EXPECT_DOUBLE_EQ(r.mean[179], 0.0);
    EXPECT_DOUBLE_EQ(r.quartile[179], 0.0);
}

TEST(TrendChannelInputs, HandsTheSignalRoutineItsInputs) {
    const Bars b = wandering(300);
    TrendChannelCore core;
    core.length = 5;
    core.priceTick = 0.5;
    core.flagB = false;
    int calls = 0;
    TrendChannelInputs seen;
    bool ranks = false;
    core.signalRoutine = [&](const TrendChannelInputs& in, TrendChannelResults& out) {
        ++calls;
        seen = in;
        // The copy in seen keeps the pointers too, but the checks after the call read only its
        // plain values; whether ranks were given is noted here.
        ranks = in.rank != nullptr && in.rankMean != nullptr && in.upperQuartileMean != nullptr;
        // Pivots of length 5, known at bar i for bar i - 5: the highest (lowest) of bars i - 10 .. i.
        int pivots = 0;
        for (int32_t i = 0; i < in.count; ++i) {
            // Reading bars i - 5 and i - 10 relies on the first ten bars holding no pivot.
            if (!std::isnan(in.pivotHigh[i])) {
                ++pivots;
                EXPECT_EQ(in.pivotHigh[i], in.high[i - 5]) << i;
                for (int32_t k = i - 10; k <= i; ++k) EXPECT_LE(in.high[k], in.pivotHigh[i]) << i;
            }
            if (!std::isnan(in.pivotLow[i])) {
                ++pivots;
                EXPECT_EQ(in.pivotLow[i], in.low[i - 5]) << i;
                for (int32_t k = i - 10; k <= i; ++k) EXPECT_GE(in.low[k], in.pivotLow[i]) << i;
            }
        }
        EXPECT_GT(pivots, 10);
        EXPECT_TRUE(std::isnan(in.volatility10[8]));
        // A 10-bar window is first full at index 9, a 20-bar one at index 19.
        EXPECT_FALSE(std::isnan(in.volatility10[9]));
        EXPECT_TRUE(std::isnan(in.volatility20[18]));
        EXPECT_FALSE(std::isnan(in.volatility20[19]));
        if (ranks) {
            EXPECT_TRUE(std::isnan(in.rank[19]));
        }
        // Marks the results as valid so that the later calls without bars can be seen to clear
        // them.
        out.labels1 = {true, in.times[0], 1.0, 1, 0, "MV"};
        out.lines2.valid = true;
        out.lines2.startTime = in.times[0];
        out.lines2.endTime = in.times[1];
        return in.count;
    };
    core.calculate(b.times.data(), b.high.data(), b.low.data(), b.close.data(), b.volume.data(), 300);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen.count, 300);
    EXPECT_EQ(seen.pivotLength, 5);
    EXPECT_EQ(seen.priceTick, 0.5);
    EXPECT_TRUE(seen.flagA);
    EXPECT_FALSE(seen.flagB);
    EXPECT_TRUE(ranks);
    EXPECT_TRUE(core.results.labels1.valid);

    // Missing volume does not stop the routine: it is called again, this time without a full set
    // of ranks.
    core.calculate(b.times.data(), b.high.data(), b.low.data(), b.close.data(), nullptr, 300);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(ranks);

    // No bars (as for a long instance with multiplier 0 or an empty chart): results cleared, no call.
    core.calculate(b.times.data(), b.high.data(), b.low.data(), b.close.data(), b.volume.data(), 0);
    // A null high column counts as no bars, even with a count of 300.
    core.calculate(b.times.data(), nullptr, b.low.data(), b.close.data(), b.volume.data(), 300);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(core.results.labels1.valid);
    EXPECT_FALSE(core.results.lines2.valid);
}

}  // namespace
