#pragma once
// The state of the chart's anchored VWAP drawing tool: a bar range [start, end] with its
// volume-weighted average of the bars' mid prices ("VWAP") and the volume-weighted standard
// deviation around it ("DEV"), one point per bar of the range. The drawing tool holds one and draws
// the average and its bands from the two series.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>

namespace tillerbay {

class AnchoredVwapState {
public:
    // 0 when both series were built; -1 when not: no bars or fewer than kMinBars leave everything
    // as it was, an empty clamped range destroys both series. Until the range's first traded bar
    // both series are NaN.
    int32_t buildSeries(const ZROHLCDataSerial* bars);

    std::unique_ptr<ZRXYDataSeries> average;    // "VWAP"
    std::unique_ptr<ZRXYDataSeries> deviation;  // "DEV"
    int32_t start = 0;  // first bar of the range; negative means 0
    int32_t end = -1;   // last bar of the range; negative means the last bar

    static constexpr int32_t kMinBars = 10;
};

}  // namespace tillerbay
