#pragma once
// The parameters of the sloped channel study and the input bundle it builds from its bars for its
// detection passes: the two price sources, the volatility pair that sets the channel width, the
// smoothed sources, the pivot tracking series, the per-bar slopes of an up and a down channel, and
// the candle anatomy. Every series of the bundle is owned by it.
//
// Every value of the bundle at a bar depends only on the bars up to it, so a bundle can be carried on
// from the first bar that changed since it was built (or the first new one) instead of being rebuilt;
// the values are bit for bit those a fresh build gives.

#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tillerbay {

struct PatternChannelParams {
    std::string sourceName = "wick";  // exactly "wick": high and low; anything else: the candle body
    bool closeAsBreakoutSource = true;
    bool instantSignals = true;
    double widthFactor = 5.0;
    int32_t volatilityLength = 10;
    double widthMultiplier = 4.0;
    double innerOffsetPercent = 50.0;
    int32_t pivotLength = 10;  // every detection pass sets it to 5
    int32_t smoothingLength = 10;
    bool extendLines = false;
    int32_t upColour = 0x337C4F;
    int32_t middleColour = 0x787B86;
    int32_t downColour = 0xA52D2D;
};

using OwnedSeries = std::unique_ptr<ZRXYDataSeries>;

struct PivotTracking {
    OwnedSeries highPrice, lowPrice, highIndex, lowIndex;  // "high_price", "low_price", "high_index", "low_index"
    int32_t length = 0;
    OwnedSeries highFlag, lowFlag;               // 1.0 on the bar that confirms a pivot
    OwnedSeries barsSinceHigh, barsSinceLow;     // "nz"
    OwnedSeries goingUp, goingDown;      // "LT": bar low above the pivot low; "GT": pivot high above the bar high
    OwnedSeries instantUp, instantDown;  // attached by the detection pass
};

struct CandleAnatomy {
    OwnedSeries polarity, bodyTop, bodyBottom, bodyRange, topWick, bottomWick, averageBody, averageTopWick,
        averageBottomWick, hasBody, hasTopWick, hasBottomWick, aboveAverageBody, aboveAverageTopWick,
        aboveAverageBottomWick;
};

// What carrying a bundle on needs beyond its series: the parameters it was built with, and bar by
// bar the running sums of both smoothing windows and the cumulative average before its scaling.
struct PatternChannelCarry {
    bool wick = true;
    int32_t volatilityLength = 0, smoothingLength = 0, pivotLength = 0;
    std::vector<double> upperSums, lowerSums, rawAverage;
};

struct PatternChannelInputs {
    OwnedSeries upperSource, lowerSource;
    OwnedSeries volatility;          // "RMA"
    OwnedSeries scaledAverage;       // "cema" / 8.71875
    OwnedSeries smoothedUpper, smoothedLower;  // "SMA"
    PivotTracking pivots;
    OwnedSeries up, down;            // slopes
    CandleAnatomy candles;
    PatternChannelCarry carry;
};

// The bundle from the study's own copies of the bars.
std::unique_ptr<PatternChannelInputs> buildPatternChannelInputs(const PatternChannelParams& params,
                                                                const ZRXYDataSeries& open, const ZRXYDataSeries& high,
                                                                const ZRXYDataSeries& low, const ZRXYDataSeries& close);

// Carries a bundle on over copies of the bars that are the same as those it was built from before bar
// `from` and may differ or be longer from it on. False, with the bundle unchanged, when it was built
// with other parameters or over fewer bars than `from`, or when a recurrence starts at or after
// `from`: the bundle must then be built afresh.
bool carryPatternChannelInputs(PatternChannelInputs& in, const PatternChannelParams& params, const ZRXYDataSeries& open,
                               const ZRXYDataSeries& high, const ZRXYDataSeries& low, const ZRXYDataSeries& close,
                               int32_t from);

}  // namespace tillerbay
