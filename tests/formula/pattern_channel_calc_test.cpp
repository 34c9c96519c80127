/*
 * Runs computePatternChannel over twelve synthetic bars and checks the channels and breakouts it
 * writes. Each test builds a fresh Bars, whose defaults start no channel, then sets pivots, moves
 * single bars or flips options before run() passes the arrays on and fills the four outputs held
 * in the same struct. The expected prices are worked out by hand from the constants below, so
 * changing a default in Bars or one of these constants changes the figures in nearly every case.
 */
#include "formula/studies/pattern_channel_calc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using tillerbay::ChannelBreakout;
using tillerbay::computePatternChannel;
using tillerbay::PatternChannelResult;

namespace {

constexpr int32_t kPivotLength = 2;
// The same 12 is also the height of the channel: the edge opposite the pivot line lies 12 away,
// and the margin of about 1.714 is added outside both edges.
constexpr double kMargin = 12.0 / 7;  // width 6 x atrShort 2, over 7
constexpr double kOffset = 2.0;       // atrLong 3 / 1.5

// Twelve flat bars at 95 that stay inside every channel of the cases below unless a case moves them.
struct Bars {
    // The constructor sizes every array from n, and the tests use fixed indexes up to 11, so a
    // smaller n would make them write past the end.
    int32_t n = 12;
    std::vector<int32_t> time;
    std::vector<double> high, low, pivotHigh, pivotLow, atrShort, atrLong, volume, avgA, avgB;
    // When false, run() passes null for the volume and both averages together, and a breakout then
    // carries an empty label.
    bool withVolume = false;
    double tick = 0;
    bool keepBoth = false, exclusive = false;

    PatternChannelResult falling, rising;
    ChannelBreakout fallingBreakout, risingBreakout;

    Bars() {
        for (int32_t i = 0; i < n; ++i) time.push_back(1000 + 60 * i);
        high.assign(n, 95);
        low.assign(n, 95);
        // A 0 stands for "no pivot on this bar": two zero entries start no channel, while two
        // equal pivots of 90 or 100 do.
        pivotHigh.assign(n, 0);
        pivotLow.assign(n, 0);
        atrShort.assign(n, 2);
        atrLong.assign(n, 3);
        volume.assign(n, 0);
        avgA.assign(n, 10);
        avgB.assign(n, 20);
    }
    // The data pointers are taken anew on each call, so a test may change the arrays freely until
    // it calls run(). The outputs stay in the struct for the checks.
    void run() {
        computePatternChannel(n, time.data(), high.data(), low.data(), pivotHigh.data(), pivotLow.data(),
                              atrShort.data(), atrLong.data(), withVolume ? volume.data() : nullptr,
                              withVolume ? avgA.data() : nullptr, withVolume ? avgB.data() : nullptr, kPivotLength,
                              tick, keepBoth, exclusive, falling, rising, fallingBreakout, risingBreakout);
    }
    // Pivot highs 100 and 98 confirmed 5 bars apart (bars 3 and 8): a falling line of -0.4 per bar.
    void fallingPivots(double first = 100, double second = 98) {
        // The index is the bar on which the pivot is confirmed, not the bar of the extreme itself,
        // which lies kPivotLength bars earlier.
        pivotHigh[3] = first;
        pivotHigh[8] = second;
    }
    // Pivot lows 90 and 92 at bars 3 and 8: a rising line of +0.4 per bar.
    void risingPivots(double first = 90, double second = 92) {
        pivotLow[3] = first;
        pivotLow[8] = second;
    }
};

TEST(PatternChannelCalc, FallingChannelRunsFromTheFirstPivotsBarAlongItsSlope) {
    Bars b;
    b.fallingPivots();
    b.run();
    const PatternChannelResult& f = b.falling;
    ASSERT_EQ(f.valid, 1);
    EXPECT_EQ(f.kind, -1);
    // The pivot confirmed on bar 3 belongs to bar 1, so the channel is drawn from time 1060
    // although it is only known from bar 8 on.
    EXPECT_EQ(f.startTime, b.time[3 - kPivotLength]);
    EXPECT_EQ(f.endTime, b.time[11]);
    // The line steps from 98 by -0.4 on each followed bar, the confirming bar 8 included.
    EXPECT_DOUBLE_EQ(f.upperStart, 100);
    // Bars 8 to 11 give 97.6, 97.2, 96.8 and 96.4. Stepping only after the confirming bar would
    // end at 96.8.
    EXPECT_NEAR(f.upperEnd, 98 - 0.4 * 4, 1e-9);
    EXPECT_NEAR(f.upperMarginStart, 100 + kMargin, 1e-9);
    EXPECT_NEAR(f.upperMarginEnd, 96.4 + kMargin, 1e-9);
    EXPECT_DOUBLE_EQ(f.lowerStart, 88);
    EXPECT_NEAR(f.lowerEnd, 84.4, 1e-9);
    EXPECT_NEAR(f.lowerMarginStart, 88 - kMargin, 1e-9);
    EXPECT_NEAR(f.lowerMarginEnd, 84.4 - kMargin, 1e-9);
    EXPECT_DOUBLE_EQ(f.midStart, 94);
    EXPECT_NEAR(f.midEnd, 90.4, 1e-9);
    // Without pivot lows no rising channel starts, and the flat 95 stays between the margins, so
    // the falling channel reaches the last bar without a breakout.
    EXPECT_EQ(b.rising.valid, 0);
    EXPECT_EQ(b.fallingBreakout.valid, 0);
}

// The pivot lows 90 and 92 give a bottom line of 92 + 4 x 0.4 = 93.6 on bar 11, with the top edge
// at 105.6 and its margin at about 107.31. The bar at 110 clears that margin.
TEST(PatternChannelCalc, RisingChannelHasItsPivotLineAtTheBottomAndTickRoundsOnlyChannelPrices) {
    Bars b;
    b.risingPivots();
    b.tick = 1;
    b.low[11] = 110;  // above 93.6 + 12 + margin: an upward breakout on the last bar
    b.high[11] = 110;
    b.run();
    const PatternChannelResult& r = b.rising;
    ASSERT_EQ(r.valid, 1);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.startTime, b.time[1]);
    EXPECT_EQ(r.endTime, b.time[11]);
    EXPECT_DOUBLE_EQ(r.lowerStart, 90);
    EXPECT_DOUBLE_EQ(r.lowerEnd, 94);              // 93.6
    EXPECT_DOUBLE_EQ(r.upperStart, 102);
    EXPECT_DOUBLE_EQ(r.upperEnd, 106);             // 105.6
    EXPECT_DOUBLE_EQ(r.upperMarginStart, 104);     // 103.71
    EXPECT_DOUBLE_EQ(r.lowerMarginEnd, 92);        // 91.89
    EXPECT_DOUBLE_EQ(r.midStart, 96);
    EXPECT_DOUBLE_EQ(r.midEnd, 100);               // 99.6
    ASSERT_EQ(b.risingBreakout.valid, 1);
    // The value is about 105.314. With the tick of 1 applied it would be 105, which the tolerance
    // of 1e-9 tells apart.
    EXPECT_NEAR(b.risingBreakout.price, 93.6 + 12 + kMargin - kOffset, 1e-9);  // not rounded
}

// On bar 10 the upper margin is 96.8 + 1.714 = 98.514, so 99 lies above it. On bar 9 the lower
// margin is 97.2 - 12 - 1.714 = 83.486, so 80 lies below it. High and low move together, which
// puts the whole bar outside.
TEST(PatternChannelCalc, BreakoutsLeaveTheChannelOnTheirBarWithTheVolumeLabel) {
    struct Case {
        const char* name;
        int32_t bar;
        double price;  // the bar's high and low
        bool withVolume;
        double volume;
        int32_t direction;
        double breakoutPrice;
        const char* label;
    };
    // Falling line at bar 9: 97.2, bar 10: 96.8; the opposite edge 12 below.
    const Case cases[] = {
        {"up, quiet volume", 10, 99, true, 5, +1, 96.8 + kMargin - kOffset, "LV"},
        {"up, between the averages", 10, 99, true, 15, +1, 96.8 + kMargin - kOffset, "MV"},
        {"down, above the second average", 9, 80, true, 25, -1, 97.2 - 12 - kMargin + kOffset, "HV"},
        {"down, volume at the first average", 9, 80, true, 10, -1, 97.2 - 12 - kMargin + kOffset, "HV"},
        {"up, no volume arrays", 10, 99, false, 5, +1, 96.8 + kMargin - kOffset, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bars b;
        b.fallingPivots();
        b.withVolume = c.withVolume;
        // The averages stay at 10 and 20, so 5 is labelled LV, 15 MV and 25 HV. A volume of
        // exactly 10 is labelled HV, not LV or MV.
        b.volume[c.bar] = c.volume;
        b.high[c.bar] = c.price;
        b.low[c.bar] = c.price;
        // Writing to the following bar limits c.bar to 10 at most.
        b.high[c.bar + 1] = 200;  // would break out again were the channel still followed
        b.low[c.bar + 1] = 200;
        b.run();
        const ChannelBreakout& o = b.fallingBreakout;
        ASSERT_EQ(o.valid, 1);
        EXPECT_EQ(o.time, b.time[c.bar]);
        EXPECT_EQ(o.direction, c.direction);
        EXPECT_EQ(o.downward, c.direction < 0 ? 1 : 0);
        EXPECT_NEAR(o.price, c.breakoutPrice, 1e-9);
        EXPECT_STREQ(o.label, c.label);
        // A breakout ends the channel on its own bar instead of on bar 11.
        EXPECT_EQ(b.falling.endTime, b.time[c.bar]);
    }
}

TEST(PatternChannelCalc, ChannelsStartOnlyFromPivotsInTheirOrder) {
    struct Case {
        const char* name;
        double high1, high2, low1, low2;
        bool exclusive, keepBoth;
        int32_t fallingValid, risingValid;
    };
    // Prices of 0 leave that side without pivots, so each of the first four cases tests one
    // direction alone.
    const Case cases[] = {
        {"a higher second pivot high starts no falling channel", 100, 101, 0, 0, false, false, 0, 0},
        {"two equal pivot highs start one", 100, 100, 0, 0, false, false, 1, 0},
        {"a lower second pivot low starts no rising channel", 0, 0, 92, 90, false, false, 0, 0},
        {"two equal pivot lows start one", 0, 0, 90, 90, false, false, 0, 1},
        // Both start on bar 8; the falling one first, then the rising one drops its record.
        {"the later start drops the other record", 100, 98, 90, 92, false, false, 0, 1},
        {"keepBoth keeps both records", 100, 98, 90, 92, false, true, 1, 1},
        {"exclusive: no rising start while the falling one is followed", 100, 98, 90, 92, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bars b;
        b.fallingPivots(c.high1, c.high2);
        b.risingPivots(c.low1, c.low2);
        b.exclusive = c.exclusive;
        b.keepBoth = c.keepBoth;
        b.run();
        EXPECT_EQ(b.falling.valid, c.fallingValid);
        EXPECT_EQ(b.rising.valid, c.risingValid);
    }
}

// Being recorded and being followed are separate states: valid 0 in the channel's record does not
// mean that its breakout stays empty.
TEST(PatternChannelCalc, ADroppedRisingRecordIsStillFollowedToItsBreakout) {
    // Rising channel from bars 3 and 6; a falling one starts on bar 8 and, without keepBoth, drops the
    // rising record while the rising channel goes on being followed.
    Bars b;
    b.pivotLow[3] = 90;
    b.pivotLow[6] = 90;
    b.fallingPivots();
    // The flat rising channel has its lower margin at 90 - 1.714 = 88.286, and the falling one has
    // 96.8 - 13.714 = 83.086 on bar 10. The price 80 is under both, so one bar ends both channels.
    b.high[10] = 80;  // below the rising edge 90 - margin, and below the falling channel's lower margin
    b.low[10] = 80;
    b.run();
    EXPECT_EQ(b.rising.valid, 0);
    ASSERT_EQ(b.risingBreakout.valid, 1);
    EXPECT_EQ(b.risingBreakout.direction, -1);
    EXPECT_EQ(b.falling.valid, 1);
    EXPECT_EQ(b.fallingBreakout.direction, -1);
}

TEST(PatternChannelCalc, NoBarsOrAMissingArrayLeavesFourZeroedOutputs) {
    for (const char* which : {"no bars", "no atrLong", "no pivotLow"}) {
        SCOPED_TRACE(which);
        Bars b;
        b.fallingPivots();
        // Each output is given a leftover value first, so the test fails if an early return skips
        // the clearing.
        b.falling.valid = 7;
        b.rising.kind = 7;
        b.fallingBreakout.valid = 7;
        std::strcpy(b.risingBreakout.label, "XX");
        const std::string w = which;
        // The call is written out because run() always passes the required arrays. The volume
        // arrays are null in all three cases and are not what empties the result.
        computePatternChannel(w == "no bars" ? 0 : b.n, b.time.data(), b.high.data(), b.low.data(),
                              b.pivotHigh.data(), w == "no pivotLow" ? nullptr : b.pivotLow.data(),
                              b.atrShort.data(), w == "no atrLong" ? nullptr : b.atrLong.data(), nullptr, nullptr,
                              nullptr, kPivotLength, 0, false, false, b.falling, b.rising, b.fallingBreakout,
                              b.risingBreakout);
        EXPECT_EQ(b.falling.valid, 0);
        EXPECT_EQ(b.rising.kind, 0);
        EXPECT_EQ(b.fallingBreakout.valid, 0);
        EXPECT_STREQ(b.risingBreakout.label, "");
    }
}

}  // namespace
