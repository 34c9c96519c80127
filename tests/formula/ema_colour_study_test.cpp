#include "formula/studies/ema_colour_study.h"

#include "formula_fixture.h"
#include "study_compare.h"

#include <gtest/gtest.h>

#include <cmath>

using formula_test::appendBar;
using formula_test::makeBars;
using formula_test::retouchLast;
using tillerbay::EMACore;
using formula_test::expectAllSeries;
using formula_test::expectSameSegments;

namespace {

TEST(EmaColourStudy, FewerBarsThanTheLongAverageKeepOnlyTheCloses) {
    EMACore core;
    auto bars = makeBars(29);
    core.calculate(bars.get());
    ASSERT_TRUE(core.close);
    EXPECT_EQ(core.close->count(), 29);
    EXPECT_STREQ(core.close->name, "close");
    EXPECT_FALSE(core.ema1 || core.ema2s || core.colour1 || core.colour2);
    EXPECT_TRUE(core.segments1.empty() && core.segments2.empty());

    core.calculate(nullptr);  // a missing series changes nothing
    EXPECT_EQ(core.close->count(), 29);
    core.update(bars.get());  // nothing to continue
    EXPECT_EQ(core.close->count(), 29);
}

TEST(EmaColourStudy, FirstBarIsUncolouredAndTheWarmUpFalls) {
    EMACore core;
    auto bars = makeBars(80);
    core.calculate(bars.get());
    ASSERT_TRUE(core.colour1 && core.colour2);
    EXPECT_STREQ(core.colour1->name, "ema1_color");
    EXPECT_STREQ(core.colour2->name, "ema1_color");
    EXPECT_EQ(core.colour1->values[0], 0.0);
    // ema1s is first valid at 9 + 9 = 18: every bar before and at it compares with NaN.
    for (int32_t i = 1; i <= 18; ++i) EXPECT_EQ(core.colour1->values[i], -1.0) << i;
    for (int32_t i = 1; i <= 38; ++i) EXPECT_EQ(core.colour2->values[i], -1.0) << i;
    for (int32_t i = 19; i < 80; ++i) EXPECT_EQ(core.colour1->values[i], core.ema1s->values[i] > core.ema1s->values[i - 1] ? 1.0 : -1.0);
    ASSERT_GE(core.segments1.size(), 2u);
    EXPECT_EQ(core.segments1[0].direction, 0);
    EXPECT_EQ(core.segments1[1].direction, -1);
    EXPECT_EQ(core.segments1[1].startIndex, 1);
}

// Ticks and new bars after a full run: the update equals a full computation over the closed bars,
// also with a short length other than the smoothing length.
TEST(EmaColourStudy, UpdatesEqualAFullComputation) {
    for (int32_t l1 : {10, 7}) {
        SCOPED_TRACE(l1);
        EMACore live;
        live.L1 = l1;
        auto bars = makeBars(60);
        live.calculate(bars.get());
        for (int step = 0; step < 40; ++step) {
            if (step % 3 == 0) appendBar(*bars);
            else retouchLast(*bars, bars->closes[bars->count() - 1] + (step % 2 ? 4.5 : -6.0));
            live.update(bars.get());

            const int32_t closed = bars->count() - 1;
            std::unique_ptr<tillerbay::ZROHLCDataSerial> done(bars->cloneRange(0, closed - 1));
            EMACore full;
            full.L1 = l1;
            full.calculate(done.get());
            ASSERT_EQ(live.close->count(), closed);
            ASSERT_EQ(live.colour2->count(), closed);
            expectAllSeries(live, full, closed);
            expectSameSegments(live.segments1, full.segments1, "segments1");
            expectSameSegments(live.segments2, full.segments2, "segments2");
        }
    }
}

TEST(EmaColourStudy, UpdateOnTheSameBarsDropsTheFormingBar) {
    EMACore core;
    auto bars = makeBars(50);
    core.calculate(bars.get());
    EMACore before;
    before.calculate(bars.get());
    core.update(bars.get());
    EXPECT_EQ(core.close->count(), 49);
    EXPECT_EQ(core.ema2s->count(), 49);
    expectAllSeries(core, before, 49);
    // The segments still end at the forming bar: the next closed bar rewrites it.
    expectSameSegments(core.segments1, before.segments1, "segments1");
    expectSameSegments(core.segments2, before.segments2, "segments2");
}

}  // namespace
