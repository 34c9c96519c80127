// The feature passes and distances of pattern matching at their edges: group-weighted distances,
// NaN rows, gaps, flat prices, day boundaries of tick windows and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/series_helpers.h"
#include "formula/pattern/pattern_algo.h"

using namespace tillerbay;

namespace {

// Five parallel arrays with one entry per bar. The feature pass gets them as raw pointers with a
// single count, taken from close, so all five must stay the same length.
struct Bars {
    std::vector<double> open, high, low, close;
    std::vector<std::int32_t> time;
};

// A wavy market of n one-minute bars (deterministic), with an optional gap before bar `gapAt`.
Bars wavyBars(int n, int gapAt = -1, std::int32_t gapSeconds = 0) {
    Bars b;
    std::int32_t t = 1700000000;
    for (int i = 0; i < n; ++i) {
        // The gap comes on top of the bar's own minute: gapAt 31 with 5 * 3600 puts bar 31 at
        // 18060 seconds after bar 30. The default of -1 matches no bar, so the series stays evenly
        // spaced.
        if (i == gapAt) t += gapSeconds;
        t += 60;
        const double c = 3500 + 30 * std::sin(i * 0.07) + 8 * std::sin(i * 0.31) + (i % 7) * 0.5;
        // Open sits 1 below the close, while high is at least 3 above it and low at least 3 below
        // it, so every bar is consistent and has a true range above zero.
        b.open.push_back(c - 1);
        b.high.push_back(c + 3 + (i % 3));
        b.low.push_back(c - 3 - (i % 5) * 0.5);
        b.close.push_back(c);
        b.time.push_back(t);
    }
    return b;
}

// Runs the bar pass and returns one row of kDimension floats per bar, so row i starts at i * 48.
// The pass's return value goes to *rows; it can be below the bar count, because rows without a
// full description stay NaN.
std::vector<float> barFeatures(const Bars& b, int window, int* rows) {
    // The buffer starts as zeros, which rowValid takes for a valid row. A test that expects an
    // invalid row therefore also proves that the pass wrote NaN there itself.
    std::vector<float> out(b.close.size() * FormulaKlineAlgo::kDimension);
    FormulaKlineAlgo algo;
    *rows = algo.computeFeatures(b.open.data(), b.high.data(), b.low.data(), b.close.data(), b.time.data(),
                                 static_cast<std::int32_t>(b.close.size()), window, out.data());
    return out;
}

// The first column stands for the whole row. The gap test below checks separately that a valid row
// is finite in its other columns too.
bool rowValid(const std::vector<float>& out, int row, int dimension) {
    return !std::isnan(out[static_cast<std::size_t>(row * dimension)]);
}

BtkTick tick(std::int32_t date, std::int32_t time, float bid, float ask, std::uint16_t bidVolume, std::uint16_t askVolume) {
    BtkTick t;
    t.tradingDay = date;
    t.time = time;
    t.bid = bid;
    t.ask = ask;
    t.bidVolume = bidVolume;
    t.askVolume = askVolume;
    return t;
}

// HHMMSSmmm of a time of day given in milliseconds.
std::int32_t clock(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    // For 09:05:49, s is 32749: 9 hours, 545 % 60 = 5 minutes and 49 seconds give 90549000.
    return static_cast<std::int32_t>((s / 3600) * 10000000 + (s / 60 % 60) * 100000 + (s % 60) * 1000 + ms % 1000);
}

}  // namespace

TEST(PatternFeaturesDistance, EachGroupCountsAsItsMeanSquaredDifference) {
    const FormulaKlineAlgo bars;
    const MicroTickAlgo ticks;
    struct Case {
        const IPatternDistance* algo;
        int index;
        int groupSize;
        int group;
    };
    // The group sizes add up to the dimensions, 17 + 11 + 10 + 10 = 48 and 16 + 9 + 6 + 2 = 33.
    // Tick columns 15 and 16 sit on either side of the first group border, so a border moved by
    // one column fails here.
    const Case cases[] = {{&bars, 0, 17, 0}, {&bars, 20, 11, 1}, {&bars, 30, 10, 2}, {&bars, 47, 10, 3},
                          {&ticks, 15, 16, 0}, {&ticks, 16, 9, 1}, {&ticks, 30, 6, 2}, {&ticks, 32, 2, 3}};
    for (const Case& c : cases) {
        const int d = c.algo->dimension();
        // 0.25 and 3.25 are exact in float, so the only difference between the rows is exactly 3
        // and its square exactly 9.
        std::vector<float> a(static_cast<std::size_t>(d), 0.25f), b = a;
        b[static_cast<std::size_t>(c.index)] += 3.0f;
        EXPECT_DOUBLE_EQ(c.algo->distance(a.data(), b.data(), nullptr), std::sqrt(9.0 / c.groupSize)) << c.index;
        float weights[4] = {1, 1, 1, 1};
        // The weight multiplies the group's mean before the root: for the 16-column group, 2 * 9 /
        // 16 instead of 9 / 16. Null weights give the same result as weights of 1.
        weights[c.group] = 2;
        EXPECT_DOUBLE_EQ(c.algo->distance(a.data(), b.data(), weights), std::sqrt(18.0 / c.groupSize)) << c.index;
        // The NaN lands in a column other than the changed one, such as 48 - 1 - 10 = 37 for index
        // 20. The result has to be infinity, because a NaN distance would compare false with every
        // other distance.
        b[static_cast<std::size_t>(d - 1 - c.index / 2)] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(c.algo->distance(a.data(), b.data(), nullptr), std::numeric_limits<double>::infinity());
    }
    // The library file tests open their files with these names, versions and dimensions, and there
    // a difference in any of them makes a writing open start the file anew.
    EXPECT_EQ(bars.dimension(), 48);
    EXPECT_STREQ(bars.name(), "formula_v1");
    EXPECT_EQ(bars.version(), 2);
    EXPECT_EQ(ticks.dimension(), 33);
    EXPECT_STREQ(ticks.name(), "micro_v1");
    EXPECT_EQ(ticks.version(), 1);
}

TEST(PatternFeaturesPositions, SamplePositionsOfSixtyAndThreeHundred) {
    // The values follow start + floor(k * (window - 1) / count): k = 2 of 15 over 60 bars gives 2
    // * 59 / 15 = 7. The last sample stays short of the window's end, at 55 rather than 59.
    const int p15[] = {0, 3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55};
    const int p7[] = {0, 8, 16, 25, 33, 42, 50};
    const int p7l[] = {0, 42, 85, 128, 170, 213, 256};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(samplePosition(10, 60, k, 15), 10 + p15[k]);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(samplePosition(0, 60, k, 7), p7[k]);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(samplePosition(0, 300, k, 7), p7l[k]);
    EXPECT_EQ(samplePosition(0, 300, 1, 3), 99);
    EXPECT_EQ(samplePosition(0, 300, 2, 3), 199);
    EXPECT_EQ(samplePosition(0, 300, 14, 15), 279);
}

TEST(PatternFeaturesAtr, WilderAverageOfTheTrueRangeFromBarFourteen) {
    std::vector<double> h(20), l(20), c(20), out(20);
    // The true range is 2 throughout: high - low is 2, and high minus the previous close is (10 +
    // i) - (8 + i) = 2. The first average is therefore exactly 2.
    for (int i = 0; i < 20; ++i) {
        h[i] = 10 + i;
        l[i] = 8 + i;
        c[i] = 9 + i;
    }
    h[15] = 40;  // true range of bar 15: 40 - 23 = 17
    computeAtr(h.data(), l.data(), c.data(), 20, out.data());
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(std::isnan(out[i])) << i;
    EXPECT_DOUBLE_EQ(out[14], 2.0);
    // Each new value keeps 13 parts of the old average and takes one of the new range: (17 + 26) /
    // 14, about 3.07.
    EXPECT_DOUBLE_EQ(out[15], (17 + 13 * 2.0) / 14);
    // Fourteen bars are one too few for a first value. The output starts at 0, so the NaN check
    // shows that the entries were written.
    std::vector<double> few(14, 1.0), fewOut(14, 0.0);
    computeAtr(few.data(), few.data(), few.data(), 14, fewOut.data());
    for (const double v : fewOut) EXPECT_TRUE(std::isnan(v));
}

TEST(PatternFeaturesBars, AGapOfFiveHoursHoldsBackEveryWindowThatHoldsIt) {
    int plainRows = 0, gapRows = 0;
    const std::vector<float> plain = barFeatures(wavyBars(400), 60, &plainRows);
    const std::vector<float> gapped = barFeatures(wavyBars(400, 31, 5 * 3600), 60, &gapRows);
    // Without enough valid rows in the plain run, the comparison of the two runs below could pass
    // on NaN rows alone.
    ASSERT_GT(plainRows, 200);
    // A window ending at bar i starts at i - 59. It spans the step from bar 30 to bar 31 up to i =
    // 89, and the window of bar 90 is the first to start after the gap.
    for (int i = 0; i < 90; ++i) EXPECT_FALSE(rowValid(gapped, i, 48)) << i;
    for (int i = 90; i < 400; ++i) EXPECT_EQ(rowValid(gapped, i, 48), rowValid(plain, i, 48)) << i;
    EXPECT_TRUE(rowValid(gapped, 399, 48));
    int valid = 0;
    for (int i = 0; i < 400; ++i) valid += rowValid(gapped, i, 48) ? 1 : 0;
    EXPECT_EQ(valid, gapRows);
    // A valid row is finite throughout, repeats its copies and describes the window's last close.
    const float* row = gapped.data() + 399 * 48;
    for (int j = 0; j < 48; ++j) EXPECT_TRUE(std::isfinite(row[j])) << j;
    // The last column of each of the three later groups repeats the group's first, so that value
    // counts twice in the group's mean squared difference.
    EXPECT_EQ(row[17], row[27]);
    EXPECT_EQ(row[28], row[37]);
    EXPECT_EQ(row[38], row[47]);
    // These columns hold half of a band state, so doubling gives back one of 2, 1, 0.5, 0 or their
    // negatives, all exact in float. Column 39 is left out because it holds a slope.
    for (const int j : {38, 40, 41, 42, 43, 44, 45, 46}) {
        const float s = row[j] * 2;
        EXPECT_TRUE(s == 2 || s == 1 || s == -2 || s == -1 || s == 0.5f || s == -0.5f || s == 0) << j;
    }
}

TEST(PatternFeaturesBars, FlatPricesShortSeriesAndBadInput) {
    Bars flat = wavyBars(200);
    for (int i = 0; i < 200; ++i) flat.open[i] = flat.high[i] = flat.low[i] = flat.close[i] = 4000;
    int rows = 0;
    const std::vector<float> out = barFeatures(flat, 60, &rows);
    ASSERT_GT(rows, 0);
    const float* last = out.data() + 199 * 48;
    // With an average true range of 0, a plain division would give 0 / 0 = NaN. Exact zeros need a
    // floor under the divisor, like the one in the kernel test: 1e-9 * 4000 = 4e-6 here.
    for (int j = 0; j <= 15; ++j) EXPECT_EQ(last[j], 0.0f) << j;

    int shortRows = -2;
    const std::vector<float> shortOut = barFeatures(wavyBars(19), 8, &shortRows);
    // Too few bars for any row is not an error: the pass returns 0 and fills the output with NaN,
    // whereas bad arguments return -1.
    EXPECT_EQ(shortRows, 0);
    for (const float v : shortOut) EXPECT_TRUE(std::isnan(v));

    const Bars b = wavyBars(30);
    std::vector<float> sink(30 * 48, 1.0f);
    const FormulaKlineAlgo algo;
    // A window of 7 is refused while 8 was accepted above, so 8 is the smallest. The next calls
    // try a window longer than the series, a null array and a count of 0.
    EXPECT_EQ(algo.computeFeatures(b.open.data(), b.high.data(), b.low.data(), b.close.data(), b.time.data(), 30, 7, sink.data()), -1);
    EXPECT_EQ(algo.computeFeatures(b.open.data(), b.high.data(), b.low.data(), b.close.data(), b.time.data(), 30, 31, sink.data()), -1);
    EXPECT_EQ(algo.computeFeatures(nullptr, b.high.data(), b.low.data(), b.close.data(), b.time.data(), 30, 8, sink.data()), -1);
    EXPECT_EQ(algo.computeFeatures(b.open.data(), b.high.data(), b.low.data(), b.close.data(), b.time.data(), 0, 8, sink.data()), -1);
    EXPECT_EQ(sink[0], 1.0f);
}

TEST(PatternFeaturesTicks, WindowsStayInsideOneTradingDay) {
    std::vector<BtkTick> ticks;
    for (int i = 0; i < 350; ++i) ticks.push_back(tick(20240104, clock(9 * 3600000 + i * 1000), 3500.0f + (i % 9), 3501.0f + (i % 9), 5, 3));
    for (int i = 0; i < 400; ++i) ticks.push_back(tick(20240105, clock(21 * 3600000 + i * 500), 3600.0f + (i % 5), 3602.0f + (i % 5), 2, 2));
    std::vector<float> out(ticks.size() * 33);
    const MicroTickAlgo algo;
    const int rows = algo.computeFeatures(ticks.data(), static_cast<int>(ticks.size()), 300, 1.0, out.data());
    // Each day yields its own windows, 51 + 101 = 152. Windows running across the day change would
    // make it 750 - 299 = 451.
    EXPECT_EQ(rows, (350 - 299) + (400 - 299));
    EXPECT_FALSE(rowValid(out, 298, 33));
    EXPECT_TRUE(rowValid(out, 299, 33));
    EXPECT_TRUE(rowValid(out, 349, 33));
    EXPECT_FALSE(rowValid(out, 350 + 298, 33));
    EXPECT_TRUE(rowValid(out, 350 + 299, 33));
    const float* day = out.data() + 349 * 33;
    EXPECT_FLOAT_EQ(day[23], 0.25f);                // (5 - 3) / (5 + 3)
    EXPECT_FLOAT_EQ(day[28], 1.0f);                 // one tick of spread
    EXPECT_FLOAT_EQ(day[30], 300.0f * 1000 / 299000);  // ticks a second apart
    const float* night = out.data() + 749 * 33;
    EXPECT_FLOAT_EQ(night[23], 0.0f);
    EXPECT_FLOAT_EQ(night[25], 2.0f);
    // Column 30 is the tick count over the time span in seconds: 300 ticks cover 299 steps of 500
    // ms, 149.5 seconds, so about 2.007.
    EXPECT_FLOAT_EQ(night[30], 300.0f * 1000 / 149500);
}

TEST(PatternFeaturesTicks, SameTimeZeroVolumesAndBadInput) {
    std::vector<BtkTick> ticks(20, tick(20240105, 100000000, 10, 11, 0, 0));
    // The spread alternates between 1 and 2. The last tick, index 19, has 2, which at a minimum
    // tick of 0.5 makes the 4 expected in column 28.
    for (int i = 0; i < 20; ++i) ticks[i].bid = ticks[i].ask - 1 - (i % 2);
    std::vector<float> out(20 * 33);
    const MicroTickAlgo algo;
    ASSERT_EQ(algo.computeFeatures(ticks.data(), 20, 16, 0.5, out.data()), 5);
    const float* row = out.data() + 19 * 33;
    EXPECT_EQ(row[30], 0.0f);  // every tick at one time
    EXPECT_EQ(row[23], 0.0f);  // no volume on either side
    EXPECT_FLOAT_EQ(row[28], 4.0f);
    std::vector<float> sink(20 * 33, 7.0f);
    // NaN is in the list because a check written as minTick <= 0 is false for it and would let it
    // through.
    for (const double minTick : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(algo.computeFeatures(ticks.data(), 20, 16, minTick, sink.data()), -1);
    }
    EXPECT_EQ(algo.computeFeatures(ticks.data(), 20, 15, 1.0, sink.data()), -1);
    EXPECT_EQ(algo.computeFeatures(ticks.data(), 15, 16, 1.0, sink.data()), -1);
    EXPECT_EQ(algo.computeFeatures(nullptr, 20, 16, 1.0, sink.data()), -1);
    EXPECT_EQ(sink[0], 7.0f);
}

// The kernel-line slope and band position of a row agree with the series helpers' kernel regression
// of the closes and the 60-bar Wilder average of the true range.
TEST(PatternFeaturesBars, KernelFeaturesFollowTheKernelRegressionOfTheCloses) {
    const Bars b = wavyBars(300);
    int rows = 0;
    const std::vector<float> out = barFeatures(b, 60, &rows);
    ASSERT_GT(rows, 100);
    const ZRXYDataSeries close("close", 6, 300, b.time.data(), b.close.data());
    const ZRXYDataSeries high("high", 6, 300, b.time.data(), b.high.data());
    const ZRXYDataSeries low("low", 6, 300, b.time.data(), b.low.data());
    const auto yhat = zrformula::kernelRegression(close, 25, 8, 8.0);
    const auto atr60 = zrformula::rma(*zrformula::trueRange(high, low, close), 60);
    std::vector<double> atr(300);
    computeAtr(b.high.data(), b.low.data(), b.close.data(), 300, atr.data());
    for (const int i : {150, 222, 299}) {
        const float* row = out.data() + i * 48;
        ASSERT_FALSE(std::isnan(row[0])) << i;
        // The slope is measured in units of computeAtr's average, with a floor relative to the
        // price. The band position below uses the 60-bar average instead.
        const double scale = std::max(1e-9 * std::max(std::abs(b.close[i]), 1.0), atr[i]);
        EXPECT_FLOAT_EQ(row[39], static_cast<float>((yhat->values[i] - yhat->values[i - 3]) / (3 * scale))) << i;
        const double y = yhat->values[i], a = atr60->values[i];
        double state = 0;
        // The order decides the state. With y = 3500 and a = 5, a high of 3512 passes 3510 but not
        // 3515, so the state is 1 and the row holds 0.5. The wider band has to come first, since
        // reaching it also meets the narrower one, and a bar touching both sides counts as upper.
        // State 0 remains when the line runs through the bar.
        if (b.high[i] >= y + 3 * a) state = 2;
        else if (b.high[i] >= y + 2 * a) state = 1;
        else if (b.low[i] <= y - 3 * a) state = -2;
        else if (b.low[i] <= y - 2 * a) state = -1;
        else if (y < b.low[i]) state = 0.5;
        else if (y > b.high[i]) state = -0.5;
        EXPECT_EQ(row[38], static_cast<float>(0.5 * state)) << i;
    }
}
