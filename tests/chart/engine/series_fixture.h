#pragma once
// Small helpers of the chart engine's series tests: China wall-clock keys and bar series from rows.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/china_time.h"

namespace chart_test {

// 2024-05-06 (a Monday) at hh:mm:ss China time.
inline std::int32_t cst(int h, int m, int s = 0, int day = 6) {
    return static_cast<std::int32_t>(makeTimeAtZone(2024, 5, day, h, m, s, 28800));
}

struct Row {
    std::int32_t time;
    double open, high, low, close;
    std::int32_t volume;
};

inline std::unique_ptr<tillerbay::ZROHLCDataSerial> barsOf(std::initializer_list<Row> rows, std::int32_t period = 6) {
    auto series = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2405", period, static_cast<std::int32_t>(rows.size()));
    std::int32_t i = 0;
    for (const Row& r : rows) series->setBar(i++, r.time, r.open, r.high, r.low, r.close, r.volume);
    return series;
}

}  // namespace chart_test
