/*
 * Works in whole ticks, after turning away ticks and prices that cannot be divided.
 */
#include "core/price_tick.h"

#include <cmath>

namespace price_tick {

namespace {
bool usableTick(double tick) noexcept { return std::isfinite(tick) && tick > 0.0; }
} // namespace

double roundToTick(double value, double tick) noexcept {
    if (!usableTick(tick) || !std::isfinite(value)) {
        return value;
    }
    // std::round rounds halves away from zero.
    return std::round(value / tick) * tick;
}

bool sameTickLevel(double a, double b, double tick) noexcept {
    if (!usableTick(tick) || !std::isfinite(a) || !std::isfinite(b)) {
        return false;
    }
    // The distance is rounded, not each price: with tick 1, 1.4 and 1.6 match, though they round
    // to 1 and 2.
    return std::round((a - b) / tick) == 0.0;
}

} // namespace price_tick
