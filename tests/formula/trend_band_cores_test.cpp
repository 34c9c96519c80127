/*
 * Tests two band indicators whose cores can be calculated in full or updated as bars arrive. Some
 * tests check rules directly on known bars: how the trend line moves and turns, where warm-up ends
 * and how status is chosen. Others change or add a last bar, call update, and compare the result
 * bit for bit with a new core calculated over the same bars. XTrendCore ignores an update before
 * its first calculation. In WtBollCore an update carries the kernels and bands forward but leaves
 * status as it was.
 */
#include "formula_fixture.h"

#include "formula/indicators/wtboll_core.h"
#include "formula/indicators/xtrend_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace formula_test;
using tillerbay::TrendSegmentList;
using tillerbay::WtBollCore;
using tillerbay::XTrendCore;

namespace {

// The fixed order lets the series of two cores be paired by index. The pointers are borrowed, so
// the core must outlive the vector.
std::vector<const ZRXYDataSeries*> seriesOf(const XTrendCore& c) {
    return {c.close.get(),    c.high.get(),      c.low.get(),         c.lowestLow.get(),   c.dsMALow.get(),
            c.dsHighestHigh.get(), c.dsMAHigh.get(), c.truerange.get(), c.rma100.get(),     c.dsATRHalf.get(),
            c.rma10.get(),    c.dsNextTrend.get(), c.dsTrend.get(),     c.dsLowMax.get(),    c.dsHighMin.get(),
            c.dsArrowShift.get(), c.dsLineColor.get(), c.dsLineHT.get()};
}

void expectSameSegments(const TrendSegmentList& a, const TrendSegmentList& b, const std::string& context) {
    ASSERT_EQ(a.size(), b.size()) << context;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].startIndex, b[i].startIndex) << context << " " << i;
        EXPECT_EQ(a[i].endIndex, b[i].endIndex) << context << " " << i;
        EXPECT_EQ(a[i].direction, b[i].direction) << context << " " << i;
        EXPECT_EQ(std::memcmp(&a[i].endValue, &b[i].endValue, sizeof(double)), 0) << context << " " << i;
    }
}

void expectSameAsFresh(const XTrendCore& core, const ZROHLCDataSerial& bars, const std::string& context) {
    XTrendCore fresh;
    fresh.calculate(&bars);
    const auto mine = seriesOf(core);
    const auto theirs = seriesOf(fresh);
    for (size_t k = 0; k < mine.size(); ++k) EXPECT_TRUE(sameBits(*mine[k], *theirs[k])) << context << " " << theirs[k]->name;
    expectSameSegments(core.segments, fresh.segments, context);
}

// Bars that trend up, then down, then up, so the line turns both ways.
std::unique_ptr<ZROHLCDataSerial> swingingBars(int32_t n) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) {
        // A triangle of period 60: bar 30 has phase 30 and bar 45 phase 15. For bar 45, (45 * 7) %
        // 5 is 0, so c is 3000 + 60 + 0 - 2 = 3058.
        const double phase = (i % 60) < 30 ? (i % 60) : 60 - (i % 60);
        const double c = 3000 + 4 * phase + ((i * 7) % 5) - 2;
        // The factor runs through -1, 0 and 1, giving a falling, a flat and a rising bar in turn.
        const double o = c - ((i % 3) - 1) * 1.5;
        bars->setBar(i, kFirstKey + 60 * i, o, std::max(o, c) + 1 + (i % 4) * 0.5, std::min(o, c) - 1 - (i % 3) * 0.5, c, 10);
    }
    return bars;
}

TEST(StepTrendCore, LineRatchetsAndTurnsWithArrows) {
    auto bars = swingingBars(400);
    XTrendCore core;
    core.calculate(bars.get());
    ASSERT_TRUE(core.dsTrend);
    EXPECT_EQ(core.dsTrend->values[0], 0);
    EXPECT_EQ(core.dsNextTrend->values[0], 0);
    EXPECT_EQ(core.dsArrowShift->values[0], 0);
    EXPECT_TRUE(std::isnan(core.dsLowMax->values[0]));
    int32_t turns = 0;
    for (int32_t i = 1; i < 400; ++i) {
        EXPECT_TRUE(std::isnan(core.dsLineColor->values[i]));
        const double t = core.dsTrend->values[i], p = core.dsTrend->values[i - 1];
        // While the trend stays 0 the line may only rise, and while it stays 1 only fall. A NaN
        // before this bar would fail the comparison whatever follows it, so it is skipped.
        if (t == p && t == 0 && !std::isnan(core.dsLineHT->values[i - 1])) {
            EXPECT_GE(core.dsLineHT->values[i], core.dsLineHT->values[i - 1]) << i;
        }
        if (t == p && t == 1) {
            EXPECT_LE(core.dsLineHT->values[i], core.dsLineHT->values[i - 1]) << i;
        }
        if (t != p) {
            ++turns;
            // On the bar where the trend flips, the arrow is shifted by minus that bar's rma10,
            // whichever way the trend turns.
            EXPECT_EQ(core.dsArrowShift->values[i], -1 * core.rma10->values[i]) << i;
        }
    }
    EXPECT_GE(turns, 2);
    EXPECT_GE(core.segments.size(), 3u);
    for (const auto& s : core.segments) EXPECT_NE(s.direction, 0);

    // Fewer than 100 bars: the 100-bar average is never seeded.
    auto few = swingingBars(80);
    XTrendCore small;
    small.calculate(few.get());
    for (int32_t i = 0; i < 80; ++i) EXPECT_TRUE(std::isnan(small.dsATRHalf->values[i]));
    // Nothing happens without bars or before a calculation.
    small.calculate(nullptr);
    // The calculation with null bars leaves the series alone, so the 80 values of the earlier one
    // remain.
    EXPECT_EQ(small.close->count(), 80);
    XTrendCore empty;
    empty.update(few.get(), 1);
    EXPECT_FALSE(empty.close);
}

TEST(StepTrendCore, UpdatesEqualAFreshCalculation) {
    auto bars = swingingBars(150);
    XTrendCore core;
    core.calculate(bars.get());
    for (int32_t step = 0; step < 60; ++step) {
        for (int32_t tick = 0; tick < 3; ++tick) {
            // Three ticks move the same close up 4, down 9 and up 4. Each result must equal a
            // fresh calculation, so update may not carry over anything from the bar's previous
            // tick.
            retouchLast(*bars, bars->closes[bars->count() - 1] + (tick == 1 ? -9 : 4));
            core.update(bars.get(), 1);
            expectSameAsFresh(core, *bars, "tick " + std::to_string(step));
        }
        const int32_t n = bars->count();
        bars->reserve(n + 1);
        const double c = bars->closes[n - 1] + ((step / 10) % 2 ? -6 : 6);
        bars->setBar(n, kFirstKey + 60 * n, c, c + 2, c - 2, c, 10);
        core.update(bars.get(), 1);
        expectSameAsFresh(core, *bars, "bar " + std::to_string(step));
    }
}

TEST(StepTrendCore, LeavingOutTheFormingBar) {
    auto bars = swingingBars(120);
    XTrendCore core;
    core.calculate(bars.get());
    // The second argument sets where the update stops, counted from the end: 1 takes in the last
    // bar, 2 stops one before it. The core already covers all 120 bars, so this update must also
    // shorten its series to 119.
    core.update(bars.get(), 2);
    for (const ZRXYDataSeries* s : seriesOf(core)) EXPECT_EQ(s->count(), 119) << s->name;
    EXPECT_LE(core.segments.back().endIndex, 118);
    appendBar(*bars);
    core.update(bars.get(), 2);
    // With one bar more, the update stops at bar 119 of 121 bars, so the fresh core gets bars 0 to
    // 119, both ends included.
    std::unique_ptr<ZROHLCDataSerial> kept(bars->cloneRange(0, 119));
    expectSameAsFresh(core, *kept, "forming bar left out");
}

TEST(KernelBandCore, WindowBandsAndStatus) {
    auto bars = swingingBars(1500);
    WtBollCore core;
    ASSERT_EQ(core.calculate(nullptr, 0, 0), -1);
    ASSERT_EQ(core.calculate(bars.get(), 1499, 1000), 0);
    for (int32_t i = 0; i < 1500; ++i) {
        // A lookback of 1000 ending at bar 1499 covers bars 500 to 1499, so the bands start at 500
        // and are NaN before.
        EXPECT_EQ(std::isnan(core.upper2->values[i]), i < 500) << i;
        EXPECT_EQ(std::isnan(core.down3->values[i]), i < 500) << i;
        if (i < 700) {
            EXPECT_EQ(core.status->values[i], 0) << i;
        }
        if (i >= 500) {
            EXPECT_EQ(core.upDn3->highs[i], core.upper3->values[i]);
            EXPECT_EQ(core.upDn3->lows[i], core.down3->values[i]);
        }
    }
    EXPECT_EQ(core.colorSegments.front().direction, 0);
    EXPECT_EQ(core.colorSegments.front().endIndex, 499);
    ASSERT_FALSE(core.statusSegments.empty());

    // Fewer bars than the lookback: the kernels use every bar there is.
    auto few = swingingBars(10);
    WtBollCore small;
    small.calculate(few.get(), 9, 1000);
    EXPECT_EQ(small.yhat->values[9], zrformula::kernelRegressionAt(*small.close, 10, 8, 8.0, 9));
}

TEST(KernelBandCore, StatusRulesInOrder) {
    auto bars = swingingBars(7);
    WtBollCore core;
    core.calculate(bars.get(), 6, 1000);
    const struct {
        double high, low, yhat;
        double status;
    } cases[] = {
        {13, 0, 10, 2},     // high reaches upper3 even with the low under down3
        {12, 9, 10, 1},     // high exactly at upper2, under upper3
        {10.5, 7, 10, -2},  // low exactly at down3
        {10.5, 7.5, 10, -1},
        {11, 10.5, 10, 0.5},
        {9.5, 9, 10, -0.5},
        {10.5, 9.5, 10, 0},
    };
    // The calculation above serves to create the series. Their values are overwritten here and
    // computeStatus is run alone, so it judges these numbers and not recalculated bands.
    for (int32_t i = 0; i < 7; ++i) {
        core.high->values[i] = cases[i].high;
        core.low->values[i] = cases[i].low;
        core.yhat->values[i] = cases[i].yhat;
        core.upper2->values[i] = 12;
        core.upper3->values[i] = 13;
        core.down2->values[i] = 8;
        core.down3->values[i] = 7;
    }
    // The high is tested against the upper bands before the low against the lower ones. With no
    // band reached, a low of 10.5 over yhat 10 gives 0.5, a high of 9.5 under it gives -0.5, and a
    // bar across it 0.
    core.computeStatus();
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(core.status->values[i], cases[i].status) << i;
}

// The kernels, true range, average and bands equal a full calculation's over the same bars.
void expectKernelsAndBandsAsFresh(const WtBollCore& core, const ZROHLCDataSerial& bars, const std::string& context) {
    WtBollCore fresh;
    fresh.calculate(&bars, bars.count() - 1, 1000);
    // The first pair is spelled out because the list takes its element type from it; bare braces
    // have none to deduce.
    for (auto [mine, theirs] : {std::pair{core.yhat.get(), fresh.yhat.get()}, {core.kernelHigh.get(), fresh.kernelHigh.get()},
                                {core.kernelLow.get(), fresh.kernelLow.get()}, {core.truerange.get(), fresh.truerange.get()},
                                {core.atr.get(), fresh.atr.get()}, {core.upper2.get(), fresh.upper2.get()},
                                {core.upper3.get(), fresh.upper3.get()}, {core.down2.get(), fresh.down2.get()},
                                {core.down3.get(), fresh.down3.get()}})
        EXPECT_TRUE(sameBits(*mine, *theirs)) << context << " " << theirs->name;
}

TEST(KernelBandCore, UpdateEqualsAFullCalculationAndKeepsStatus) {
    auto bars = swingingBars(300);
    WtBollCore core;
    core.calculate(bars.get(), 299, 1000);
    // A copy of the values, so that a status overwritten by an update would show up in the
    // comparison at the end.
    const std::vector<double> statusBefore(core.status->values, core.status->values + 300);
    for (int32_t step = 0; step < 20; ++step) {
        for (int32_t tick = 0; tick < 3; ++tick) {
            retouchLast(*bars, bars->closes[bars->count() - 1] + (tick == 1 ? -5 : 2));
            core.update(bars.get(), 1);
        }
        appendBar(*bars);
        core.update(bars.get(), 1);
        expectKernelsAndBandsAsFresh(core, *bars, "bar " + std::to_string(step));
    }
    // The bars have grown to 320, but update leaves these three series at the length of the last
    // full calculation.
    EXPECT_EQ(core.status->count(), 300);
    EXPECT_EQ(core.statusAverage->count(), 300);
    EXPECT_EQ(core.upDn3->count(), 300);
    EXPECT_EQ(std::vector<double>(core.status->values, core.status->values + 300), statusBefore);
}

// A first calculation over fewer bars than the lookback: the updates still reach the full lookback
// as the bars grow past it, tick by tick and bar by bar, and the average true range once it has its
// window.
TEST(KernelBandCore, UpdatesAfterAShortFirstCalculationEqualFullOnes) {
    for (const int32_t first : {1, 2, 24, 25, 26}) {
        auto bars = swingingBars(first);
        WtBollCore core;
        core.calculate(bars.get(), first - 1, 1000);
        while (bars->count() < 70) {
            appendBar(*bars);
            core.update(bars.get(), 1);
            for (int32_t tick = 0; tick < 3; ++tick) {
                retouchLast(*bars, bars->closes[bars->count() - 1] + (tick == 1 ? -5 : 2));
                core.update(bars.get(), 1);
            }
            expectKernelsAndBandsAsFresh(core, *bars, "first " + std::to_string(first) + ", bar " + std::to_string(bars->count()));
            // Ends the whole test at the first bar that differs, so the message names the bar
            // count where the two results part.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
