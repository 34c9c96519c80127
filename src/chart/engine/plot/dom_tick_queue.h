#pragma once
// The intraday tick queue of a contract that the depth column draws: a ring of shared tick records
// guarded by a reader/writer lock (the market-data side appends under the exclusive lock, the chart
// reads under the shared one), and the pixel points of the ticks drawn last, which the depth column
// writes on the UI thread for the chart pane's hit-tests.

#include <cstdint>
#include <limits>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "platform/gfx/d2d_types.h"
#include "shared/records/qk_tick.h"

namespace chart::engine {

// The intraday tick queue of a contract keeps this many ticks.
inline constexpr int32_t kIntradayTickCapacity = 7200;

// One tick of the queue, never changed once pushed (readers may keep it after the lock is released).
struct alignas(64) DomTickRecord {
  double lastPrice = 0, bestBid = 0, bestAsk = 0;
  int32_t volume = 0;      // traded in this tick
  int32_t delta = 0;       // signed opening volume of the tick
  int32_t tradeClass = 0;  // 0-12; 0 for a combination
  double time = 0;         // seconds
  QKTick marketData{};
  double ema = std::numeric_limits<double>::quiet_NaN();
  double kama = std::numeric_limits<double>::quiet_NaN();
};

class DomTickQueue {
 public:
  explicit DomTickQueue(int32_t capacity) : ring(static_cast<size_t>(capacity > 0 ? capacity : 1)) {}

  // Appends under the exclusive lock; the oldest tick goes when the ring is full.
  void push(std::shared_ptr<const DomTickRecord> tick);
  int32_t capacity() const { return static_cast<int32_t>(ring.size()); }

  mutable std::shared_mutex lock;
  std::vector<std::shared_ptr<const DomTickRecord>> ring;  // guarded by lock
  int32_t head = 0, count = 0;                             // guarded by lock

  // One entry per drawn tick, oldest first (UI thread).
  std::vector<platform::gfx::PointF> bidPoints, askPoints, lastPoints, volumePoints, deltaPoints, emaPoints,
      kamaPoints;
  std::vector<int8_t> direction;  // 1 at or above the best ask, −1 at or below the best bid
};

}  // namespace chart::engine
