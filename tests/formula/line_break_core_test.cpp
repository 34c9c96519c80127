#include "formula_fixture.h"

#include "formula/formula_selftest.h"
#include "formula/studies/line_break_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace formula_test;
using tillerbay::LineBreakCore;

namespace {

std::vector<const ZRXYDataSeries*> seriesOf(const LineBreakCore& c) {
    return {c.close.get(),  c.high.get(),     c.low.get(),     c.ph.get(),    c.pl.get(),
            c.truerange.get(), c.volatility.get(), c.slope.get(), c.slopePh.get(), c.slopePl.get(),
            c.upper.get(),  c.lower.get(),    c.upos.get(),    c.dnos.get(),  c.upperBreakout.get(),
            c.lowerBreakout.get()};
}

void expectSameAsFresh(const LineBreakCore& core, const ZROHLCDataSerial& bars, const std::string& context) {
    LineBreakCore fresh(core.length);
    fresh.calculate(&bars);
    const auto mine = seriesOf(core);
    const auto theirs = seriesOf(fresh);
    for (std::size_t k = 0; k < mine.size(); ++k) {
        ASSERT_TRUE(mine[k] && theirs[k]) << context;
        EXPECT_TRUE(sameBits(*mine[k], *theirs[k])) << context << " " << theirs[k]->name;
    }
}

std::vector<double> valuesOf(const ZRXYDataSeries& s) { return {s.values, s.values + s.count()}; }

// Bars from highs alone: low = high - 2, close = high - 1.
std::unique_ptr<ZROHLCDataSerial> barsFromHighs(const std::vector<double>& highs) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, static_cast<int32_t>(highs.size()));
    for (std::size_t i = 0; i < highs.size(); ++i)
        bars->setBar(static_cast<int32_t>(i), kFirstKey + 60 * static_cast<int32_t>(i), highs[i] - 1, highs[i],
                     highs[i] - 2, highs[i] - 1, 10);
    return bars;
}

TEST(TrendLineBreak, IncrementalEqualsFullBarByBarAndOnTicks) {
    struct Case {
        int32_t length;
        int32_t start;
    } cases[] = {{10, 25}, {14, 60}, {7, 80}, {1, 1}, {1, 5}, {3, 2}};
    for (const Case& c : cases) {
        const std::string context = "length " + std::to_string(c.length) + " start " + std::to_string(c.start);
        auto bars = zrformula::selfTestBars();
        bars->reserve(c.start);
        LineBreakCore core(c.length);
        core.calculate(bars.get());
        for (int32_t n = c.start + 1; n <= 200; ++n) {
            bars->reserve(n);
            // A tick moves the forming bar first; the update recomputes it from the last computed key.
            const double finalClose = bars->closes[n - 1];
            bars->closes[n - 1] = finalClose + 3.5;
            core.calculateIncremental(bars.get());
            bars->closes[n - 1] = finalClose;
            core.calculateIncremental(bars.get());
        }
        expectSameAsFresh(core, *bars, context);
        // Once more over the same bars: nothing changes.
        core.calculateIncremental(bars.get());
        expectSameAsFresh(core, *bars, context + " repeated");
    }
}

TEST(TrendLineBreak, PivotResetsTheStateAndALaterCloseAboveTheLineBreaksOut) {
    // The high of bar 2 is a pivot for length 2, confirmed on bar 4; bar 6 closes far above the line.
    auto bars = barsFromHighs({10, 11, 15, 12, 11, 10, 30});
    LineBreakCore core(2);
    core.calculate(bars.get());
    EXPECT_TRUE(std::isnan(core.ph->values[3]));
    EXPECT_EQ(core.ph->values[4], 15.0);
    // Before the first pivot the line and its slope are 0, so any positive close stands above it.
    EXPECT_EQ(valuesOf(*core.upos), (std::vector<double>{1, 1, 1, 1, 0, 0, 1}));
    EXPECT_EQ(valuesOf(*core.upperBreakout), (std::vector<double>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(core.upper->values[4], 15.0);
    EXPECT_EQ(core.upper->values[5], 15.0 - core.slopePh->values[4]);
    EXPECT_EQ(core.slopePh->values[5], core.slope->values[4]);
    // No pivot low: the rising line stays 0 and no close lies below it.
    EXPECT_EQ(valuesOf(*core.dnos), (std::vector<double>(7, 0.0)));
}

TEST(TrendLineBreak, ShortSeriesHaveNoPivotAndLengthOneStartsFromZero) {
    {
        auto bars = barsFromHighs({10, 12, 15, 12});  // 2 * 2 + 1 bars are needed
        LineBreakCore core(2);
        core.calculate(bars.get());
        for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(core.ph->values[i]) && std::isnan(core.pl->values[i]));
    }
    {
        // Length 1: the volatility starts at bar 0, and the lines there continue from 0.0.
        auto bars = barsFromHighs({10, 14, 12});
        LineBreakCore core(1);
        core.calculate(bars.get());
        EXPECT_EQ(core.slope->values[0], 2.0);
        EXPECT_EQ(core.slopePh->values[0], 0.0);
        EXPECT_EQ(core.upper->values[0], 0.0);
        EXPECT_EQ(core.lower->values[0], 0.0);
        EXPECT_EQ(core.ph->values[2], 14.0);  // bar 1, confirmed one bar later
        EXPECT_EQ(core.upper->values[2], 14.0);
    }
    LineBreakCore untouched;
    untouched.calculateIncremental(nullptr);
    untouched.calculate(nullptr);
    EXPECT_FALSE(untouched.close);
}

}  // namespace
