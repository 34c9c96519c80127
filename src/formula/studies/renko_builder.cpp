#include "formula/studies/renko_builder.h"

#include "core/trace_print.h"

#include <algorithm>
#include <cmath>

namespace tillerbay {
namespace {

constexpr double kEpsilon = 1e-6;

void appendBrick(ZROHLCDataSerial& bricks, int32_t time, double open, double close, int32_t direction) {
    const int32_t at = bricks.count();
    // The series grows by a fixed step; doubling its room here keeps long builds linear.
    if (at + 1 > bricks.capacity && !bricks.reserve(std::max(at + 1, 2 * bricks.capacity))) return;
    // The builder owns the series: the count and the columns are written directly, without the
    // series' lock per brick.
    bricks.dataCount = at + 1;
    bricks.times[at] = time;
    bricks.opens[at] = open;
    bricks.highs[at] = std::max(open, close);
    bricks.lows[at] = std::min(open, close);
    bricks.closes[at] = close;
    bricks.volumes[at] = direction;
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
    for (int32_t i = s + 1; i < n - 1; ++i) addBricks(i, source->closes[i]);
    bricks->updateRange();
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
    const double a = std::round(price / priceTick) * priceTick;
    const int32_t time = source->times[i];
    ZROHLCDataSerial& out = *bricks;
    // The last brick's close and direction are carried along instead of read back from the columns.
    int32_t count = out.count();
    double g = out.closes[count - 1];
    int32_t d = out.volumes[count - 1];
    for (int32_t added = 0;; ++added) {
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
        if (added == kMaxBricksPerBar) {
            TracePrint("[RENKO-LIMIT] bar %d at %d: close %.6f is more than %d bricks of %.6f from %.6f; the rest is dropped\n",
                       i, time, price, kMaxBricksPerBar, b, g);
            return;
        }
        appendBrick(out, time, open, close, direction);
        if (out.count() == count) return;  // the series could not grow
        ++count;
        g = close;
        d = direction;
    }
}

}  // namespace tillerbay
