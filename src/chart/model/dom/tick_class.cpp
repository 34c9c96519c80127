/*
 * Looks a tick up in a five-by-three table, by its volume against its open-interest change and by
 * its price against the previous quotes. The resulting class then decides how the volume is split
 * in two and which share is counted, with which sign.
 */
#include "chart/model/dom/tick_class.h"

#include "shared/records/qk_tick.h"

namespace chart::model {

namespace {

int32_t positionKind(int32_t v, int32_t d) {
  if (v == d) return d > 0 ? 4 : 0;
  if (d < v) return d > 0 ? 1 : d == 0 ? 3 : 2;
  // Widened so that the sum of two 32-bit values cannot overflow.
  return static_cast<int64_t>(v) + d == 0 ? 3 : 0;
}

int32_t sideOf(const QKTick& tick, const QKTick& previous) {
  if (previous.askPrice1 <= tick.lastPrice) return 0;
  if (tick.lastPrice <= previous.bidPrice1) return 1;
  return 2;
}

constexpr int32_t kClasses[5][3] = {{7, 0, 0}, {1, 2, 9}, {5, 4, 10}, {7, 8, 11}, {3, 3, 3}};

}  // namespace

int32_t classifyTick(const QKTick& tick, const QKTick& previous) {
  if (tick.instrumentId[0] == '\0' || previous.instrumentId[0] == '\0') return 12;
  return kClasses[positionKind(tick.volumeDelta, tick.openInterestDelta)][sideOf(tick, previous)];
}

// In the directional classes first minus second equals d: v = 10, d = 4 in class 1 gives 7 and 3,
// and v = 10, d = -4 in class 5 gives 3 and 7.
TickVolumeSplit splitTickVolume(int32_t tradeClass, int32_t volume, int32_t interestChange) {
  const int64_t v = volume, d = interestChange;
  const auto half = static_cast<int32_t>(static_cast<double>(volume) * 0.5);
  switch (tradeClass) {
    case 1: case 2: case 3: case 9:
      return {static_cast<int32_t>(d + (v - d) / 2), static_cast<int32_t>((v - d) / 2)};
    case 4: case 5: case 6: case 10:
      return {static_cast<int32_t>((v + d) / 2), static_cast<int32_t>((v + d) / 2 - d)};
    default:
      return {half, half};
  }
}

int32_t netVolumeOf(int32_t tradeClass, int32_t volume, int32_t interestChange) {
  const TickVolumeSplit split = splitTickVolume(tradeClass, volume, interestChange);
  switch (tradeClass) {
    case 1: return split.first;
    case 2: return -split.first;
    case 5: return split.second;
    case 4: return -split.second;
    default: return 0;
  }
}

}  // namespace chart::model
