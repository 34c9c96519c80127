#pragma once
// The stepped trend line of a bar series: a line that ratchets up under rising lows while the trend
// is rising (dsTrend 0) and down under falling highs while it is falling (dsTrend 1), with the arrow
// offsets of the bars where the trend turns and the list of trend segments. A full calculation and
// an incremental update that recomputes the last computed bar and extends the series; an update
// over bars a full calculation would also produce gives the same values.
//
// The caller serialises calculations and updates of one core; the update takes each series' lock
// only around its resize.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/series_helpers.h"

#include <cstdint>
#include <memory>

namespace tillerbay {

class XTrendCore {
public:
    XTrendCore() = default;
    ~XTrendCore();
    XTrendCore(const XTrendCore&) = delete;
    XTrendCore& operator=(const XTrendCore&) = delete;

    // Recomputes every series over every bar; nothing for a null bar series.
    void calculate(const ZROHLCDataSerial* bars);
    // From the bar of the last computed key on; includeLast = 1 takes every bar, any other value
    // leaves out the forming last bar. Nothing before a calculation.
    void update(const ZROHLCDataSerial* bars, int32_t includeLast);
    void reset();

    int32_t highWindow = 2;
    int32_t lowWindow = 3;

    std::unique_ptr<ZRXYDataSeries> close, high, low, lowestLow, dsMALow, dsHighestHigh, dsMAHigh, truerange, rma100,
        dsATRHalf, rma10, dsNextTrend, dsTrend, dsLowMax, dsHighMin, dsArrowShift, dsLineColor, dsLineHT;
    // Segments of dsTrend (1 gives direction 1, 0 gives -1) along dsLineHT.
    TrendSegmentList segments;

private:
    void computeBar(int32_t i);
    std::unique_ptr<ZRXYDataSeries> direction_;  // dsTrend mapped to the segment directions
};

}  // namespace tillerbay
