#pragma once
// The parameters of the sloped channel study and the input bundle it rebuilds from its bars before
// every detection pass: the two price sources, the volatility pair that sets the channel width, the
// smoothed sources, the pivot tracking series, the per-bar slopes of an up and a down channel, and
// the candle anatomy. Every series of the bundle is owned by it.

#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>
#include <string>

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
    OwnedSeries goingUp, goingDown, instantUp, instantDown;  // attached by the detection pass
};

struct CandleAnatomy {
    OwnedSeries polarity, bodyTop, bodyBottom, bodyRange, topWick, bottomWick, averageBody, averageTopWick,
        averageBottomWick, hasBody, hasTopWick, hasBottomWick, aboveAverageBody, aboveAverageTopWick,
        aboveAverageBottomWick;
};

struct PatternChannelInputs {
    OwnedSeries upperSource, lowerSource;
    OwnedSeries volatility;          // "RMA"
    OwnedSeries scaledAverage;       // "cema" / 8.71875
    OwnedSeries smoothedUpper, smoothedLower;  // "SMA"
    PivotTracking pivots;
    OwnedSeries up, down;            // slopes
    CandleAnatomy candles;
};

// The bundle from the study's own copies of the bars.
std::unique_ptr<PatternChannelInputs> buildPatternChannelInputs(const PatternChannelParams& params,
                                                                const ZRXYDataSeries& open, const ZRXYDataSeries& high,
                                                                const ZRXYDataSeries& low, const ZRXYDataSeries& close);

}  // namespace tillerbay
