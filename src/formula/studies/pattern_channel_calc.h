#pragma once
// The calculation step of the pattern-channel study: the latest falling channel (two successive pivot
// highs, the second not higher) and the latest rising channel (two successive pivot lows, the second
// not lower), each followed bar by bar until price leaves it, with the latest breakout of each and a
// volume-level label. A pure function over the caller's arrays: no allocation, no I/O, no lock.

#include <cstdint>

namespace tillerbay {

struct PatternChannelResult {
    int32_t valid = 0;
    int32_t startTime = 0;  // time of the first pivot's own bar
    int32_t endTime = 0;    // time of the last bar the channel was followed to
    double upperMarginStart = 0, upperMarginEnd = 0;
    double upperStart = 0, upperEnd = 0;
    double lowerStart = 0, lowerEnd = 0;
    double lowerMarginStart = 0, lowerMarginEnd = 0;
    double midStart = 0, midEnd = 0;
    int32_t kind = 0;  // -1 falling (pivot line on top), +1 rising (pivot line at the bottom)
};

struct ChannelBreakout {
    int32_t valid = 0;
    int32_t time = 0;
    double price = 0;
    int32_t direction = 0;  // +1 upwards, -1 downwards
    int32_t downward = 0;   // 1 for a downward breakout
    char label[8] = {};     // "LV", "MV", "HV" or empty
};

// Arrays of n bars in time order. pivotHigh and pivotLow carry the pivot value at the bar that
// confirms it (pivotLength bars after the pivot's own bar) and 0 or less elsewhere. volume and its two
// averages are optional, all three or none. tick <= 0 leaves the channel prices unrounded. The four
// outputs are zeroed first; nothing else happens for n <= 0 or a missing required array.
void computePatternChannel(int32_t n, const int32_t* time, const double* high, const double* low,
                           const double* pivotHigh, const double* pivotLow, const double* atrShort,
                           const double* atrLong, const double* volume, const double* volumeAvgA,
                           const double* volumeAvgB, int32_t pivotLength, double tick, bool keepBoth,
                           bool exclusive, PatternChannelResult& falling, PatternChannelResult& rising,
                           ChannelBreakout& fallingBreakout, ChannelBreakout& risingBreakout);

}  // namespace tillerbay
