/*
 * Checks that one result of a calculation holds the same values as another, for time-value series,
 * trend segments and bricks. The EMA helper runs the prefix check on its series in turn, while
 * segments and bricks are compared as whole lists. Computed values in series and segments are
 * compared by bit pattern, so even a rounding difference fails. Sizes are asserted before any
 * element is read; a failed assertion leaves only the helper, and the calling test goes on.
 */
#pragma once
// Comparisons of a study's series and segment lists with a fresh full computation's.

#include "formula/studies/ema_colour_study.h"
#include "formula/studies/renko_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace formula_test {

using tillerbay::EMACore;
using tillerbay::TrendSegmentList;
using tillerbay::ZRXYDataSeries;

// Values 0..n-1 equal bit for bit (NaN equal to NaN).
inline void expectPrefix(const ZRXYDataSeries& got, const ZRXYDataSeries& want, int32_t n, const char* what) {
    // Either series may be longer than n; only one that is too short fails, which also keeps the
    // loop within the data.
    ASSERT_GE(got.count(), n) << what;
    ASSERT_GE(want.count(), n) << what;
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(got.times[i], want.times[i]) << what << " [" << i << "]";
        EXPECT_EQ(std::memcmp(&got.values[i], &want.values[i], sizeof(double)), 0)
            << what << " [" << i << "] " << got.values[i] << " vs " << want.values[i];
    }
}

// Unlike ==, this takes two NaN of the same bits as equal and tells 0.0 from -0.0.
inline bool sameValue(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

inline void expectSameSegments(const TrendSegmentList& got, const TrendSegmentList& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].startIndex, want[k].startIndex) << what << " #" << k;
        EXPECT_EQ(got[k].endIndex, want[k].endIndex) << what << " #" << k;
        EXPECT_EQ(got[k].direction, want[k].direction) << what << " #" << k;
        EXPECT_TRUE(sameValue(got[k].startValue, want[k].startValue)) << what << " #" << k;
        EXPECT_TRUE(sameValue(got[k].endValue, want[k].endValue)) << what << " #" << k;
    }
}

// Dereferences the series of both cores, so both must have been calculated before.
inline void expectAllSeries(const EMACore& got, const EMACore& want, int32_t n) {
    expectPrefix(*got.close, *want.close, n, "close");
    expectPrefix(*got.ema1, *want.ema1, n, "ema1");
    expectPrefix(*got.ema1s, *want.ema1s, n, "ema1s");
    expectPrefix(*got.ema2, *want.ema2, n, "ema2");
    expectPrefix(*got.ema2s, *want.ema2s, n, "ema2s");
    expectPrefix(*got.colour1, *want.colour1, n, "colour1");
    expectPrefix(*got.colour2, *want.colour2, n, "colour2");
}

// Every brick of both builders equal.
inline void expectSameBricks(const tillerbay::RenkoBuilder& got, const tillerbay::RenkoBuilder& want, const std::string& what) {
    ASSERT_TRUE(got.bricks && want.bricks) << what;
    ASSERT_EQ(got.bricks->count(), want.bricks->count()) << what;
    for (int32_t i = 0; i < want.bricks->count(); ++i) {
        // The first differing value ends the comparison, so later bricks go unreported.
        ASSERT_EQ(got.bricks->times[i], want.bricks->times[i]) << what << " " << i;
        ASSERT_EQ(got.bricks->opens[i], want.bricks->opens[i]) << what << " " << i;
        ASSERT_EQ(got.bricks->closes[i], want.bricks->closes[i]) << what << " " << i;
        ASSERT_EQ(got.bricks->volumes[i], want.bricks->volumes[i]) << what << " " << i;
    }
}

}  // namespace formula_test
