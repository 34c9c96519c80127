#include "formula/studies/renko_builder.h"

#include "formula_fixture.h"
#include "study_compare.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using tillerbay::RenkoBuilder;
using tillerbay::ZROHLCDataSerial;

namespace {

constexpr int32_t kStart = formula_test::kFirstKey;

// Bars whose closes are the given prices, a minute apart.
std::unique_ptr<ZROHLCDataSerial> barsOf(const std::vector<double>& closes) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, static_cast<int32_t>(closes.size()));
    for (std::size_t i = 0; i < closes.size(); ++i)
        bars->setBar(static_cast<int32_t>(i), kStart + 60 * static_cast<int32_t>(i), closes[i], closes[i] + 1,
                     closes[i] - 1, closes[i], 10);
    return bars;
}

struct Brick {
    int32_t time;
    double open;
    double close;
    int32_t direction;
};

void expectBricks(const RenkoBuilder& builder, const std::vector<Brick>& want) {
    ASSERT_TRUE(builder.bricks);
    const ZROHLCDataSerial& b = *builder.bricks;
    ASSERT_EQ(b.count(), static_cast<int32_t>(want.size()));
    for (int32_t i = 0; i < b.count(); ++i) {
        const Brick& w = want[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.times[i], w.time) << i;
        EXPECT_NEAR(b.opens[i], w.open, 1e-9) << i;
        EXPECT_NEAR(b.closes[i], w.close, 1e-9) << i;
        EXPECT_NEAR(b.highs[i], std::max(w.open, w.close), 1e-9) << i;
        EXPECT_NEAR(b.lows[i], std::min(w.open, w.close), 1e-9) << i;
        EXPECT_EQ(b.volumes[i], w.direction) << i;
    }
}

TEST(RenkoBricks, FirstPriceRoundsToTensThenToTheTickGrid) {
    struct Case {
        double close, tick, want;
    } cases[] = {
        {3456.7, 0.2, 3460}, {7.37, 0.01, 7}, {3454.9, 1, 3450}, {5.5, 1, 6}, {2.345, 0.001, 2.3}, {8.26, 0.5, 8.5},
    };
    for (const Case& c : cases) EXPECT_NEAR(tillerbay::renkoFirstPrice(c.close, c.tick), c.want, 1e-9) << c.close << " / " << c.tick;
}

// Brick size 5 from a first brick at 100; the last bar is still forming and leaves no brick.
TEST(RenkoBricks, MovesOfOneBrickWithTheTrendAndTwoAgainstIt) {
    RenkoBuilder builder;
    auto bars = barsOf({100, 115, 110, 105, 96, 91, 103, 200});
    builder.source = bars.get();
    builder.buildRenkoSeries();
    EXPECT_STREQ(builder.bricks->name, "renko");
    const int32_t t = kStart;
    expectBricks(builder, {
        {t, 100, 100, 0},
        {t + 60, 100, 105, 1}, {t + 60, 105, 110, 1}, {t + 60, 110, 115, 1},  // three bricks in one bar
        // 110 is one brick back: nothing; 105 is two: one down brick from 110
        {t + 180, 110, 105, -1},
        {t + 240, 105, 100, -1},  // 96: one further brick down
        {t + 300, 100, 95, -1},   // 91
        // 103 is under two bricks above 95: nothing
    });

    // A first brick (direction 0) turns either way after one brick.
    auto down = barsOf({100, 95, 0});
    builder.source = down.get();
    builder.buildRenkoSeries();
    expectBricks(builder, {{t, 100, 100, 0}, {t + 60, 100, 95, -1}});
}

TEST(RenkoBricks, PricesWithinAMillionthOfABoundaryReachIt) {
    RenkoBuilder builder;
    builder.priceTick = 1e-7;
    builder.ticksPerBrick = 5e7;  // brick 5 on a fine grid, so the closes are not snapped
    auto bars = barsOf({100, 104.9999995, 109.9999985, 0});
    builder.source = bars.get();
    builder.buildRenkoSeries();
    expectBricks(builder, {{kStart, 100, 100, 0}, {kStart + 60, 100, 105, 1}});
}

TEST(RenkoBricks, ZeroBrickSizeKeepsTheFirstBrick) {
    RenkoBuilder builder;
    builder.ticksPerBrick = 0;
    auto bars = barsOf({100, 150, 50, 0});
    builder.source = bars.get();
    builder.buildRenkoSeries();
    expectBricks(builder, {{kStart, 100, 100, 0}});
}

TEST(RenkoBricks, OneBarAddsAtMostAThousandBricks) {
    RenkoBuilder builder;
    auto bars = barsOf({100, 100 + 5 * 5000, 0});
    builder.source = bars.get();
    builder.buildRenkoSeries();
    ASSERT_EQ(builder.bricks->count(), 1 + RenkoBuilder::kMaxBricksPerBar);
    EXPECT_DOUBLE_EQ(builder.bricks->closes[RenkoBuilder::kMaxBricksPerBar], 100 + 5.0 * RenkoBuilder::kMaxBricksPerBar);
}

// A rebuild over fewer bars starts over in the same series and equals a fresh build; its block is
// kept.
TEST(RenkoBricks, RebuildsStartOverInTheSameSeries) {
    RenkoBuilder builder;
    auto many = formula_test::makeBars(3000);
    builder.source = many.get();
    builder.ticksPerBrick = 1;
    builder.buildRenkoSeries();
    ASSERT_TRUE(builder.bricks);
    const ZROHLCDataSerial* shown = builder.bricks.get();
    const int32_t room = shown->capacity;
    ASSERT_GT(shown->count(), 1024);
    auto few = barsOf({100, 103, 108, 96, 0});
    builder.source = few.get();
    builder.buildRenkoSeries();
    EXPECT_EQ(builder.bricks.get(), shown);
    EXPECT_EQ(builder.bricks->capacity, room);
    RenkoBuilder fresh;
    fresh.ticksPerBrick = 1;
    fresh.source = few.get();
    fresh.buildRenkoSeries();
    formula_test::expectSameBricks(builder, fresh, "rebuilt over fewer bars");
}

// The build keeps the bricks' range as it walks; a recomputation over the bricks finds the same.
TEST(RenkoBricks, ABuildsRangeIsTheOneARecomputationFinds) {
    struct Case {
        const char* what;
        std::unique_ptr<ZROHLCDataSerial> bars;
        double ticksPerBrick;
    };
    Case cases[] = {
        {"up and down", formula_test::makeBars(3000), 1},
        {"down only", barsOf({100, 95, 90, 80, 0}), 5},
        {"no brick but the first", barsOf({100, 101, 0}), 5},
        {"zero brick size", barsOf({100, 150, 50, 0}), 0},
    };
    for (Case& c : cases) {
        RenkoBuilder builder;
        builder.ticksPerBrick = c.ticksPerBrick;
        builder.source = c.bars.get();
        builder.buildRenkoSeries();
        ASSERT_TRUE(builder.bricks) << c.what;
        ZROHLCDataSerial& b = *builder.bricks;
        auto range = [&b] {
            return std::vector<double>{b.firstKey, b.lastKey,  b.minValue,  b.maxValue,
                                       b.minRatio, b.maxRatio, b.maxVolume, static_cast<double>(b.minIndex),
                                       static_cast<double>(b.maxIndex), static_cast<double>(b.maxVolumeIndex)};
        };
        const std::vector<double> built = range();
        b.updateRange();
        EXPECT_EQ(built, range()) << c.what;
    }
}

TEST(RenkoBricks, NoSourceOrNoBarsBuildsNothing) {
    RenkoBuilder builder;
    builder.buildRenkoSeries();
    EXPECT_FALSE(builder.bricks);
    auto empty = std::make_unique<ZROHLCDataSerial>("rb2605", 1, 0);
    builder.source = empty.get();
    builder.buildRenkoSeries();
    builder.updateRenkoSeries();
    EXPECT_FALSE(builder.bricks);
}

// Bars appended and the forming bar retouched: the update equals a fresh build over the same bars,
// and a forming bar's passing close leaves nothing behind.
TEST(RenkoBricks, UpdatesEqualAFreshBuild) {
    RenkoBuilder live;
    live.priceTick = 0.5;
    live.ticksPerBrick = 4;
    auto bars = formula_test::makeBars(40);
    live.source = bars.get();
    live.buildRenkoSeries();
    for (int step = 0; step < 120; ++step) {
        if (step % 4 == 0) formula_test::appendBar(*bars);
        else formula_test::retouchLast(*bars, bars->closes[bars->count() - 1] + (step % 2 ? 9.0 : -9.0));
        live.updateRenkoSeries();

        RenkoBuilder full;
        full.priceTick = 0.5;
        full.ticksPerBrick = 4;
        full.source = bars.get();
        full.buildRenkoSeries();
        formula_test::expectSameBricks(live, full, "step " + std::to_string(step));
        if (HasFailure()) return;
    }
    EXPECT_GT(live.bricks->count(), 5);

    live.reset();
    EXPECT_FALSE(live.bricks);
    EXPECT_EQ(live.source, nullptr);
}

}  // namespace
