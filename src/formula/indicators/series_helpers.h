#pragma once
// Numeric operations on value series from which the indicator cores and chart studies are built:
// whole-series builders (a new series named after the operation, with the source's period, length
// and keys, filled with the fill value before anything is computed; the caller owns it), per-bar
// functions (one value at one index, so a core can extend its series bar by bar) and the trend
// segment builders.
//
// NaN marks a bar without a value. The helpers read and write the arrays directly and take no lock:
// the caller keeps other threads away from the series meanwhile. A window length below 1 is not a
// valid argument; a second series must be at least as long as the first.

#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tillerbay {

// One run of consecutive bars of one direction.
struct TrendSegment {
    int32_t startIndex = 0;
    int32_t startTime = 0;      // from the direction series
    int32_t direction = 0;      // 1 or -1; 0 only before any direction was seen
    int32_t startIndexCopy = 0;
    int32_t endIndex = 0;
    int32_t lineStartTime = 0;  // from the line series
    int32_t lineEndTime = 0;
    double startValue = 0.0;
    double endValue = 0.0;
};

using TrendSegmentList = std::vector<TrendSegment>;

}  // namespace tillerbay

namespace zrformula {

using tillerbay::TrendSegmentList;
using tillerbay::ZRXYDataSeries;
using SeriesOwner = std::unique_ptr<ZRXYDataSeries>;

// The first index whose value is not NaN, or the count (no lock).
int32_t firstValid(const ZRXYDataSeries& series);
// A direction value as an integer: truncated toward zero, NaN as INT32_MIN (never cast), clamped to
// the int32 range.
int32_t directionOf(double value);

// Whole-series builders.
SeriesOwner notna(const ZRXYDataSeries& s);                                   // "notna", fill 0
SeriesOwner barsSincePositive(const ZRXYDataSeries& s);                       // "nz"
SeriesOwner lessThan(const ZRXYDataSeries& s, const ZRXYDataSeries& other);   // "LT": other > s
SeriesOwner greaterThan(const ZRXYDataSeries& s, const ZRXYDataSeries& other);// "GT": s > other
SeriesOwner minWith(const ZRXYDataSeries& s, const ZRXYDataSeries& other);    // "min"
SeriesOwner maxWith(const ZRXYDataSeries& s, const ZRXYDataSeries& other);    // "max"
SeriesOwner trueRange(const ZRXYDataSeries& high, const ZRXYDataSeries& low, const ZRXYDataSeries& close);  // "truerange"
SeriesOwner rma(const ZRXYDataSeries& s, int32_t n);                          // "RMA"
SeriesOwner ema(const ZRXYDataSeries& s, int32_t n);                          // "EMA"
SeriesOwner sma(const ZRXYDataSeries& s, int32_t n);                          // "SMA"
SeriesOwner wma21(const ZRXYDataSeries& s);                                   // "WMA"
SeriesOwner kernelRegression(const ZRXYDataSeries& s, int32_t lookback, int32_t bandwidth, double weight);  // "y", fill 0
SeriesOwner pivotHigh(const ZRXYDataSeries& s, int32_t left, int32_t right);  // "PIVOT_HIGH"
SeriesOwner pivotLow(const ZRXYDataSeries& s, int32_t left, int32_t right);   // "PIVOT_LOW"

// Per-bar functions.
double seriesWindowSum(const ZRXYDataSeries& s, int32_t n, int32_t i);
double seriesLowest(const ZRXYDataSeries& s, int32_t n, int32_t i);
double seriesHighest(const ZRXYDataSeries& s, int32_t n, int32_t i);
double smaAt(const ZRXYDataSeries& s, int32_t n, int32_t i);
double trueRangeAt(const ZRXYDataSeries& high, const ZRXYDataSeries& low, const ZRXYDataSeries& close, int32_t i);
double rmaStep(const ZRXYDataSeries& output, const ZRXYDataSeries& input, int32_t n, int32_t i);
double emaStep(const ZRXYDataSeries& output, const ZRXYDataSeries& input, int32_t n, int32_t i);
double adaptiveStep(const ZRXYDataSeries& output, const ZRXYDataSeries& input, const ZRXYDataSeries& alpha, int32_t i);
double kernelRegressionAt(const ZRXYDataSeries& s, int32_t lookback, int32_t bandwidth, double weight, int32_t i);
double windowVariance(const ZRXYDataSeries& s, int32_t a, int32_t b);
double pivotHighAt(const ZRXYDataSeries& s, int32_t i, int32_t left, int32_t right);
double pivotLowAt(const ZRXYDataSeries& s, int32_t i, int32_t left, int32_t right);

// Trend segments from a direction series (1 rising, anything else falling) and a line series.
void clearSegments(TrendSegmentList& list);
void buildSegments(const ZRXYDataSeries& direction, const ZRXYDataSeries& line, TrendSegmentList& list);
// Applies bar i to a non-empty list; nothing for i before the last record's end (or an empty list).
void updateSegments(const ZRXYDataSeries& direction, const ZRXYDataSeries& line, TrendSegmentList& list, int32_t i);

}  // namespace zrformula
