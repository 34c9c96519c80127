/*
 * Feeds PatternChannelCore hand-made bars and generated waves, then checks the input series,
 * channels and breakpoints a pass leaves. Short series pin single values worked out by hand, while
 * long ones are held against the channel formulas or reduced to a fingerprint. That fingerprint
 * serves twice: against stored constants, and to compare a study passed repeatedly over changing
 * bars with a fresh one. Parameters are set before calculate and results are read after it. The
 * trace switch is global state, so the test that turns it on also turns it off.
 */
#include "formula_fixture.h"

#include "formula/formula_trace_switch.h"
#include "formula/studies/pattern_channel_core.h"
#include "platform/os/debug_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace formula_test;
using tillerbay::PatternChannelCore;

namespace {

struct Bar {
    double open, high, low, close;
};

std::unique_ptr<ZROHLCDataSerial> barsOf(const std::vector<Bar>& list) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, static_cast<int32_t>(list.size()));
    // Bar i gets the key kFirstKey + 60 * i and a volume of 10, so keys rise strictly and bar 3
    // lies 180 past the first.
    for (std::size_t i = 0; i < list.size(); ++i)
        bars->setBar(static_cast<int32_t>(i), kFirstKey + 60 * static_cast<int32_t>(i), list[i].open, list[i].high,
                     list[i].low, list[i].close, 10);
    return bars;
}

// Swings of about 80 points over some 40 bars, with uneven bodies and wicks.
std::unique_ptr<ZROHLCDataSerial> waveBars(int32_t n) {
    std::vector<Bar> list;
    for (int32_t i = 0; i < n; ++i) {
        // Nothing here is random: bar i depends on i alone, so a shorter wave is the beginning of
        // a longer one and the stored fingerprints can be repeated. Bar 0 closes at 3000 and opens
        // at 3000 + 0 - 3 = 2997; its high is 3000 + 1 = 3001 and its low 2997 - 1 = 2996.
        const double c = 3000 + 40 * std::sin(i / 6.5) + 15 * std::sin(i / 17.0) + ((i * 7) % 5);
        const double o = c + ((i * 3) % 7) - 3;
        list.push_back({o, std::max(o, c) + 1 + (i % 4), std::min(o, c) - 1 - (i % 3), c});
    }
    return barsOf(list);
}

TEST(ChannelStudy, ShortOrFlatSeries) {
    {
        // Ten bars: no pivot for a pivot length of 5, so no pivot price, no slope and no channel.
        auto bars = waveBars(10);
        PatternChannelCore study;
        study.calculate(bars.get(), false);
        // The default length is pinned because other tests build on it, such as the flag expected
        // five bars after a pivot in WickOrBodyPivots.
        EXPECT_EQ(study.params.pivotLength, 5);
        for (int32_t i = 0; i < 10; ++i) {
            EXPECT_TRUE(std::isnan(study.inputs->pivots.highPrice->values[i]));
            EXPECT_TRUE(std::isnan(study.inputs->up->values[i]) && std::isnan(study.inputs->down->values[i]));
        }
        EXPECT_TRUE(study.channels.empty() && study.breakpoints.empty());
    }
    // Identical bars: no range at all, a scaled average that is NaN on the first bar and 0 after it,
    // and no body, wick or above-average anything.
    auto bars = barsOf(std::vector<Bar>(30, Bar{3000, 3000, 3000, 3000}));
    PatternChannelCore study;
    study.calculate(bars.get(), false);
    const auto& in = *study.inputs;
    // NaN is unequal to itself, so the first bar needs isnan and the loop for the zeros starts at
    // bar 1. The volatility has no such gap and is 0 from bar 0 on.
    EXPECT_TRUE(std::isnan(in.scaledAverage->values[0]));
    for (int32_t i = 1; i < 30; ++i) EXPECT_EQ(in.scaledAverage->values[i], 0.0) << i;
    for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(in.volatility->values[i], 0.0) << i;
    for (const auto* s : {in.candles.hasBody.get(), in.candles.hasTopWick.get(), in.candles.hasBottomWick.get(),
                          in.candles.aboveAverageBody.get(), in.candles.aboveAverageTopWick.get(),
                          in.candles.aboveAverageBottomWick.get()})
        for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(s->values[i], 0.0) << s->name << " " << i;
}

TEST(ChannelStudy, AveragesAndCandleAnatomy) {
    // Bar 1's true range is its reach down from bar 0's close: 3010 - 2990 = 20 against a range of 12.
    auto bars = barsOf({{3000, 3004, 2996, 3010}, {2998, 3002, 2990, 2995}, {2995, 2999, 2991, 2997}});
    PatternChannelCore study;
    study.calculate(bars.get(), false);
    const auto& in = *study.inputs;
    EXPECT_TRUE(std::isnan(in.scaledAverage->values[0]));
    // The true range of 20 is the largest of 3002 - 2990 = 12, |3002 - 3010| = 8 and |2990 - 3010|
    // = 20.
    EXPECT_DOUBLE_EQ(in.scaledAverage->values[1], 2.0 / 3.0 * 20 / 8.71875);
    // Bar 0 has no close before it, so its true range is just 3004 - 2996 = 8, and one eleventh of
    // that is added to a start of 0.
    EXPECT_DOUBLE_EQ(in.volatility->values[0], 8.0 / 11);  // a = 1/11 from 0
    // The new true range weighs 1/11 and the value before it 10/11: 20/11 + 10/11 * 8/11 is about
    // 2.48.
    EXPECT_DOUBLE_EQ(in.volatility->values[1], 20.0 / 11 + 10.0 / 11 * 8 / 11);
    const auto& a = in.candles;
    EXPECT_EQ(a.polarity->values[0], 1.0);
    EXPECT_EQ(a.bodyTop->values[0], 3010);
    // The wick is measured from the body top without a clamp at zero: 3004 - 3010 = -6.
    EXPECT_EQ(a.topWick->values[0], -6);  // a close above the high stays as it is
    // The body of bar 1 ends at its close, the lower of 2998 and 2995, so the wick below is 2995 -
    // 2990 = 5.
    EXPECT_EQ(a.bottomWick->values[1], 5);
    EXPECT_EQ(a.bodyRange->values[2], 2);
    EXPECT_TRUE(std::isnan(a.averageBody->values[2]));  // 14 bars are needed
}

TEST(ChannelStudy, WickOrBodyPivots) {
    // Bar 5 has the highest wick, bar 7 the highest body; only exactly "wick" anchors on the wick.
    std::vector<Bar> list(16, Bar{100, 102, 98, 101});
    list[5] = {100, 130, 98, 101};
    list[7] = {100, 112, 98, 110};
    auto bars = barsOf(list);
    for (const auto& [name, pivotBar, pivotPrice] :
         {std::tuple{"wick", 5, 130.0}, std::tuple{"Wick", 7, 110.0}, std::tuple{"body", 7, 110.0}}) {
        PatternChannelCore study;
        study.params.sourceName = name;
        study.calculate(bars.get(), false);
        const auto& t = study.inputs->pivots;
        // A pivot is known only after five more bars, so the flag stands on bar 10 for the wick
        // and on bar 12 for the body. Price and index are read at bar 15, the last one, to show
        // that they are held after the flag and that the index names the pivot's own bar, not the
        // bar of the flag.
        EXPECT_EQ(t.highFlag->values[pivotBar + 5], 1.0) << name;
        EXPECT_EQ(t.highPrice->values[15], pivotPrice) << name;
        EXPECT_EQ(t.highIndex->values[15], pivotBar) << name;
    }
}

TEST(ChannelStudy, ChannelsBreakpointsAndTheirGeometry) {
    auto bars = waveBars(400);
    PatternChannelCore study;
    study.calculate(bars.get(), false);
    // The checks below sit in loops, which would pass without testing anything if the wave gave no
    // channel or no breakpoint.
    ASSERT_FALSE(study.channels.empty());
    ASSERT_FALSE(study.breakpoints.empty());
    const auto& in = *study.inputs;
    for (const auto& c : study.channels) {
        const int32_t i = c.top.bar;
        const double v = in.volatility->values[i];
        const double cema = in.scaledAverage->values[i];
        // A channel carries no direction of its own here, so it is told by which slope series
        // holds exactly its slope at its bar. A NaN in the up series compares unequal and so leads
        // to the downward formulas.
        const bool up = c.slope == in.up->values[i];
        // The default widths: d = 4v, f = 4v/7, b = 5v/14, g = 8v/7.
        const double pivot = up ? in.pivots.lowPrice->values[i] : in.pivots.highPrice->values[i];
        // With v = 14 the widths are d = 56, f = 8, b = 5 and g = 16. An upward channel then runs
        // from pivot - 13 to pivot + 59, a downward one from pivot - 59 to pivot + 13: the same
        // height of 72, mirrored about the pivot. The upper inner line lies g below the top, at
        // pivot + 43 going up, and the middle at pivot + 23.
        const double top1 = up ? pivot + 4 * v + 4 * v / 7 - 5 * v / 14 : pivot + 4 * v / 7 + 5 * v / 14;
        const double bottom1 = up ? pivot - 4 * v / 7 - 5 * v / 14 : pivot - 4 * v - 4 * v / 7 + 5 * v / 14;
        // The second point leaves the pivot price and starts from the smoothed source, moved
        // outwards by the scaled average: down from the lower source for an upward channel, up
        // from the upper source for a downward one.
        const double top2 = up ? in.smoothedLower->values[i] - cema + 4 * v + 4 * v / 7 - 5 * v / 14
                               : cema + in.smoothedUpper->values[i] + 4 * v / 7 + 5 * v / 14;
        EXPECT_NEAR(c.top.y1, top1, 1e-9);
        EXPECT_NEAR(c.bottom.y1, bottom1, 1e-9);
        EXPECT_NEAR(c.upperInner.y1, top1 - 8 * v / 7, 1e-9);
        EXPECT_NEAR(c.middle.y1, (top1 + bottom1) / 2, 1e-9);
        // Extended from its own bar on, one slope step per bar, y2 a step ahead of x2.
        EXPECT_NEAR(c.top.y2, top2 + c.slope * (c.top.x2 - i + 1), 1e-6);
        EXPECT_GE(c.top.x2, i);
        // The left end is a whole bar number although it is held as a floating-point value, and it
        // lies before the bar that made the channel.
        EXPECT_EQ(c.top.x1, std::trunc(c.top.x1));
        EXPECT_LT(c.top.x1, i);
        EXPECT_EQ(c.top.colour, 0x337C4F);
        EXPECT_EQ(c.middle.colour, 0x787B86);
        EXPECT_EQ(c.bottom.colour, 0xA52D2D);
    }
    for (const auto& b : study.breakpoints) {
        // With the close as breakout source a breakpoint ends a channel at the bar its close leaves it.
        EXPECT_TRUE(b.direction == 1 || b.direction == -1);
        // A breakpoint needs a channel to break, so none may come before the bar of the first
        // channel.
        EXPECT_GE(b.bar, study.channels.front().top.bar);
    }
}

TEST(ChannelStudy, TickModeLeavesTheFormingBarOut) {
    auto bars = waveBars(300);
    for (int32_t n : {150, 213, 300}) {
        std::unique_ptr<ZROHLCDataSerial> closed(bars->clone());
        // Here reserve sets how many bars the study sees. For n = 150 the closed series ends at
        // bar 148, while the forming one also holds bar 149, which tick mode has to ignore. Both
        // are clones, so the cuts leave the shared wave whole for the next n.
        closed->reserve(n - 1);
        std::unique_ptr<ZROHLCDataSerial> forming(bars->clone());
        forming->reserve(n);
        PatternChannelCore a, b;
        a.calculate(closed.get(), false);
        b.calculate(forming.get(), true);
        // The sizes are asserted first because the loops below index both lists by the length of
        // the first.
        ASSERT_EQ(a.channels.size(), b.channels.size()) << n;
        ASSERT_EQ(a.breakpoints.size(), b.breakpoints.size()) << n;
        for (std::size_t k = 0; k < a.channels.size(); ++k) {
            EXPECT_EQ(a.channels[k].top.bar, b.channels[k].top.bar) << n;
            EXPECT_EQ(a.channels[k].top.x2, b.channels[k].top.x2) << n;
            EXPECT_EQ(a.channels[k].middle.y2, b.channels[k].middle.y2) << n;
        }
        for (std::size_t k = 0; k < a.breakpoints.size(); ++k) EXPECT_EQ(a.breakpoints[k].bar, b.breakpoints[k].bar);
    }
}

TEST(ChannelStudy, TracesOnlyWhileTheDebugSwitchIsOn) {
    auto bars = waveBars(300);
    // The capture must exist before the first pass, otherwise its silence would prove nothing.
    platform::os::DebugCapture capture;
    PatternChannelCore study;
    study.calculate(bars.get(), false);
    EXPECT_TRUE(capture.texts().empty());
    tillerbay::formulaDebugTrace = true;
    study.calculate(bars.get(), false);
    // Switched off before the text is examined, so that later tests in the same process do not
    // trace.
    tillerbay::formulaDebugTrace = false;
    const std::string text = capture.joined();
    // The second pass runs over unchanged bars and still traces from bar 0 to bar 299, so carried
    // inputs do not shorten the trace.
    EXPECT_NE(text.find(" i=0 new_up=0, instant_up=0, going_up=0,"), std::string::npos);
    EXPECT_NE(text.find(" i=299 "), std::string::npos);
    EXPECT_NE(text.find("up channel "), std::string::npos);
    EXPECT_NE(text.find("breakpoint "), std::string::npos);
}

// Every series of the bundle, in the order the bundle lists them.
std::vector<const ZRXYDataSeries*> bundleSeries(const PatternChannelCore& study) {
    // Needs a study whose inputs exist, so a caller has to test for them first as fingerprintOf
    // does. The pointers are borrowed and hold only as long as the study keeps these series. Their
    // order goes into the hash: moving, adding or dropping an entry changes the stored
    // fingerprints even when no value has changed.
    const auto& in = *study.inputs;
    const auto& t = in.pivots;
    const auto& a = in.candles;
    return {study.open.get(), study.high.get(), study.low.get(), study.close.get(), in.upperSource.get(),
            in.lowerSource.get(), in.volatility.get(), in.scaledAverage.get(), in.smoothedUpper.get(),
            in.smoothedLower.get(), t.highPrice.get(), t.lowPrice.get(), t.highIndex.get(), t.lowIndex.get(),
            t.highFlag.get(), t.lowFlag.get(), t.barsSinceHigh.get(), t.barsSinceLow.get(), t.goingUp.get(),
            t.goingDown.get(), t.instantUp.get(), t.instantDown.get(), in.up.get(), in.down.get(),
            a.polarity.get(), a.bodyTop.get(), a.bodyBottom.get(), a.bodyRange.get(), a.topWick.get(),
            a.bottomWick.get(), a.averageBody.get(), a.averageTopWick.get(), a.averageBottomWick.get(),
            a.hasBody.get(), a.hasTopWick.get(), a.hasBottomWick.get(), a.aboveAverageBody.get(),
            a.aboveAverageTopWick.get(), a.aboveAverageBottomWick.get()};
}

void addLine(Fingerprint& f, const tillerbay::ChannelLine& l) {
    // The comma operator evaluates from left to right, so the fields enter the hash in a fixed
    // order.
    f.value(l.x1), f.value(l.y1), f.value(l.x2), f.value(l.y2), f.value(l.bar), f.value(l.extend), f.value(l.colour);
}

// The bits of everything a pass leaves: the study's copies of the bars, every series of the input
// bundle, the channels and the breakpoints.
uint64_t fingerprintOf(const PatternChannelCore& study) {
    Fingerprint f;
    // The presence of the inputs and the length of both lists are hashed ahead of their contents,
    // so a missing bundle or an item moved from one list to the other cannot pass for the same
    // result.
    f.value(study.inputs ? 1 : 0);
    if (study.inputs) {
        f.value(study.inputs->pivots.length);
        for (const ZRXYDataSeries* s : bundleSeries(study)) f.series(s);
    }
    f.value(study.channels.size());
    for (const auto& c : study.channels) {
        for (const auto* l : {&c.top, &c.upperInner, &c.middle, &c.lowerInner, &c.bottom}) addLine(f, *l);
        f.value(c.slope);
    }
    f.value(study.breakpoints.size());
    for (const auto& b : study.breakpoints) f.value(b.bar), f.value(b.direction);
    return f.hash();
}

// What one pass over each of several bar series leaves, against what it left when every pass built
// its inputs afresh over all bars.
TEST(ChannelStudy, PassesKeepEveryValue) {
    struct Case {
        const char* name;
        int32_t bars;
        const char* source;
        bool closeBreakout;
        bool tickMode;
        uint64_t expected;
    };
    // The constants depend on the formula in waveBars and on the order of values in fingerprintOf
    // as much as on the study, so a change to either helper alters them too.
    const Case cases[] = {
        {"ten bars", 10, "wick", true, false, 0xccd70095f5626315ull},
        {"wave of 400", 400, "wick", true, false, 0xc620b57f0baab8f9ull},
        {"bodies, highs and lows", 400, "body", false, false, 0xa0aeb1e9619ccaa6ull},
        {"1,500 bars in tick mode", 1500, "wick", true, true, 0x641122fc7a78fca5ull},
        {"3,000 bars", 3000, "wick", false, false, 0x5bbdcde7291008d7ull},
        {"a bar without prices", 1500, "body", true, false, 0x717a8c104fddbb18ull},
    };
    for (const Case& c : cases) {
        auto bars = waveBars(c.bars);
        // Picks the row named for it by its bar count and mode. Another row of 1500 bars without
        // tick mode would get the hole as well.
        if (c.bars == 1500 && !c.tickMode) {
            const double nan = std::nan("");
            bars->setBar(700, bars->times[700], nan, nan, nan, nan, 0);
        }
        PatternChannelCore study;
        study.params.sourceName = c.source;
        study.params.closeAsBreakoutSource = c.closeBreakout;
        study.calculate(bars.get(), c.tickMode);
        EXPECT_EQ(fingerprintOf(study), c.expected) << c.name;
    }
}

// A study that passes over a series as it changes carries its inputs on from the first changed bar;
// after every pass it holds, bit for bit, what a fresh study's one pass over the same bars leaves.
TEST(ChannelStudy, CarriedPassesEqualFreshOnes) {
    using Params = tillerbay::PatternChannelParams;
    using Step = std::function<void(ZROHLCDataSerial&, Params&)>;
    // A negative bar counts from the end at the time the step runs: -1 of 1300 bars is bar 1299.
    // The change adds to the present close, so +3 followed by -7 leaves it 4 below the start, and
    // the high is lifted where the close would pass it. The steps run long after setClose has
    // returned, hence the captures by value.
    const auto setClose = [](int32_t bar, double delta) {
        return [=](ZROHLCDataSerial& b, Params&) {
            const int32_t i = bar < 0 ? b.count() + bar : bar;
            b.setBar(i, b.times[i], b.opens[i], std::max(b.highs[i], b.closes[i] + delta), b.lows[i],
                     b.closes[i] + delta, b.volumes[i]);
        };
    };
    const auto cutTo = [](int32_t n) {
        return [=](ZROHLCDataSerial& b, Params&) { b.reserve(n); };
    };
    // Shows one more bar of the series the case was built with, so first plus the growth steps has
    // to stay within bars.
    const auto grow = [](ZROHLCDataSerial& b, Params&) { b.reserve(b.count() + 1); };
    struct Case {
        const char* name;
        int32_t bars;     // bars of the whole series
        int32_t first;    // bars of the first pass
        const char* source;
        std::vector<std::pair<Step, bool>> steps;  // each step, then a pass in tick mode or not
        // False makes no claim: the inputs may then be kept or rebuilt, and only the results are
        // compared.
        bool carried = false;                      // every pass keeps the inputs of the one before
    };
    // Leaves the bars alone so that only the mode differs. Going from tick mode to a plain pass,
    // the last bar counts as closed and has to be taken in.
    const Step same = [](ZROHLCDataSerial&, Params&) {};
    std::vector<Case> cases;
    cases.push_back({"ticks in the last bar", 1300, 1300, "wick",
                     {{setClose(-1, 3), true}, {setClose(-1, -7), true}, {same, true}, {same, false}},
                     true});
    cases.push_back({"new bars past the scanned thousand", 1240, 1195, "wick", {}, true});
    // One pass in three uses tick mode, so the newest bar is left out and picked up later. At k =
    // 0 the pass sees 1196 bars and leaves out bar 1195; at k = 1 it has to take in bars 1195 and
    // 1196 together.
    for (int32_t k = 0; k < 45; ++k) cases.back().steps.push_back({grow, k % 3 == 0});
    cases.push_back({"a short series grows into its windows", 60, 2, "body", {}});
    // From 2 to 60 bars one at a time, so windows fill up during the carried passes, such as the
    // 14 bars of the body averages.
    for (int32_t k = 0; k < 58; ++k) cases.back().steps.push_back({grow, false});
    cases.push_back({"a bar in the middle, the first bar, a time key", 800, 800, "wick",
                     {{setClose(400, 12), false},
                      {setClose(0, -4), false},
                      {[](ZROHLCDataSerial& b, Params&) { b.times[799] += 30; }, false}}});
    // Cut to 8 bars, the series is shorter than the ten that give no channel in ShortOrFlatSeries,
    // so nothing of the longer passes may linger.
    cases.push_back({"cut and grown again", 1500, 1500, "body",
                     {{cutTo(900), false}, {grow, true}, {cutTo(8), false}, {grow, false}}});
    cases.push_back({"a bar without prices", 700, 650, "body",
                     {{[](ZROHLCDataSerial& b, Params&) {
                           const double nan = std::nan("");
                           b.setBar(640, b.times[640], nan, nan, nan, nan, 0);
                       }, false},
                      {grow, false}, {grow, true}},
                     true});
    // Steps write to the study's own parameters, so the changes add up: the last pass runs with
    // all five in force.
    cases.push_back({"parameters change between passes", 500, 500, "wick",
                     {{[](ZROHLCDataSerial&, Params& p) { p.smoothingLength = 7; }, false},
                      {[](ZROHLCDataSerial&, Params& p) { p.sourceName = "body"; }, false},
                      {[](ZROHLCDataSerial&, Params& p) { p.volatilityLength = 3; }, false},
                      {[](ZROHLCDataSerial&, Params& p) { p.closeAsBreakoutSource = false; }, false},
                      {[](ZROHLCDataSerial&, Params& p) { p.instantSignals = false; }, true}}});
    for (const Case& c : cases) {
        auto bars = waveBars(c.bars);
        bars->reserve(c.first);
        PatternChannelCore study;
        study.params.sourceName = c.source;
        study.calculate(bars.get(), false);
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            c.steps[k].first(*bars, study.params);
            // Kept only to compare addresses; it is not dereferenced after the next pass.
            const auto* before = study.inputs.get();
            study.calculate(bars.get(), c.steps[k].second);
            if (c.carried) {
                EXPECT_EQ(study.inputs.get(), before) << c.name << ", step " << k;
            }
            // The fresh study gets its own clone and the parameters as they stand after the step,
            // so it shares no state with the carried one.
            std::unique_ptr<ZROHLCDataSerial> copy(bars->clone());
            PatternChannelCore fresh;
            fresh.params = study.params;
            fresh.calculate(copy.get(), c.steps[k].second);
            // Stops at the first difference, since a wrong carried value would go on into the
            // passes that follow.
            ASSERT_EQ(fingerprintOf(study), fingerprintOf(fresh)) << c.name << ", step " << k;
        }
    }
}

}  // namespace
