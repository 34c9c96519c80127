/*
 * Checks how FenxinCore turns bars into one direction record each and a list of bottoms (type -1)
 * and tops (type 1). The small tests write out high and low pairs, barsOf builds a series from
 * them, calculate runs over it, and the results are compared by bar index. The first fractal is a
 * seed of type 0, so the ones found in the data start at index 1. The last test checks ordering
 * rules over 400 generated bars instead.
 */
#include "formula/studies/fractal_study.h"

#include "formula_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using tillerbay::FenxinCore;
using tillerbay::FenxinFractal;
using tillerbay::ZROHLCDataSerial;

namespace {

struct Bar {
    double high, low;
    double open = 0, close = 0;
};

// An open or close left at 0 is replaced by the low or the high, so {10, 8} opens at 8 and closes
// at 10.
std::unique_ptr<ZROHLCDataSerial> barsOf(const std::vector<Bar>& list) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, static_cast<int32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Bar& b = list[i];
        const double open = b.open != 0 ? b.open : b.low;
        const double close = b.close != 0 ? b.close : b.high;
        bars->setBar(static_cast<int32_t>(i), formula_test::kFirstKey + 60 * static_cast<int32_t>(i), open, b.high,
                     b.low, close, 1);
    }
    return bars;
}

std::vector<int32_t> directions(const FenxinCore& core) {
    std::vector<int32_t> out;
    for (const auto& r : core.records) out.push_back(r.direction);
    return out;
}

void expectFractal(const FenxinFractal& f, int32_t left, int32_t type, int32_t extreme, int32_t confirming, double high,
                   double low) {
    EXPECT_EQ(f.leftIndex, left);
    EXPECT_EQ(f.leftTime, formula_test::kFirstKey + 60 * left);
    EXPECT_EQ(f.type, type);
    EXPECT_EQ(f.extremeIndex, extreme);
    EXPECT_EQ(f.confirmingIndex, confirming);
    EXPECT_DOUBLE_EQ(f.highSide, high);
    EXPECT_DOUBLE_EQ(f.lowSide, low);
}

TEST(FractalStudy, OneBarGivesOneRecordAndTheSeed) {
    FenxinCore core;
    auto bars = barsOf({{10, 8}});
    core.calculate(bars.get());
    ASSERT_EQ(core.records.size(), 1u);
    EXPECT_EQ(core.records[0].direction, 0);
    ASSERT_EQ(core.fractals.size(), 1u);
    expectFractal(core.fractals[0], 0, 0, 0, 0, 10, 8);
    ASSERT_TRUE(core.bars);
    EXPECT_EQ(core.bars->count(), 1);
    // The core holds a series of its own, not the caller's object.
    EXPECT_NE(core.bars.get(), bars.get());

    core.reset();
    EXPECT_FALSE(core.bars);
    EXPECT_TRUE(core.records.empty() && core.fractals.empty());
}

TEST(FractalStudy, ClassifiesBarsAgainstThePreviousOne) {
    FenxinCore core;
    std::vector<Bar> rising;
    for (int i = 0; i < 30; ++i) rising.push_back({10.0 + i, 8.0 + i});
    auto up = barsOf(rising);
    core.calculate(up.get());
    std::vector<int32_t> want(30, 1);
    want[0] = 0;
    EXPECT_EQ(directions(core), want);
    for (const auto& f : core.fractals) EXPECT_NE(f.type, -1);

    // down, inside (up), inside (down again), outside closing up, outside closing down
    auto mixed = barsOf({{10, 8}, {9, 7}, {8.5, 7.5}, {8.4, 7.6}, {9, 7, 7.2, 8.8}, {10, 6, 9, 6.5}});
    // Both inside bars open at their low and close at their high, yet one is expected up and the
    // other down, so their own open and close cannot decide it.
    core.calculate(mixed.get());
    EXPECT_EQ(directions(core), (std::vector<int32_t>{0, -1, 1, -1, 1, -1}));
}

TEST(FractalStudy, BottomAndTopConfirmedByALaterBreak) {
    FenxinCore core;
    auto valley = barsOf({{10, 8}, {9, 7}, {8, 6}, {9, 7}, {10, 8}});
    core.calculate(valley.get());
    ASSERT_EQ(core.fractals.size(), 2u);
    // Bar 3's high only equals bar 1's 9, which is not a break; bar 4's 10 passes it and confirms
    // the low of bar 2.
    expectFractal(core.fractals[1], 1, -1, 2, 4, 9, 6);

    auto peak = barsOf({{10, 8}, {11, 9}, {12, 10}, {11, 9}, {10, 8}});
    // A second run without reset must replace the valley's fractals, so the size is 2 again.
    core.calculate(peak.get());
    ASSERT_EQ(core.fractals.size(), 2u);
    expectFractal(core.fractals[1], 1, 1, 2, 4, 12, 9);
}

// Bars 2 and 3 share the low 6; bar 2 has the lower high, so it stands for the pair and bar 1
// (high 7.8, above bar 2's but under bar 3's) is the left bar that bar 3 breaks.
TEST(FractalStudy, EqualLowsUseTheEarlierBarWithTheLowerHigh) {
    FenxinCore core;
    auto bars = barsOf({{10, 8}, {7.8, 6.5}, {7.5, 6}, {8, 6}});
    core.calculate(bars.get());
    ASSERT_EQ(core.fractals.size(), 2u);
    // Bar 3 is both extreme and confirming bar: it repeats the low 6 and its high 8 passes 7.8.
    expectFractal(core.fractals[1], 1, -1, 3, 3, 7.8, 6);
}

TEST(FractalStudy, WanderingBarsKeepFractalsInOrder) {
    FenxinCore core;
    auto bars = formula_test::makeBars(400);
    core.calculate(bars.get());
    ASSERT_EQ(core.records.size(), 400u);
    ASSERT_GT(core.fractals.size(), 3u);
    // Starts at 1 because the seed's type 0 would fail the check. Neighbours may share a
    // confirming bar, so that order is not strict.
    for (std::size_t k = 1; k < core.fractals.size(); ++k) {
        const FenxinFractal& f = core.fractals[k];
        EXPECT_TRUE(f.type == 1 || f.type == -1);
        EXPECT_LE(f.leftIndex, f.extremeIndex);
        EXPECT_LE(f.extremeIndex, f.confirmingIndex);
        EXPECT_GE(f.confirmingIndex, core.fractals[k - 1].confirmingIndex);
        if (f.type == -1) EXPECT_DOUBLE_EQ(f.lowSide, bars->lows[f.extremeIndex]);
        else EXPECT_DOUBLE_EQ(f.highSide, bars->highs[f.extremeIndex]);
    }
}

}  // namespace
