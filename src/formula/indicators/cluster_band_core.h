#pragma once
// A trailing band (SuperTrend) whose ATR multiplier is chosen anew on every bar: one band per
// candidate factor, each factor's recent performance, three clusters of the factors by performance
// (one-dimensional k-means) and the mean factor of the chosen cluster for the final bands; with the
// trend switches, legs and consolidation zones of the result when asked for. Only the last 1000 bars
// are computed. The update recomputes the bars from a given one on (ticks and new bars since the last run).
//
// The core takes no lock of its own; series are grown under each series' own mutex.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <limits>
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

// One candidate factor's band at one bar. A default point holds the values of a bar before the
// computed ones.
struct FactorPoint {
    double upper = std::numeric_limits<double>::quiet_NaN();
    double lower = std::numeric_limits<double>::quiet_NaN();
    double output = std::numeric_limits<double>::quiet_NaN();
    double factor = std::numeric_limits<double>::quiet_NaN();
    double perf = 0;
    double trend = 0;
};

// The six series of a factor's band, over the "hl2" axis.
enum class FactorColumn { upper, lower, output, factor, perf, trend };

class ClusterAiCore {
public:
    ClusterAiCore() = default;
    ~ClusterAiCore();
    ClusterAiCore(const ClusterAiCore&) = delete;
    ClusterAiCore& operator=(const ClusterAiCore&) = delete;

    // Full computation; nothing for a null bar series.
    void calculate(const ZROHLCDataSerial* bars);
    // The bars from `fromBar` on (the last bar alone when it is negative), on series a calculation
    // sized; nothing before one.
    void update(const ZROHLCDataSerial* bars, int32_t fromBar = -1);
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
    // The factors' bands bar by bar: one row per bar from `firstFactorBar` on, each row one point per
    // factor in factor order, so that the update of one bar writes one contiguous row. Bars before
    // the first row hold default points.
    std::vector<FactorPoint> factorRows;
    int32_t firstFactorBar = 0;

    // Factor f's band at one bar of the "hl2" axis.
    FactorPoint factorPoint(std::size_t f, int32_t bar) const;
    // One of factor f's six series over the "hl2" axis ("upper", "lower", "output", "factor", "perf",
    // "trend"), for readers that take series; null before a calculation or for a factor not computed.
    std::unique_ptr<ZRXYDataSeries> factorSeries(std::size_t f, FactorColumn column) const;

    std::vector<TrendSwitch> switches;
    std::vector<TrendLeg> legs;
    std::vector<RangeZone> zones;

private:
    FactorPoint* rowAt(int32_t bar) {
        return factorRows.data() + static_cast<std::size_t>(bar - firstFactorBar) * factors.size();
    }
    // Every factor's band at bar j, from the row before it.
    void computeFactors(int32_t j);
    // Target factor and performance at bar l.
    void selectFactor(int32_t l, double& factor, double& performance);
    void computeBands(int32_t l, double factor, double performance);
    void buildZones();

    std::vector<double> sortedPerf_;  // work space of the factor selection
};

// The p-th percentile of the factors' performance at one bar, from the n values sorted ascending
// (NaN last).
double factorPercentile(const double* sorted, int32_t n, double p);

}  // namespace tillerbay
