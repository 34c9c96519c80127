#pragma once
// EMACore: two exponential averages of the close, each smoothed again, with every bar coloured by
// whether the smoothed line rises (+1) or not (-1), and each smoothed line kept as a list of
// same-colour segments for the chart's "internal_EMACor" renderer.
//
// No lock of its own: the chart model runs it under its own lock; update resizes each series under
// that series' mutex.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/series_helpers.h"

#include <cstdint>
#include <memory>

namespace tillerbay {

class EMACore {
public:
    // Full computation over every bar; nothing for null.
    void calculate(const ZROHLCDataSerial* bars);
    // Continues from the bar carrying the last computed time, leaving the forming last bar out.
    void update(const ZROHLCDataSerial* bars);
    void reset();

    int32_t L1 = 10;
    int32_t L2 = 30;
    int32_t periodCode = 8;  // the bar period the chart model feeds the study with

    std::unique_ptr<ZRXYDataSeries> close;    // "close"
    std::unique_ptr<ZRXYDataSeries> ema1;     // EMA(close, L1)
    std::unique_ptr<ZRXYDataSeries> ema1s;    // EMA(ema1, 10)
    std::unique_ptr<ZRXYDataSeries> ema2;     // EMA(close, L2)
    std::unique_ptr<ZRXYDataSeries> ema2s;    // EMA(ema2, 10)
    std::unique_ptr<ZRXYDataSeries> colour1;  // "ema1_color" of ema1s
    std::unique_ptr<ZRXYDataSeries> colour2;  // "ema1_color" of ema2s
    TrendSegmentList segments1;
    TrendSegmentList segments2;

    static constexpr int32_t kSmoothing = 10;
};

}  // namespace tillerbay
