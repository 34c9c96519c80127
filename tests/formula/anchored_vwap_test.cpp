/*
 * Builds a volume-weighted average line and a deviation line over small made-up bar series and
 * compares them with values worked out by hand. The range goes in through start and end of an
 * AnchoredVwapState, buildSeries fills the two series, and the range it used is read back from the
 * same state. A build returns 0 and a refusal -1; an end before the start drops the old series,
 * while too few bars or a null series leave them in place.
 */
#include "formula/studies/anchored_vwap.h"

#include "formula_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using tillerbay::AnchoredVwapState;
using tillerbay::ZROHLCDataSerial;

namespace {

// Twelve bars with mid prices 100, 101, ... and volumes 10, 20, ...; the first `idle` bars untraded.
std::unique_ptr<ZROHLCDataSerial> barsWith(int32_t n, int32_t idle = 0) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    // The high and low lie one either side of 100 + i, so bar 2 has the mid 102 and, when traded,
    // the volume 30.
    for (int32_t i = 0; i < n; ++i)
        bars->setBar(i, formula_test::kFirstKey + 60 * i, 100 + i, 101 + i, 99 + i, 100 + i, i < idle ? 0 : 10 * (i + 1));
    return bars;
}

TEST(AnchoredVwap, WeightsTheMidPricesByVolume) {
    auto bars = barsWith(12);
    AnchoredVwapState vwap;
    vwap.start = 2;
    vwap.end = 4;
    ASSERT_EQ(vwap.buildSeries(bars.get()), 0);
    ASSERT_EQ(vwap.average->count(), 3);
    EXPECT_STREQ(vwap.average->name, "VWAP");
    EXPECT_STREQ(vwap.deviation->name, "DEV");
    // Value k belongs to bar start + k, so the third value carries the time of bar 4.
    EXPECT_EQ(vwap.average->times[0], bars->times[2]);
    EXPECT_EQ(vwap.deviation->times[2], bars->times[4]);
    // Mids 102, 103, 104 with volumes 30, 40, 50.
    const double mean = (102.0 * 30 + 103.0 * 40 + 104.0 * 50) / 120;
    const double square = (102.0 * 102 * 30 + 103.0 * 103 * 40 + 104.0 * 104 * 50) / 120;
    EXPECT_NEAR(vwap.average->values[0], 102, 1e-9);
    // The square root turns a rounding error of 1e-12 in the variance into 1e-6, hence a wider
    // tolerance than for the average.
    EXPECT_NEAR(vwap.deviation->values[0], 0, 1e-6);
    EXPECT_NEAR(vwap.average->values[2], mean, 1e-9);
    EXPECT_NEAR(vwap.deviation->values[2], std::sqrt(square - mean * mean), 1e-6);

    vwap.start = -5;  // negative start and end: the whole series
    vwap.end = -1;
    ASSERT_EQ(vwap.buildSeries(bars.get()), 0);
    EXPECT_EQ(vwap.start, 0);
    EXPECT_EQ(vwap.end, 11);
    EXPECT_EQ(vwap.average->count(), 12);
}

TEST(AnchoredVwap, OneBarRangeGivesItsMidAndNoDeviation) {
    auto bars = barsWith(12);
    AnchoredVwapState vwap;
    vwap.start = vwap.end = 7;
    ASSERT_EQ(vwap.buildSeries(bars.get()), 0);
    ASSERT_EQ(vwap.average->count(), 1);
    EXPECT_DOUBLE_EQ(vwap.average->values[0], 107);
    EXPECT_DOUBLE_EQ(vwap.deviation->values[0], 0);
}

TEST(AnchoredVwap, NoValueBeforeTheFirstTradedBar) {
    auto bars = barsWith(12, 3);
    AnchoredVwapState vwap;
    ASSERT_EQ(vwap.buildSeries(bars.get()), 0);
    // No volume has been summed over bars 0 to 2, so they must give NaN and not 0.
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isnan(vwap.average->values[k])) << k;
        EXPECT_TRUE(std::isnan(vwap.deviation->values[k])) << k;
    }
    EXPECT_DOUBLE_EQ(vwap.average->values[3], 103);
    EXPECT_DOUBLE_EQ(vwap.deviation->values[3], 0);
}

TEST(AnchoredVwap, RangesClampToTheBars) {
    auto bars = barsWith(12);
    AnchoredVwapState vwap;
    vwap.start = 40;
    vwap.end = 50;
    ASSERT_EQ(vwap.buildSeries(bars.get()), 0);
    EXPECT_EQ(vwap.start, 11);
    EXPECT_EQ(vwap.end, 11);
    ASSERT_EQ(vwap.average->count(), 1);
    EXPECT_DOUBLE_EQ(vwap.average->values[0], 111);

    vwap.start = 8;
    vwap.end = 5;  // before the start: both series go
    EXPECT_EQ(vwap.buildSeries(bars.get()), -1);
    EXPECT_FALSE(vwap.average);
    EXPECT_FALSE(vwap.deviation);
}

TEST(AnchoredVwap, TooFewBarsChangeNothing) {
    auto bars = barsWith(12);
    AnchoredVwapState vwap;
    vwap.start = 1;
    vwap.end = 3;
    ASSERT_EQ(vwap.buildSeries(bars.get()), 0);
    const auto* kept = vwap.average.get();
    auto nine = barsWith(9);
    // A rebuild over bars 0 to 3 would give 4 values starting at 100, so the checks below would
    // notice one.
    vwap.start = 0;
    EXPECT_EQ(vwap.buildSeries(nine.get()), -1);
    EXPECT_EQ(vwap.buildSeries(nullptr), -1);
    EXPECT_EQ(vwap.average.get(), kept);
    EXPECT_EQ(vwap.average->count(), 3);
    EXPECT_DOUBLE_EQ(vwap.average->values[0], 101);
}

}  // namespace
