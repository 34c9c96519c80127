#pragma once
// The sloped channel study: over the last 1000 bars, channels anchored at confirmed pivots (or at an
// instant turn of the pivots) that slide by their slope per bar, and the breakpoints where price
// leaves a channel against its slope. Every detection pass starts from empty lists, so results
// depend only on the bars, the parameters and tickMode. A pass keeps the inputs it built over the bars
// that did not change since the pass before and computes them only from the first bar that changed
// (or the first new one). While the formula engine's debug switch is on, a pass traces every scanned
// bar, each new channel and its last channels and breakpoints.
//
// The study has no lock of its own and runs on the caller's thread.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "formula/studies/pattern_channel_inputs.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tillerbay {

struct ChannelLine {
    double x1 = 0;  // bar position of the left end
    double y1 = 0;
    double x2 = 0;  // bar position of the right end
    double y2 = 0;  // price carried at the right end
    int32_t bar = 0;
    bool extend = false;
    int32_t colour = 0;
};

struct Channel {
    ChannelLine top, upperInner, middle, lowerInner, bottom;
    double slope = 0;  // price per bar
};

struct ChannelBreakpoint {
    int32_t bar = 0;
    int32_t direction = 0;  // +1 out of a falling or flat channel upwards, -1 out of a rising one downwards
};

class PatternChannelCore {
public:
    PatternChannelCore() = default;
    PatternChannelCore(const PatternChannelCore&) = delete;
    PatternChannelCore& operator=(const PatternChannelCore&) = delete;

    // A full detection pass; tickMode leaves the forming last bar out of the scan.
    void calculate(const ZROHLCDataSerial* bars, bool tickMode);

    PatternChannelParams params;
    OwnedSeries open, high, low, close;
    std::unique_ptr<PatternChannelInputs> inputs;
    std::vector<Channel> channels;
    std::vector<ChannelBreakpoint> breakpoints;

private:
    Channel buildChannel(int32_t i, bool up) const;
    // Copies the bars and carries the inputs on from the first bar that changed; false when they must
    // be built afresh.
    bool carryOn(const ZROHLCDataSerial& bars);
    void rebuild(const ZROHLCDataSerial& bars);

    int32_t scannedFirst_ = 0, scannedLast_ = -1;  // the bars whose instant signals the last pass set
};

}  // namespace tillerbay
