#pragma once
// A kernel-regression line of the close (yhat) with bands at two and three average true ranges
// above and below it, a bar series spanning the outer bands, rise/fall colour segments of the line
// and a per-bar position code (status) of the last 800 bars with its 10-bar average and segments.
// The full calculation computes everything; the incremental update extends the kernels, true
// range, average and bands with the lookback of the full calculation, so an update equals a full
// calculation over the same bars however few bars the first one had, while status, its average,
// its segments and the outer-band bar series stay as the last full calculation left them.
//
// The caller serialises calculations and updates of one core; the update takes each series' lock
// only around its resize.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/series_helpers.h"

#include <cstdint>
#include <memory>

namespace tillerbay {

class WtBollCore {
public:
    WtBollCore() = default;
    ~WtBollCore();
    WtBollCore(const WtBollCore&) = delete;
    WtBollCore& operator=(const WtBollCore&) = delete;

    // -1 for a null bar series (nothing changes), else 0. `end` is the last bar of the colour
    // segments and bands, `window` how many bars ending there they cover.
    int32_t calculate(const ZROHLCDataSerial* bars, int32_t end, int32_t window);
    // Always 0; nothing before a calculation. includeLast = 1 takes every bar, any other value
    // leaves out the forming last bar.
    int32_t update(const ZROHLCDataSerial* bars, int32_t includeLast);
    void reset();
    void computeStatus();

    int32_t lookback = 25;
    int32_t bandwidth = 8;
    double relativeWeight = 8.0;
    int32_t atrLength = 60;
    int32_t sourcePeriod = 10;

    std::unique_ptr<ZRXYDataSeries> close, high, low, kernelHigh, kernelLow, yhat, truerange, atr, upper2, upper3, down2,
        down3, status, statusAverage;
    std::unique_ptr<ZROHLCDataSerial> upDn3;  // "up_dn_3": open = high = close = upper3, low = down3
    TrendSegmentList colorSegments;
    TrendSegmentList statusSegments;

private:
    int32_t lookbackOfCalculation_ = 25;  // the lookback parameter of the last full calculation
};

}  // namespace tillerbay
