/*
 * Accumulates a volume-weighted mean of bar midpoints, and the weighted standard deviation around
 * it, from a start bar to an end bar.
 */
#include "formula/studies/anchored_vwap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tillerbay {

int32_t AnchoredVwapState::buildSeries(const ZROHLCDataSerial* bars) {
    if (bars == nullptr || bars->count() < kMinBars) return -1;
    const int32_t last = bars->count() - 1;
    const int32_t first = std::min(last, std::max(0, start));
    // A negative end means the last bar, and a larger one is cut to it: with 100 bars, 150 becomes
    // 99.
    const int32_t stop = end < 0 ? last : std::min(end, last);
    if (stop < first) {
        average.reset();
        deviation.reset();
        return -1;
    }
    start = first;
    end = stop;
    const int32_t points = end - start + 1;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Filling with NaN leaves bars before the first volume without a value.
    average = std::make_unique<ZRXYDataSeries>("VWAP", bars->period, points, bars->times + start, kNaN);
    deviation = std::make_unique<ZRXYDataSeries>("DEV", bars->period, points, bars->times + start, kNaN);
    double v = 0, s = 0, q = 0;
    for (int32_t i = start; i <= end; ++i) {
        const int32_t k = i - start;
        const double mid = (bars->highs[i] + bars->lows[i]) / 2;
        const double volume = bars->volumes[i];
        v += volume;
        s += mid * volume;
        q += mid * mid * volume;
        if (v == 0) continue;  // no traded bar yet: no average
        const double mean = s / v;
        average->values[k] = mean;
        // Rounding can push the variance slightly below zero, hence the floor. Midpoints 10 and 12
        // with volume 1 each give mean 11 and deviation sqrt(122 - 121) = 1.
        deviation->values[k] = std::sqrt(std::max(0.0, q / v - mean * mean));
    }
    return 0;
}

}  // namespace tillerbay
