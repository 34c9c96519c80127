/*
 * Runs PhiSmootherCore and KamaCore over generated bars and compares their output series with
 * values worked out from the inputs. The smoother tests cover weights, colours, the first
 * calculated bar and inputs too short to smooth. The KAMA tests set n1 and n2 before the full
 * calculation, whose results the incremental one continues; the last test appends bars and
 * compares both paths. Averages without a value yet hold NaN, which is why they are tested with
 * isnan and not by equality.
 */
#include "formula_fixture.h"

#include "formula/indicators/kama_core.h"
#include "formula/indicators/phi_smoother_core.h"
#include "platform/os/debug_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace formula_test;
using tillerbay::KamaCore;
using tillerbay::PhiSmootherCore;

namespace {

TEST(SmootherCoreWeights, CurveColoursAndTables) {
    const std::vector<double> w = tillerbay::phiWeights(100, 3.7);
    ASSERT_EQ(w.size(), 100u);
    EXPECT_NEAR(w[0], 0.3293, 5e-4);
    EXPECT_NEAR(w[99], -0.0036, 5e-4);
    // The curve changes sign once, between weights 52 and 53. With negative weights a smoothed
    // value can leave the range of its inputs.
    for (int n = 0; n <= 52; ++n) EXPECT_GT(w[n], 0) << n;
    for (int n = 53; n < 100; ++n) EXPECT_LT(w[n], 0) << n;
    PhiSmootherCore core;
    ASSERT_EQ(core.colours.size(), 21u);
    EXPECT_EQ(core.colours.front(), 0x0000FF);
    EXPECT_EQ(core.colours.back(), 0xFF0000);
    // The two end colours are not the gradient's own: it runs from 0x00CCFF to 0xCC0055, and entry
    // 1 still follows it.
    EXPECT_EQ(core.colours[1], tillerbay::colourGradient(21, 0x00CCFF, 0xCC0055)[1]);
    // One colour means no step between ends, so the start colour comes back.
    EXPECT_EQ(tillerbay::colourGradient(1, 0x123456, 0)[0], 0x123456);
    EXPECT_EQ(tillerbay::colourGradient(2, 0x000000, 0x0A0B0C)[1], 0x0A0B0C);
}

TEST(SmootherCoreCalculation, LastTwoThousandBarsAndConstantInput) {
    auto bars = makeBars(2500);
    PhiSmootherCore core;
    core.setInput(bars.get());
    ASSERT_EQ(core.smooth.size(), 21u);
    for (int k = 0; k < 21; ++k) {
        // Of 2500 bars the last 2000 are calculated, which leaves bars 0 to 499 empty: NaN in the
        // smooth lines but 0 in the trend, so a trend of 0 alone does not mean a falling line.
        for (int i = 0; i < 500; ++i) {
            EXPECT_TRUE(std::isnan(core.smooth[k]->values[i]));
            EXPECT_EQ(core.trend[k]->values[i], 0);
        }
        EXPECT_FALSE(std::isnan(core.smooth[k]->values[2499]));
    }
    // The two-bar average starts afresh at bar 500 and does not reach back to bar 499.
    EXPECT_EQ(core.sma2->values[500], bars->closes[500]);
    EXPECT_EQ(core.sma2->values[501], (bars->closes[500] + bars->closes[501]) * 0.5);
    for (int i = 0; i < 2500; i += 97) {
        EXPECT_EQ(core.cross->values[i], 0);
        EXPECT_EQ(core.area->values[i], 0);
        EXPECT_EQ(core.avgArea->values[i], 0);
    }
    const std::vector<double> weights = tillerbay::phiWeights(100, 3.7);
    EXPECT_EQ(core.smooth[20]->values[2400], tillerbay::phiSmoothAt(*core.input, 2400, 100, weights));
    const bool rising = core.smooth[3]->values[2400] > core.smooth[3]->values[2399];
    EXPECT_EQ(core.trend[3]->values[2400], rising ? 1.0 : 0.0);

    std::vector<int32_t> times(30);
    for (int i = 0; i < 30; ++i) times[i] = kFirstKey + 60 * i;
    ZRXYDataSeries flat("close", 1, 30, times.data(), 42.5);
    core.calculate(flat);
    EXPECT_TRUE(std::isnan(core.smooth[0]->values[1]));
    // A constant comes back unchanged only if the weights in use are scaled to sum to 1. A flat
    // line counts as not rising, hence trend 0.
    for (int i = 2; i < 30; ++i) {
        EXPECT_NEAR(core.smooth[0]->values[i], 42.5, 1e-9);
        EXPECT_EQ(core.trend[0]->values[i], 0);
    }
    ZRXYDataSeries tiny("close", 1, 2, times.data(), 1.0);
    core.calculate(tiny);
    for (int k = 0; k < 21; ++k)
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(std::isnan(core.smooth[k]->values[i]));
}

TEST(AdaptiveAverageCoreFull, StartsAtTheLongestWindow) {
    auto bars = makeBars(30);
    KamaCore core;
    core.n1 = core.n2 = 10;
    core.calculateKAMACoreFull(*bars);
    ASSERT_TRUE(core.line1.kama);
    // Bar 20 is the first calculated bar although both windows are 10. kama is the mean of three
    // dma values, so its first number comes at bar 22.
    EXPECT_EQ(core.line1.dma->values[20], bars->closes[20]);
    EXPECT_TRUE(std::isnan(core.line1.kama->values[20]));
    EXPECT_TRUE(std::isnan(core.line1.kama->values[21]));
    EXPECT_DOUBLE_EQ(core.line1.kama->values[22],
                     (core.line1.dma->values[20] + core.line1.dma->values[21] + core.line1.dma->values[22]) / 3);
    // amadiff at bar n is 0 only when n is the start; here n = 10 < 20, so the first value is a change.
    EXPECT_NE(core.line1.amadiff->values[20], 0.0);
    // NaN also satisfies the inequality above, so this line is what pins the value.
    EXPECT_TRUE(std::isnan(core.line1.amadiff->values[20]));
    EXPECT_STREQ(core.line1.constant->name, "constant");
    EXPECT_STREQ(core.line2.constant->name, "constant2");
    EXPECT_STREQ(core.line1.fil->name, "fil");
    const double er = std::fabs((bars->closes[25] - bars->closes[15]) / core.line1.volat->values[25]);
    EXPECT_DOUBLE_EQ(core.line1.er->values[25], er);
    EXPECT_DOUBLE_EQ(core.line2.constant->values[25], std::pow(er * 0.6021505376344085 + 0.06451612903225806, 3.14));

    KamaCore few;
    few.calculateKAMACoreFull(*bars);  // windows of 100 on 30 bars
    EXPECT_TRUE(few.close);
    EXPECT_FALSE(few.line1.kama);
    // With no full result to continue from, the incremental call must leave the line empty.
    few.calculateIncremental(*bars, 1);
    EXPECT_FALSE(few.line1.kama);

    KamaCore start;
    start.n1 = start.n2 = 20;
    start.calculateKAMACoreFull(*bars);
    EXPECT_EQ(start.line1.amadiff->values[20], 0.0);
}

TEST(AdaptiveAverageCoreFull, DebugLineNamesTheLastTwoRecordsOfLineOne) {
    auto bars = makeBars(400);
    platform::os::DebugCapture capture;
    KamaCore core;
    core.n1 = core.n2 = 20;
    core.calculateKAMACoreFull(*bars);
    const auto& s = core.line1.segments;
    ASSERT_GE(s.size(), 3u);
    const auto& before = s[s.size() - 2];
    const auto& last = s.back();
    // Lengths count both end bars: a segment from 5 to 9 has length 5. The text is built before
    // the second run, which may replace the segments that before and last refer to.
    const std::string line = "calculateKAMACoreFull len1:" + std::to_string(before.endIndex - before.startIndexCopy + 1) +
                             " dir1:" + std::to_string(before.direction) +
                             " len2:" + std::to_string(last.endIndex - last.startIndexCopy + 1) +
                             " dir2:" + std::to_string(last.direction) + "\n";
    EXPECT_TRUE(capture.contains(line)) << capture.joined();
    EXPECT_FALSE(capture.contains("XYDataSerial"));  // no dumps while the switch is off
    capture.clear();
    tillerbay::kamaCoreDiagnostics = true;
    core.calculateKAMACoreFull(*bars);
    // The switch is global, so leaving it on would add dumps to later tests in the same process.
    tillerbay::kamaCoreDiagnostics = false;
    EXPECT_TRUE(capture.contains("XYDataSerial: kama1"));
}

TEST(AdaptiveAverageCoreIncremental, ContinuesWithTheHysteresisFlags) {
    auto bars = makeBars(300);
    KamaCore core;
    core.n1 = 20;
    core.n2 = 30;
    core.calculateKAMACoreFull(*bars);
    // A copy, because the incremental run may write to or replace the series.
    const std::vector<double> kamaBefore(core.line1.kama->values, core.line1.kama->values + 300);
    for (int k = 0; k < 5; ++k) appendBar(*bars);
    core.calculateIncremental(*bars, 2);  // the forming last bar left out
    ASSERT_EQ(core.line1.kama->count(), 304);
    // Bars of the full calculation keep their values; the new ones follow the same recurrences.
    for (int i = 0; i < 299; ++i)
        EXPECT_TRUE(std::isnan(kamaBefore[i]) ? std::isnan(core.line1.kama->values[i]) : core.line1.kama->values[i] == kamaBefore[i]);
    // A fresh core over all the bars is the reference for the four new bars, 300 to 303.
    KamaCore full;
    full.n1 = 20;
    full.n2 = 30;
    full.calculateKAMACoreFull(*bars);
    for (int i = 300; i < 304; ++i) {
        EXPECT_DOUBLE_EQ(core.line1.kama->values[i], full.line1.kama->values[i]) << i;
        EXPECT_DOUBLE_EQ(core.line2.kama->values[i], full.line2.kama->values[i]) << i;
        const double d = core.line1.amadiff->values[i];
        // The flag flips only when the change points the other way and is at least t. With fil
        // 0.1, t is 0.05: a change of -0.03 keeps a flag of 1, while -0.06 clears it. With fil
        // 0.01 the floor of 0.02 applies.
        const double t = std::max(0.5 * core.line1.fil->values[i], 0.02);
        const double p = core.line1.redflag->values[i - 1];
        const double expected = p == 1.0 ? ((d >= 0 || std::fabs(d) < t) ? 1.0 : 0.0) : ((d <= 0 || std::fabs(d) < t) ? 0.0 : 1.0);
        EXPECT_EQ(core.line1.redflag->values[i], expected) << i;
        EXPECT_TRUE(std::isnan(core.line2.fil->values[i]) == false);
    }
    // The last segment must reach the last calculated bar, 303, not the omitted bar 304.
    EXPECT_EQ(core.line1.segments.back().endIndex, 303);
    EXPECT_EQ(core.close->count(), 304);
}

}  // namespace
