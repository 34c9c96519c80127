#pragma once
// Two Kaufman adaptive moving averages of the close side by side (line 1: window n1, power power1;
// line 2: n2, power2), each with its three-bar smoothed line, a noise filter, a rising flag and a
// list of trend segments. A full calculation and an incremental update; the update continues line
// 2 with a 10-bar filter and both flags with a hysteresis rule, so after an update the new bars'
// flags may differ from what a full calculation of the same data gives.
//
// The caller serialises calculations on one core; the update takes each series' lock only around
// its resize and around the update of "close".

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/series_helpers.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tillerbay {

// While on, the cores write their diagnostic dumps of the bar series and the KAMA lines to the
// trace log. Off by default.
extern std::atomic<bool> kamaCoreDiagnostics;

class KamaCore {
public:
    KamaCore() = default;
    ~KamaCore();
    KamaCore(const KamaCore&) = delete;
    KamaCore& operator=(const KamaCore&) = delete;

    // Recomputes everything; with fewer bars than either window only "close" is left.
    void calculateKAMACoreFull(const ZROHLCDataSerial& bars);
    // Extends the series to the bars; includeLast = 1 takes every bar, any other value leaves the
    // forming last bar out. Nothing before a full calculation.
    void calculateIncremental(const ZROHLCDataSerial& bars, int32_t includeLast);
    void reset();

    int32_t n1 = 100;
    int32_t n2 = 100;
    double power1 = 3.0;
    double power2 = 3.14;

    struct Line {
        std::unique_ptr<ZRXYDataSeries> sum, volat, direction, er, ssc, constant, dma, kama, amadiff, fil, redflag;
        TrendSegmentList segments;
    };
    std::unique_ptr<ZRXYDataSeries> close;
    Line line1;
    Line line2;

private:
    void computeBar(Line& line, int32_t n, double power, int32_t i);
    void dumpLines() const;
};

}  // namespace tillerbay
