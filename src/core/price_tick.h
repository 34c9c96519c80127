#pragma once

// Snapping prices to an instrument's tick. Shared by the trigger-line lookup and the contract quotes
// so both agree on what "the same price level" is.

namespace price_tick {

// `value` rounded to a whole number of `tick`s, halves away from zero, for every tick size (1
// included). A NaN, infinite, zero or negative tick leaves the value unchanged.
double roundToTick(double value, double tick) noexcept;

// True when `a` and `b` are the same whole number of ticks apart by zero: |a - b| / tick rounds to 0.
// False for a NaN, infinite, zero or negative tick and for non-finite prices.
bool sameTickLevel(double a, double b, double tick) noexcept;

} // namespace price_tick
