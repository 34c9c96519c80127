/*
 * Checks the numbers behind the payoff chart without drawing anything: sample axes, curves, the
 * visible window and the marks. Most tests set up a model with one or two option legs, choose an
 * axis and call recompute, then read the curves, indices and marks it leaves. Settings changed
 * afterwards need another recompute before the curves follow, while zooming and panning move the
 * window over the existing samples. The marks are also tested alone, on curves filled in by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "options/payoff/payoff_model.h"
#include "payoff_fixture.h"

namespace {

using namespace payoff_fixture;
using options::OptionPayoffModel;
using options::PayoffSampleAxis;

TEST(PayoffCurves, SampleAxesHaveRoundStepsAndStarts) {
    struct Case {
        int mode;
        double lo, hi, start, step;
    } cases[] = {
        {0, 3400, 3600, 2500, 5},        // two strikes on the price axis
        {1, 0.2, 0.25, 0.02, 0.001},     // volatility from combinationIV 0.2
        {3, 0, 0.05, 0.00025, 0.00025},  // yield 0: the start is one step above 0
        {4, 0.02, 0.05, 0.00025, 0.00025},
        {0, 2.7, 3.3, 2.0, 0.005},       // an ETF option's strikes
    };
    for (const Case& c : cases) {
        const PayoffSampleAxis axis = options::niceSampleAxis(c.mode, c.lo, c.hi);
        EXPECT_NEAR(axis.step, c.step, 1e-12) << c.mode << " " << c.lo;
        EXPECT_NEAR(axis.start, c.start, 1e-9) << c.mode << " " << c.lo;
        EXPECT_NEAR(axis.end, axis.start + 400 * axis.step, 1e-9);
    }
    // Compared exactly: the first two calls tie at 4.5 although their first two arguments differ,
    // and the third comes out lower.
    EXPECT_DOUBLE_EQ(options::labelRoundnessScore(50, 0.025, 5), 4.5);
    EXPECT_DOUBLE_EQ(options::labelRoundnessScore(20, 0.024, 5), 4.5);
    EXPECT_DOUBLE_EQ(options::labelRoundnessScore(25, 0.075, 5), 3.75);
}

// A bull spread 3400 / 3600 of calls at 20 % volatility.
void spread(OptionPayoffModel& model) {
    prepare(model, 3500);
    // Buys the 3400 call and sells the 3600 call, each entered at its model price for 20 %
    // volatility.
    model.setCombination(combination(leg(futuresOption("C3400", 1, 3400), 1, 1, futuresOptionPrice(1, 3500, 3400, 0.2)),
                                     leg(futuresOption("C3600", 1, 3600), -1, 1, futuresOptionPrice(1, 3500, 3600, 0.2))),
                         nullptr);
}

TEST(PayoffCurves, PriceAxisCurvesAndCentredWindow) {
    OptionPayoffModel model;
    spread(model);
    model.recompute();
    ASSERT_NE(model.curveToday, nullptr);
    ASSERT_NE(model.curveAtExpiry, nullptr);
    EXPECT_EQ(model.curveToday->count(), 400);
    EXPECT_DOUBLE_EQ(model.curveToday->xAt(0), 2500);
    // The 400 samples begin at the start of the axis, so the last one is 2500 + 399 x 5 = 4495,
    // one step short of the axis end at 4500.
    EXPECT_DOUBLE_EQ(model.curveToday->xAt(399), 4495);
    EXPECT_STREQ(model.curveToday->ownName, "XYDS");
    EXPECT_DOUBLE_EQ(model.visibleCentre, 3500);
    // Half width (3600 - 3400) x zoom 1 around 3500: samples 3300 .. 3700.
    EXPECT_DOUBLE_EQ(model.curveToday->xAt(model.firstVisibleIndex), 3300);
    EXPECT_DOUBLE_EQ(model.curveToday->xAt(model.lastVisibleIndex), 3700);
    // At expiry the spread is worth max(0, min(200, S - 3400)) a unit.
    const double premium = -model.totalCost;
    // Both prices lie on the 5-point grid, so the nearest sample is exact. With 10 units a
    // contract, 3450 gives 10 x 50 less the premium, and 4000 is past the upper strike, where the
    // gain stays at 10 x 200.
    const int at3450 = model.curveAtExpiry->nearestIndex(3450);
    EXPECT_NEAR(model.curveAtExpiry->valueAt(at3450), 10 * 50 - premium, 1e-6);
    EXPECT_NEAR(model.curveAtExpiry->valueAt(model.curveAtExpiry->nearestIndex(4000)), 10 * 200 - premium, 1e-6);
    // Greek axes have no expiry curve; their marks come from the today curve.
    model.yAxis = options::kYDelta;
    model.recompute();
    // The expiry curve of the earlier recompute has to be gone, not left over from the profit
    // mode.
    EXPECT_EQ(model.curveAtExpiry, nullptr);
    EXPECT_NE(model.curveToday, nullptr);
}

TEST(PayoffCurves, SingleStrikeRangeAndHalfWidth) {
    OptionPayoffModel model;
    prepare(model, 3500);
    model.setCombination(combination(leg(futuresOption("C3500", 1, 3500), 1, 1, futuresOptionPrice(1, 3500, 3500, 0.2))),
                         nullptr);
    model.recompute();
    EXPECT_DOUBLE_EQ(model.visibleCentre, 3500);
    // With a single strike there is no distance between strikes to use, so the half width is a
    // tenth of the centre, 350, times the zoom: 1050 at zoom 3.
    EXPECT_NEAR(model.visibleHalfWidth(1.0, 3500), 350, 1e-9);
    EXPECT_NEAR(model.visibleHalfWidth(3.0, 3500), 1050, 1e-9);
    const std::unique_ptr<PayoffSampleAxis> axis = model.sampleRange();
    // The sampled range is likewise 10 % either side of the strike, 3150 to 3850, before it is
    // rounded to a neat axis.
    const PayoffSampleAxis expected = options::niceSampleAxis(0, 0.9 * 3500, 1.1 * 3500);
    EXPECT_DOUBLE_EQ(axis->start, expected.start);
    EXPECT_DOUBLE_EQ(axis->step, expected.step);
}

TEST(PayoffCurves, OtherAxesSampleTheirVariable) {
    struct Case {
        int xAxis;
        int points;
        double first;
    } cases[] = {
        {options::kXImpliedVolatility, 400, 0.02},
        {options::kXDividendYield, 400, 0.00025},
        {options::kXRiskFreeRate, 400, 0.00025},
    };
    for (const Case& c : cases) {
        OptionPayoffModel model;
        spread(model);
        model.combinationIV = 0.2;
        // The volatility axis starts from combinationIV: 0.2 leads to a first sample at 0.02. The
        // two yield and rate cases start one step above 0.
        model.useCommonIV = true;
        model.xAxis = c.xAxis;
        model.recompute();
        ASSERT_NE(model.curveToday, nullptr) << c.xAxis;
        EXPECT_EQ(model.curveToday->count(), c.points) << c.xAxis;
        EXPECT_NEAR(model.curveToday->xAt(0), c.first, 1e-9) << c.xAxis;
        EXPECT_TRUE(model.marks.empty());
        // On these axes the whole curve is visible, unlike the price axis with its window around
        // the centre.
        EXPECT_EQ(model.firstVisibleIndex, 0);
        EXPECT_EQ(model.lastVisibleIndex, c.points - 1);
    }
}

TEST(PayoffCurves, TimeAxisSamplesOneDayEach) {
    OptionPayoffModel model;
    spread(model);
    // Expiry 30 days after the valuation hour.
    for (auto& leg : model.legs) {
        // Overwrites the expiry the fixture gave the legs. Thirty days of 86400 seconds give 30
        // samples, one a day.
        leg->expiryTime = kValuation + 30 * 86400;
    }
    model.xAxis = options::kXTime;
    model.recompute();
    ASSERT_NE(model.curveToday, nullptr);
    EXPECT_EQ(model.curveToday->count(), 30);
    EXPECT_DOUBLE_EQ(model.curveToday->xAt(1) - model.curveToday->xAt(0), 86400);
    // An expiry not after the valuation hour gives no curve.
    for (auto& leg : model.legs) {
        leg->expiryTime = kValuation;
    }
    model.recompute();
    // With no day left to sample, recompute must also drop the 30-point curve from before.
    EXPECT_EQ(model.curveToday, nullptr);
}

TEST(PayoffCurves, ZoomStaysWithinItsBoundsAndWindowsKeepElevenSamples) {
    OptionPayoffModel model;
    spread(model);
    model.recompute();
    for (int i = 0; i < 30; ++i) {
        // Thirty calls are more than enough to reach the limit, so the checks after each loop see
        // the bound itself: 5 for widening, 0.2 for narrowing.
        model.zoomAt(3500, 0.5, true);
    }
    EXPECT_DOUBLE_EQ(model.zoom, 5.0);
    for (int i = 0; i < 30; ++i) {
        model.zoomAt(3500, 0.5, false);
        // Both indices are inclusive, so a difference of 10 means eleven samples.
        EXPECT_GE(model.lastVisibleIndex - model.firstVisibleIndex, 10);
    }
    EXPECT_DOUBLE_EQ(model.zoom, 0.2);
    // The x under the cursor stays at its fraction of the window.
    model.zoom = 1.0;
    model.zoomAt(3600, 0.25, true);
    const double h = model.visibleHalfWidth(model.zoom, model.visibleCentre);
    // The fraction 0.25 puts 3600 a quarter of the way across the window, so the new centre lies
    // half a half-width to its right.
    EXPECT_NEAR(model.visibleCentre - h + 0.25 * 2 * h, 3600, 1e-9);
    // The span window on another axis: pans are clamped into the curve.
    model.xAxis = options::kXImpliedVolatility;
    model.useCommonIV = true;
    model.combinationIV = 0.2;
    model.recompute();
    // Far beyond the volatility curve, which ends near 0.42. The window has to stop at the last
    // sample and keep its minimum width, not run off the end.
    model.setVisibleCentre(100.0);
    EXPECT_EQ(model.lastVisibleIndex, 399);
    EXPECT_GE(model.lastVisibleIndex - model.firstVisibleIndex, 10);
}

TEST(PayoffCurves, MarksOfAStraddleAtExpiry) {
    OptionPayoffModel model;
    prepare(model, 3500);
    model.setCombination(combination(leg(futuresOption("C3500", 1, 3500), 1, 1, 100),
                                     leg(futuresOption("P3500", -1, 3500), 1, 1, 100)),
                         nullptr);
    model.recompute();
    ASSERT_EQ(model.marks.size(), 3u);
    const char* words[] = {"B/E", "MIN", "B/E"};
    // The two premiums add up to 200, so profit is zero 200 either side of the strike, at 3300 and
    // 3700. At 3500 both options expire worthless and the loss is 200 x 10 = 2000.
    const double xs[] = {3300, 3500, 3700};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.marks[i].ordinal, i + 1);
        EXPECT_STREQ(model.marks[i].firstWord, words[i]);
        EXPECT_DOUBLE_EQ(model.marks[i].x, xs[i]);
    }
    EXPECT_STREQ(model.marks[1].label, "MIN MID");
    EXPECT_DOUBLE_EQ(model.marks[1].y, -2000);
    EXPECT_EQ(model.marks[0].isBreakEven, 1);
    EXPECT_DOUBLE_EQ(model.leftmostMarkX, 3300);
    EXPECT_DOUBLE_EQ(model.rightmostMarkX, 3700);
}

TEST(PayoffCurves, MarksOfHandMadeCurves) {
    struct Case {
        std::vector<double> ys;
        // The first curve crosses zero but is too short to be marked. The plateau gets a mark at
        // each end, and the rising curves get none at their outer samples. A sample of exactly 0
        // gives one break-even, not one for each side.
        std::vector<std::string> labels;
    } cases[] = {
        {{-1, 1, 2}, {}},                                       // fewer than four samples
        {{5, 4, 3, 2, 3, 4, 5}, {"MIN MID"}},                   // a valley
        {{1, 2, 3, 3, 3, 2, 1}, {"MAX BEG", "MAX END"}},        // a plateau
        {{-3, -2, -1, 1, 2}, {"B/E ALL"}},                      // a crossing
        {{-3, -2, -1, 0, 1}, {"B/E ALL"}},                      // exactly 0
    };
    for (const Case& c : cases) {
        options::XYCurve curve("t", 16, static_cast<int>(c.ys.size()));
        for (std::size_t i = 0; i < c.ys.size(); ++i) {
            curve.setAt(static_cast<int>(i), static_cast<double>(i), c.ys[i]);
        }
        OptionPayoffModel model;
        // Called directly on a model without legs, so the marks depend on the curve alone.
        model.computeMarks(&curve);
        // The counts must match before the labels are compared by index.
        ASSERT_EQ(model.marks.size(), c.labels.size()) << c.ys.size();
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(model.marks[i].label, c.labels[i]);
        }
    }
}

}  // namespace
