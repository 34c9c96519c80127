#pragma once
// The swing structure of a bar series: bars merged by inclusion, top and bottom fractals, swing
// marks, strokes, segments built from strokes ("DUAN") and from segments ("DUAN2"), and the pivot
// zones of four levels. Every computation starts from scratch over the whole series.
//
// Prices are narrowed to 32-bit floats once, and every comparison is taken on those floats. A mark
// series holds +1 at a top of its level, -1 at a bottom and 0 elsewhere, one value per bar.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tillerbay {

struct ChanlunPivot {
    int32_t sequence = 0;  // position in its list
    int32_t first = 0;     // first bar of the zone
    int32_t last = 0;      // last bar of the zone
    double zg = 0;         // upper bound
    double zd = 0;         // lower bound
    double gg = 0;         // highest high inside the zone
    double dd = 0;         // lowest low inside the zone
    double direction = 0;  // of the enclosing segment: +1 up, -1 down
    uint8_t formed = 1;
};

class ChanlunCore {
public:
    ChanlunCore() = default;
    ~ChanlunCore();
    ChanlunCore(const ChanlunCore&) = delete;
    ChanlunCore& operator=(const ChanlunCore&) = delete;

    // Replaces every result; a null series or one of two bars or fewer leaves the core empty.
    void computeSegments(const ZROHLCDataSerial* bars);
    void reset();

    std::unique_ptr<ZROHLCDataSerial> bars;  // clone of the series last computed on
    std::unique_ptr<ZRXYDataSeries> swing, bi, duan, duan2;  // "SWING", "BI", "DUAN", "DUAN2"
    // Level 0: zones of the segments of the swing marks; 1: of "DUAN" over "BI"; 2: of "DUAN2" over
    // "DUAN"; 3: of the segments built from "DUAN2", over "DUAN2".
    std::vector<ChanlunPivot> pivots[4];
};

}  // namespace tillerbay
