#pragma once
// TrendChannelCore: what the trend channel study prepares from the bars — the price series, pivot
// highs and lows, two volatility averages of the true range and three volume-rank arrays — and
// hands to the chart model's trend channel signal routine, which fills the study's result records
// (read by the chart's "internal_trendchannelcore" renderer).
//
// The chart model holds a short instance (pivot length 8) and a long one (length times a multiplier).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tillerbay {

// One channel the signal routine found (the falling or the rising one), prices at its start and end
// time: the margin line above the upper edge, the upper edge, the lower edge, the margin line below
// it and the middle.
struct TrendChannelLineRecord {
    bool valid = false;
    int32_t startTime = 0;
    int32_t endTime = 0;
    double upperMarginStart = 0, upperMarginEnd = 0;
    double upperStart = 0, upperEnd = 0;
    double lowerStart = 0, lowerEnd = 0;
    double lowerMarginStart = 0, lowerMarginEnd = 0;
    double midStart = 0, midEnd = 0;
    int32_t kind = 0;  // -1 falling, +1 rising
};

// The latest breakout out of a channel, with its volume label ("LV", "MV", "HV" or empty).
struct TrendChannelLabelRecord {
    bool valid = false;
    int32_t time = 0;
    double price = 0;
    int32_t direction = 0;  // +1 upwards, -1 downwards
    int32_t downward = 0;   // 1 for a downward breakout
    std::string label;
};

// Everything the signal routine receives; the rank arrays are null when the bars have no volume.
struct TrendChannelInputs {
    int32_t count = 0;
    const int32_t* times = nullptr;
    const double* high = nullptr;
    const double* low = nullptr;
    const double* pivotHigh = nullptr;
    const double* pivotLow = nullptr;
    const double* volatility10 = nullptr;
    const double* volatility20 = nullptr;
    const double* rank = nullptr;
    const double* rankMean = nullptr;
    const double* upperQuartileMean = nullptr;
    int32_t pivotLength = 0;
    double priceTick = 1.0;
    bool flagA = true;
    bool flagB = true;
};

// The falling channel and the rising one, each with its breakout.
struct TrendChannelResults {
    TrendChannelLineRecord lines1;
    TrendChannelLineRecord lines2;
    TrendChannelLabelRecord labels1;
    TrendChannelLabelRecord labels2;
};

// The chart model's signal routine: fills the four result records and returns the bar count.
using TrendChannelSignalRoutine = std::function<int32_t(const TrendChannelInputs&, TrendChannelResults&)>;

class TrendChannelCore {
public:
    // Clears the results, then computes when count > 0 and the four price inputs are given (volume,
    // one int32 per bar, may be null).
    void calculate(const int32_t* times, const double* high, const double* low, const double* close,
                   const int32_t* volume, int32_t count);
    void reset();

    int32_t length = 8;
    double priceTick = 1.0;
    bool flagA = true;
    bool flagB = true;
    int32_t kind = 0;  // period of the bar series
    TrendChannelResults results;
    TrendChannelSignalRoutine signalRoutine;  // set by the chart model
};

// The 0..100 rank of the 21-bar weighted average of the volume within its last 100 bars, the
// running mean of that rank and the running mean of each bar's 100-bar upper quartile of it. All
// three are NaN without volume or for count <= 0.
void computeVolumeRank(const int32_t* volume, const int32_t* times, int32_t count, int32_t kind, std::vector<double>& rank,
                       std::vector<double>& rankMean, std::vector<double>& upperQuartileMean);

}  // namespace tillerbay
