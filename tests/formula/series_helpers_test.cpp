/*
 * Checks the series helpers on hand-worked inputs of a few bars, where NaN marks a bar without a
 * value. One test compares whole derived series, the next asks for single bars by index, and the
 * last builds a trend segment list and then updates it in place. Inputs come from one builder that
 * spaces the bars evenly; expected series and segment lists go through two small helpers, so a
 * failure shows the bar or the list as text.
 */
#include "formula/indicators/series_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using tillerbay::TrendSegment;
using tillerbay::TrendSegmentList;
using tillerbay::ZRXYDataSeries;
using namespace zrformula;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<ZRXYDataSeries> series(const std::vector<double>& values) {
    std::vector<int32_t> times;
    // Bar i gets time 1000 + 60 * i, so bar 3 is at 1180.
    for (std::size_t i = 0; i < values.size(); ++i) times.push_back(1000 + 60 * static_cast<int32_t>(i));
    return std::make_unique<ZRXYDataSeries>("in", 1, static_cast<int32_t>(values.size()), times.data(), values.data());
}

void expectValues(const ZRXYDataSeries& s, const std::vector<double>& expected, const char* what) {
    // A fatal assertion returns from this helper only: it keeps the loop inside both arrays, while
    // the calling test goes on.
    ASSERT_EQ(s.count(), static_cast<int32_t>(expected.size())) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // NaN compares unequal to everything, itself included, so expected gaps need their own
        // check.
        if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(s.values[i])) << what << " [" << i << "]";
        else EXPECT_NEAR(s.values[i], expected[i], 1e-9) << what << " [" << i << "]";
    }
}

TEST(SeriesHelpersBuilders, AveragesAndComparisons) {
    auto in = series({1, 2, 3, 4});
    // All three averages start at bar 2 with the mean of 1, 2, 3. At bar 3, rma weighs the new
    // value by 1/3 (2 * 2/3 + 4/3 = 2.667) and ema by 2 / (3 + 1) = 0.5, giving 3.
    expectValues(*rma(*in, 3), {kNaN, kNaN, 2, 2 * 2.0 / 3 + 4.0 / 3}, "rma");
    expectValues(*ema(*in, 3), {kNaN, kNaN, 2, 3}, "ema");
    expectValues(*sma(*in, 3), {kNaN, kNaN, 2, 3}, "sma");
    expectValues(*sma(*series({kNaN, 1, 2}), 3), {kNaN, kNaN, kNaN}, "sma short");
    // The last window holds 4 and 5, yet 4.5 is not expected: after a NaN inside the data, the
    // average stays NaN to the end.
    expectValues(*sma(*series({1, 2, kNaN, 4, 5}), 2), {kNaN, 1.5, kNaN, kNaN, kNaN}, "sma NaN sticks");
    EXPECT_STREQ(rma(*in, 3)->name, "RMA");
    EXPECT_EQ(ema(*in, 3)->times[3], in->times[3]);

    auto a = series({kNaN, 1, 5, 2}), b = series({3, 3, 3, kNaN});
    // The NaN of a at bar 0 gives NaN, whereas the NaN of b at bar 3 gives 0 here and leaves a's 2
    // standing in min and max.
    expectValues(*lessThan(*a, *b), {kNaN, 1, 0, 0}, "LT");
    expectValues(*greaterThan(*a, *b), {kNaN, 0, 1, 0}, "GT");
    expectValues(*minWith(*a, *b), {kNaN, 1, 3, 2}, "min");
    expectValues(*maxWith(*a, *b), {kNaN, 3, 5, 2}, "max");
    expectValues(*notna(*a), {0, 1, 1, 1}, "notna");
    // Bar 1 reads 0 although nothing positive has come yet; after the 2 at bar 2 the count runs 1,
    // 2 and returns to 0 at the 3.
    expectValues(*barsSincePositive(*series({kNaN, 0, 2, -1, 0, 3})), {kNaN, 0, 0, 1, 2, 0}, "nz");

    std::vector<double> ramp;
    for (int i = 1; i <= 22; ++i) ramp.push_back(i);
    auto w = wma21(*series(ramp));
    EXPECT_TRUE(std::isnan(w->values[19]));
    double sum = 0;
    // Weights fall from 441 on the newest bar to 21 on the oldest; their total is 21 * 231 = 4851,
    // the divisor below. Bar 20 is the first with 21 values.
    for (int k = 0; k <= 20; ++k) sum += 21.0 * (21 - k) * ramp[20 - k];
    EXPECT_DOUBLE_EQ(w->values[20], sum / 4851);

    auto kr = kernelRegression(*series({kNaN, 2, 4}), 0, 1, 1.0);
    EXPECT_TRUE(std::isnan(kr->values[0]));  // copied before the first valid value
    EXPECT_TRUE(std::isnan(kr->values[1]));  // its window of L + 2 lags reaches the NaN at bar 0
    const double w1 = 1.0 / (1.0 + 1.0 / 2.0);  // lag 1 with 2*h^2*r = 2
    EXPECT_DOUBLE_EQ(kr->values[2], (4 + w1 * 2) / (1 + w1));
}

TEST(SeriesHelpersPerBar, WindowsPivotsAndRanges) {
    // A NaN on the window's oldest bar gives NaN, while one in the middle is skipped, as the next
    // two checks show.
    EXPECT_TRUE(std::isnan(seriesLowest(*series({kNaN, 1, 2}), 3, 2)));
    EXPECT_EQ(seriesLowest(*series({3, kNaN, 1}), 3, 2), 1);
    EXPECT_EQ(seriesHighest(*series({3, kNaN, 4}), 3, 2), 4);
    EXPECT_TRUE(std::isnan(seriesHighest(*series({3, 4}), 3, 1)));
    // The candidate is bar 2 - 1 = 1, judged once its right-hand neighbour exists. A tie with that
    // neighbour is no pivot.
    EXPECT_TRUE(std::isnan(pivotHighAt(*series({1, 3, 3}), 2, 1, 1)));
    EXPECT_EQ(pivotHighAt(*series({1, 3, 2}), 2, 1, 1), 3);
    EXPECT_EQ(pivotLowAt(*series({3, 1, 2}), 2, 1, 1), 1);
    EXPECT_TRUE(std::isnan(pivotLowAt(*series({3, 1, 1}), 2, 1, 1)));
    EXPECT_TRUE(std::isnan(pivotHighAt(*series({1, 3}), 1, 1, 1)));
    // A pivot's value is written on the bar that confirms it: the 3 of bar 1 appears at bar 2, the
    // 5 of bar 3 at bar 4.
    expectValues(*pivotHigh(*series({1, 3, 2, 5, 4}), 1, 1), {kNaN, kNaN, 3, kNaN, 5}, "PIVOT_HIGH");
    // The divisor is the number of values, not one less: (1 + 0 + 1) / 3.
    EXPECT_NEAR(windowVariance(*series({1, 2, 3}), 0, 2), 2.0 / 3, 1e-12);
    EXPECT_EQ(windowVariance(*series({7}), 0, 0), 0);
    // A length of 5 at bar 2 is cut to the three bars there are.
    EXPECT_EQ(seriesWindowSum(*series({1, 2, 3}), 5, 2), 6);
    EXPECT_EQ(seriesWindowSum(*series({1, 2, 3}), 0, 2), 0);

    auto high = series({10, kNaN, 12, 15}), low = series({8, 9, 9, 14}), close = series({9, kNaN, 11, kNaN});
    EXPECT_EQ(trueRangeAt(*high, *low, *close, 0), 2);
    EXPECT_EQ(trueRangeAt(*high, *low, *close, 2), 3);  // previous high NaN: high - low
    EXPECT_EQ(trueRangeAt(*high, *low, *close, 3), 4);  // |15 - 11|
    auto closeNaN = series({9, 9, kNaN, 14});
    EXPECT_EQ(trueRangeAt(*high, *low, *closeNaN, 3), 1);  // previous close NaN: high - low

    auto out = series({kNaN, kNaN, kNaN});
    auto in = series({1, 2, 3});
    // The step reads the previous output from the series, so each result must be stored before the
    // next bar is asked for. With NaN before it, bar 1 starts from the mean (1 + 2) / 2.
    out->values[1] = rmaStep(*out, *in, 2, 1);
    EXPECT_EQ(out->values[1], 1.5);
    out->values[2] = rmaStep(*out, *in, 2, 2);
    EXPECT_EQ(out->values[2], 0.5 * 3 + 0.5 * 1.5);
    EXPECT_TRUE(std::isnan(emaStep(*out, *in, 3, 1)));
    auto alpha = series({0.5, 0.5, 0.5});
    auto dma = series({kNaN, kNaN, kNaN});
    // With no previous value the step takes the input itself; after that it moves by alpha: 2 +
    // 0.5 * (3 - 2) = 2.5.
    EXPECT_EQ(adaptiveStep(*dma, *in, *alpha, 1), 2);
    dma->values[1] = 2;
    EXPECT_EQ(adaptiveStep(*dma, *in, *alpha, 2), 2.5);
}

// Line values are cut to whole numbers, which loses nothing here because the test's line holds
// only integers.
std::string describe(const TrendSegmentList& list) {
    std::string s;
    for (const TrendSegment& t : list)
        s += "(" + std::to_string(t.startIndex) + ".." + std::to_string(t.endIndex) + " d" + std::to_string(t.direction) +
             " " + std::to_string(static_cast<int>(t.startValue)) + "->" + std::to_string(static_cast<int>(t.endValue)) + ")";
    return s;
}

TEST(SeriesHelpersSegments, BuildAndUpdate) {
    auto line = series({10, 11, 12, 13, 14});
    TrendSegmentList list;
    // The first record keeps the raw direction 0, while the later run of 0 is recorded as -1.
    buildSegments(*series({0, 0, 1, 1, 0}), *line, list);
    EXPECT_EQ(describe(list), "(0..1 d0 10->11)(2..3 d1 12->13)(4..4 d-1 14->14)");
    EXPECT_EQ(list[1].startTime, line->times[2]);
    EXPECT_EQ(list[1].lineEndTime, line->times[3]);

    // The list still holds the previous records; building replaces them.
    buildSegments(*series({0, 0, 0, 0, 0}), *line, list);
    EXPECT_EQ(describe(list), "(0..0 d0 10->10)(0..4 d-1 10->14)");

    // A NaN direction is never cast: it reads as the smallest int32 and opens a falling run.
    buildSegments(*series({kNaN, 1}), *line, list);
    EXPECT_EQ(list[0].direction, INT32_MIN);
    EXPECT_EQ(describe(list), "(0..0 d-2147483648 10->10)(0..0 d-1 10->10)(1..1 d1 11->11)");

    auto direction = series({1, 1, -1, -1, 1});
    buildSegments(*direction, *line, list);
    EXPECT_EQ(describe(list), "(0..1 d1 10->11)(2..3 d-1 12->13)(4..4 d1 14->14)");
    updateSegments(*direction, *line, list, 4);  // the same bar again extends once more
    EXPECT_EQ(describe(list), "(0..1 d1 10->11)(2..3 d-1 12->13)(4..4 d1 14->14)");
    updateSegments(*direction, *line, list, 3);  // before the last record's end: nothing
    EXPECT_EQ(list.size(), 3u);
    // Turning the direction on a bar already recorded adds a falling record and keeps the rising
    // one, so two records share bar 4.
    direction->values[4] = -1;
    updateSegments(*direction, *line, list, 4);
    EXPECT_EQ(describe(list), "(0..1 d1 10->11)(2..3 d-1 12->13)(4..4 d1 14->14)(4..4 d-1 14->14)");
    clearSegments(list);
    EXPECT_TRUE(list.empty());
    updateSegments(*direction, *line, list, 4);  // an empty list stays empty
    EXPECT_TRUE(list.empty());
}

}  // namespace
