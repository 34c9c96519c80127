#include "formula/studies/renko_builder.h"

#include "core/trace_print.h"

#include <algorithm>
#include <cmath>

namespace tillerbay {
namespace {

constexpr double kEpsilon = 1e-6;

// The running state of a walk over the source: the last brick's close and direction, and the
// range of the bricks so far (its lowest and highest price and largest direction, first index of
// each), which the build hands to the series instead of a second pass over the bricks.
struct BrickWalk {
    double g = 0;
    int32_t d = 0;
    double low = 0, high = 0;
    int32_t lowAt = 0, highAt = 0;
    int32_t volume = 0, volumeAt = 0;
};

bool appendBrick(ZROHLCDataSerial& bricks, int32_t time, double open, double close, int32_t direction) {
    const int32_t at = bricks.dataCount;
    // The series grows by a fixed step; doubling its room here keeps long builds linear.
    if (at + 1 > bricks.capacity && !bricks.reserve(std::max(at + 1, 2 * bricks.capacity))) return false;
    // The builder owns the series: the count and the columns are written directly, without the
    // series' lock per brick.
    bricks.dataCount = at + 1;
    bricks.times[at] = time;
    bricks.opens[at] = open;
    bricks.highs[at] = std::max(open, close);
    bricks.lows[at] = std::min(open, close);
    bricks.closes[at] = close;
    bricks.volumes[at] = direction;
    bricks.markChanged();
    return true;
}

// Appends the bricks that the close `price` of source bar i (at `time`) produces, brick size b,
// carrying the walk along.
void walkBricks(ZROHLCDataSerial& out, int32_t i, int32_t time, double price, double priceTick, double b,
                BrickWalk& w) {
    const double a = std::round(price / priceTick) * priceTick;
    for (int32_t added = 0;; ++added) {
        const double g = w.g;
        const int32_t d = w.d;
        double open = 0, close = 0;
        int32_t direction = 0;
        if (d >= 0 && a >= g + b - kEpsilon) {
            open = g, close = g + b, direction = 1;
        } else if (d > 0 && a <= g - 2 * b + kEpsilon) {
            open = g - b, close = g - 2 * b, direction = -1;
        } else if (d <= 0 && a <= g - b + kEpsilon) {
            open = g, close = g - b, direction = -1;
        } else if (d < 0 && a >= g + 2 * b - kEpsilon) {
            open = g + b, close = g + 2 * b, direction = 1;
        } else {
            return;
        }
        if (added == RenkoBuilder::kMaxBricksPerBar) {
            TracePrint("[RENKO-LIMIT] bar %d at %d: close %.6f is more than %d bricks of %.6f from %.6f; the rest is dropped\n",
                       i, time, price, RenkoBuilder::kMaxBricksPerBar, b, g);
            return;
        }
        const int32_t at = out.dataCount;
        if (!appendBrick(out, time, open, close, direction)) return;  // the series could not grow
        w.g = close;
        w.d = direction;
        const double low = std::min(open, close), high = std::max(open, close);
        if (low < w.low) w.low = low, w.lowAt = at;
        if (high > w.high) w.high = high, w.highAt = at;
        if (direction > w.volume) w.volume = direction, w.volumeAt = at;
    }
}

}  // namespace

double renkoFirstPrice(double x, double priceTick) {
    const double r = priceTick > 0.01 ? priceTick : priceTick * 100;
    double p = x > 10 ? std::round(x / 10) * 10 : std::round(x / r) * r;
    if (priceTick != 1.0) p = std::round(p / priceTick) * priceTick;
    else p = std::trunc(p);
    return p;
}

void RenkoBuilder::reset() {
    bricks.reset();
    source = nullptr;
}

void RenkoBuilder::buildRenkoSeries() {
    const int32_t n = source != nullptr ? source->count() : 0;
    const int32_t s = n > 0 ? source->firstValidIndex() : 0;
    if (n == 0 || s >= n) {  // no close to start from
        bricks.reset();
        return;
    }
    // A rebuild starts over in the series it has, keeping its block: rebuilding allocates nothing once
    // the bricks have had their room, and whoever shows the series keeps reading the same one.
    if (bricks && bricks->reserve(1)) bricks->period = source->period;
    else bricks = std::make_unique<ZROHLCDataSerial>("renko", source->period, 1);
    const double p = renkoFirstPrice(source->closes[s], priceTick);
    bricks->setBar(0, source->times[0], p, p, p, p, 0);
    // The forming last bar is left out like the update does, so its passing close leaves no brick.
    const double b = brickSize();
    BrickWalk w;
    w.g = w.low = w.high = p;
    if (b > 0)
        for (int32_t i = s + 1; i < n - 1; ++i)
            walkBricks(*bricks, i, source->times[i], source->closes[i], priceTick, b, w);
    // The range the walk kept, as a pass over the bricks would find it.
    ZROHLCDataSerial& out = *bricks;
    out.firstKey = out.times[0];
    out.lastKey = out.times[out.dataCount - 1];
    out.minValue = w.low, out.minIndex = w.lowAt;
    out.maxValue = w.high, out.maxIndex = w.highAt;
    out.minRatio = w.low / p - 1;
    out.maxRatio = w.high / p - 1;
    out.maxVolume = w.volume;
    out.maxVolumeIndex = w.volumeAt;
}

void RenkoBuilder::updateRenkoSeries() {
    if (source == nullptr || !bricks || bricks->count() == 0) return;
    const int32_t n = source->count();
    const int32_t t = bricks->times[bricks->count() - 1];
    int32_t k = source->indexOf(t);
    if (k < 0) k = source->lowerBound(t);
    if (k < 0) return;  // the last brick is after every source bar
    for (int32_t i = k + 1; i < n - 1; ++i) addBricks(i, source->closes[i]);
}

void RenkoBuilder::addBricks(int32_t i, double price) {
    const double b = brickSize();
    if (b <= 0 || !bricks || bricks->count() == 0 || source == nullptr) return;
    ZROHLCDataSerial& out = *bricks;
    const int32_t last = out.count() - 1;
    BrickWalk w;  // an update leaves the range to whoever recomputes it
    w.g = out.closes[last];
    w.d = out.volumes[last];
    walkBricks(out, i, source->times[i], price, priceTick, b, w);
}

}  // namespace tillerbay
