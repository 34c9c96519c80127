#pragma once
// FenxinCore: classifies every bar by its direction against the previous bar and finds top and
// bottom fractals: a bar range whose extreme bar stands above (below) its neighbours, confirmed when
// a later bar breaks the range on the other side. Computed in full only; the chart's
// "internal_FenxinCore" renderer reads the study's copy of the bars.

#include "chart/engine/series/zr_ohlc_data_serial.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tillerbay {

struct FenxinBar {
    int32_t index = 0;
    int32_t time = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    int32_t direction = 0;  // +1 up, -1 down, 0 for the first bar
};

struct FenxinFractal {
    int32_t leftIndex = 0;
    int32_t leftTime = 0;
    int32_t type = 0;  // +1 top, -1 bottom, 0 for the seed
    int32_t extremeIndex = 0;
    int32_t confirmingIndex = 0;
    double highSide = 0;
    double lowSide = 0;
};

class FenxinCore {
public:
    void calculate(const ZROHLCDataSerial* bars);
    void reset();
    // Appends the record of bar i (nothing when the last record already is bar i).
    void classifyBar(const ZROHLCDataSerial& bars, int32_t i);
    // Looks for a bottom and then a top fractal confirmed by record i.
    void findFractals(int32_t i);

    std::unique_ptr<ZROHLCDataSerial> bars;  // copy of the computed bars
    std::vector<FenxinBar> records;          // one per bar, in bar order
    std::vector<FenxinFractal> fractals;     // in order of discovery, the seed first

private:
    void findBottom(const FenxinBar& c, const FenxinFractal& top, const FenxinFractal& bottom);
    void findTop(const FenxinBar& c, const FenxinFractal& top, const FenxinFractal& bottom);
};

}  // namespace tillerbay
