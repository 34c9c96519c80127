#pragma once
// A bar field that operators and calls read in place: a series over one column of the bars' block
// (their keys and one field's values) instead of a copy of it. It owns no arrays: it is made empty,
// points at the bars' arrays while it shows them, and lets go of them before it goes, so that the
// series it is frees nothing. It is pointed at the bars afresh on every run, since the bars may
// have moved their block since the last, and it never reaches an output record: handlers only read
// their inputs, and a statement that is a bare field gets a series of its own.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>

namespace zrformula {

class BarColumnView final : public tillerbay::ZRXYDataSeries {
public:
    BarColumnView(const char* name, int32_t period) : ZRXYDataSeries(name, period, 0) {}
    ~BarColumnView() override { detach(); }
    BarColumnView(const BarColumnView&) = delete;
    BarColumnView& operator=(const BarColumnView&) = delete;

    // Shows the keys of `bars` and `column`, one of its columns (each holds `capacity` slots).
    void show(tillerbay::ZROHLCDataSerial& bars, double* column) {
        times = bars.times;
        values = column;
        capacity = bars.capacity;
        dataCount = bars.count();
        period = bars.period;
    }

private:
    void detach() noexcept {
        times = nullptr;
        values = nullptr;
        capacity = 0;
        dataCount = 0;
    }
};

}  // namespace zrformula
