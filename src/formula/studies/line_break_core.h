#pragma once
// Trend lines that fall from each confirmed pivot high and rise from each confirmed pivot low by a
// volatility slope per bar, with the bars on which the close breaks through the projected line.
// A full calculation and an incremental one that continues from the bar of the last computed key;
// the incremental result equals the full one over the same bars.
//
// The study takes no lock of its own; the incremental calculation takes each series' lock only
// around its resize.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>

namespace tillerbay {

class LineBreakCore {
public:
    explicit LineBreakCore(int32_t length = 10) : length(length) {}
    ~LineBreakCore();
    LineBreakCore(const LineBreakCore&) = delete;
    LineBreakCore& operator=(const LineBreakCore&) = delete;

    // Recomputes every series over every bar; nothing for a null bar series.
    void calculate(const ZROHLCDataSerial* bars);
    // From the bar carrying the last computed key to the last bar; nothing before a calculation.
    void calculateIncremental(const ZROHLCDataSerial* bars);
    void reset();

    int32_t length = 10;

    std::unique_ptr<ZRXYDataSeries> close, high, low;
    std::unique_ptr<ZRXYDataSeries> ph, pl;  // pivot price on the confirming bar, else NaN
    std::unique_ptr<ZRXYDataSeries> truerange, volatility;
    std::unique_ptr<ZRXYDataSeries> slope, slopePh, slopePl, upper, lower, upos, dnos, upperBreakout, lowerBreakout;

private:
    void computeLines(int32_t i);
    void computeBreakouts(int32_t i);
};

}  // namespace tillerbay
