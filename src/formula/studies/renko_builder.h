#pragma once
// RenkoBuilder: turns a bar series into a series of equal-height bricks. A brick is added each time
// the close moves one brick beyond the last brick in its direction, or two bricks against it.
//
// Each brick is a bar of the owned "renko" series: the time of the source bar that produced it
// (several bricks may share one), open = start price, close = end price, high/low their max/min, and
// the volume field carrying the direction (+1 up, -1 down, 0 for the first brick).

#include "chart/engine/series/zr_ohlc_data_serial.h"

#include <cstdint>
#include <memory>

namespace tillerbay {

class RenkoBuilder {
public:
    // Rebuilds the bricks from the whole source, leaving the still forming last bar out.
    void buildRenkoSeries();
    // Appends the bricks of the source bars after the last brick's time, except the forming last bar.
    void updateRenkoSeries();
    // Appends the bricks that the close `price` of source bar i produces (at most kMaxBricksPerBar).
    void addBricks(int32_t i, double price);
    void reset();

    double brickSize() const { return priceTick * ticksPerBrick; }

    double priceTick = 1.0;
    double ticksPerBrick = 5.0;
    const ZROHLCDataSerial* source = nullptr;  // not owned
    std::unique_ptr<ZROHLCDataSerial> bricks;  // "renko"

    static constexpr int32_t kMaxBricksPerBar = 1000;
};

// The first brick's price for a first close x on the given tick grid.
double renkoFirstPrice(double x, double priceTick);

}  // namespace tillerbay
