#pragma once
// A trailing band (SuperTrend) whose ATR multiplier is chosen anew on every bar: one band per
// candidate factor, each factor's recent performance, three clusters of the factors by performance
// (one-dimensional k-means) and the mean factor of the chosen cluster for the final bands; with the
// trend switches, legs and consolidation zones of the result when asked for. Only the last 1000 bars
// are computed. The bar-by-bar update recomputes the last bar alone (after a tick, or one new bar).
//
// The core takes no lock of its own; series are grown under each series' own mutex.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tillerbay {

struct TrendSwitch {
    int32_t bar = 0;
    int32_t time = 0;
    int32_t direction = 0;  // +1 up, -1 down
    double price = 0;       // "LOWER" at an up switch, "UPPER" at a down switch
};

struct TrendLeg {
    int32_t startBar = 0;
    int32_t endBar = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    double high = 0;
    double low = 0;
    double height = 0;
    int32_t direction = 0;
};

struct RangeZone {
    int32_t startBar = 0;
    int32_t endBar = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    double high = 0;
    double low = 0;
};

// The bands of one candidate factor, over the "hl2" axis.
struct FactorTrack {
    std::unique_ptr<ZRXYDataSeries> upper, lower, output, factor, perf, trend;
};

class ClusterAiCore {
public:
    ClusterAiCore() = default;
    ~ClusterAiCore();
    ClusterAiCore(const ClusterAiCore&) = delete;
    ClusterAiCore& operator=(const ClusterAiCore&) = delete;

    // Full computation; nothing for a null bar series.
    void calculate(const ZROHLCDataSerial* bars);
    // The last bar alone, on series a calculation sized; nothing before one.
    void update(const ZROHLCDataSerial* bars);
    void reset();

    int32_t atrLength = 50;
    int32_t minFactor = 1;
    int32_t maxFactor = 5;
    double factorStep = 0.2;
    int32_t perfMemory = 10;
    int32_t maxIterations = 1000;
    int32_t clusterIndex = 2;  // 0, 1 or 2: the cluster seeded at the 25th, 50th or 75th percentile
    int32_t trendMode = 1;     // 1 plain crossing; 2 crossing by a margin, with the 5-point reversal
    int32_t fixedFactor = 0;   // 1: the largest factor, no clustering
    double priceTick = 1.0;
    int32_t confirmTicks = 1;
    double lastUpBreak = 0;
    double lastDownBreak = 0;
    int32_t zonesEnabled = 0;
    int32_t zoneTicks = 20;

    std::unique_ptr<ZRXYDataSeries> os;         // "OS": trend state 1 up / 0 down
    std::unique_ptr<ZRXYDataSeries> upper;      // "UPPER"
    std::unique_ptr<ZRXYDataSeries> lower;      // "LOWER"
    std::unique_ptr<ZRXYDataSeries> perfIndex;  // also named "OS": the performance index
    std::unique_ptr<ZRXYDataSeries> close, high, low, hl2, truerange, atr, sub, subEma;
    std::vector<double> factors;
    std::vector<FactorTrack> tracks;

    std::vector<TrendSwitch> switches;
    std::vector<TrendLeg> legs;
    std::vector<RangeZone> zones;

private:
    void computeTrack(FactorTrack& track, double f, int32_t j);
    // Target factor and performance at bar l.
    void selectFactor(int32_t l, double& factor, double& performance) const;
    void computeBands(int32_t l, double factor, double performance);
    void buildZones();
};

// The p-th percentile of the factors' performance at one bar.
double factorPercentile(const std::vector<FactorTrack>& tracks, int32_t bar, double p);

}  // namespace tillerbay
