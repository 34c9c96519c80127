#pragma once
// The trade class of a tick and its signed opening volume, from the tick's volume v (the change of the
// cumulative volume), its open-interest change d, its last price and the previous tick's best quotes.
//
// Position kind k: v = d gives 4 when d > 0, else 0; d < v gives 1, 3 or 2 as d is > 0, 0 or < 0;
// d > v gives 3 when v + d = 0, else 0. Side s: 0 when the previous ask is at or below the last price
// (a buy), 1 when the last price is at or below the previous bid (a sell), 2 otherwise. The class is
//   k \ s   0  1  2
//   0       7  0  0
//   1       1  2  9
//   2       5  4 10
//   3       7  8 11
//   4       3  3  3
// and 12 when either tick has an empty instrument id.

#include <cstdint>

struct QKTick;

namespace chart::model {

int32_t classifyTick(const QKTick& tick, const QKTick& previous);

// The two shares of a tick's volume by its class.
struct TickVolumeSplit {
  int32_t first = 0, second = 0;
};
TickVolumeSplit splitTickVolume(int32_t tradeClass, int32_t volume, int32_t interestChange);

// The first share for class 1, minus it for class 2, the second share for class 5, minus it for
// class 4, else 0.
int32_t netVolumeOf(int32_t tradeClass, int32_t volume, int32_t interestChange);

}  // namespace chart::model
