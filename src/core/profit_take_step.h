#pragma once

#include <cstdint>

// One partial-close step of a position: it fires when the price has moved `tickDistance` ticks
// beyond the last opening trade price in the position's favour. Strategies and trigger lines keep
// a queue of ten; steps are taken from the head and the rest move up.
struct ProfitTakeStep {
    int32_t tickDistance = 0;
    // 1: `amount` is a count of lots; otherwise a fraction of the absolute position (rounded).
    int32_t kind = 0;
    double amount = 0.0;
};
static_assert(sizeof(ProfitTakeStep) == 16);
