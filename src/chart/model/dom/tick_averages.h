#pragma once
// The exponential and adaptive (Kaufman) averages over the ticks of an intraday tick queue, one pair
// per queue slot, for the depth column. They are brought up to date lazily when the chart is drawn,
// only for ticks not yet averaged, while the caller holds the queue's lock in shared mode; a change of
// the parameters, another queue, or a wrap that overwrote the last averaged tick recomputes them from
// the oldest tick. The queue's records are never changed.

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace chart::engine {
class DomTickQueue;
struct DomTickRecord;
}  // namespace chart::engine

namespace chart::model {

class TickAverages {
 public:
  // Averages every tick of the queue not yet averaged; `ema` and `kama` hold one value per slot (NaN
  // where none was computed). Caller holds ring.lock (shared or exclusive).
  void update(const chart::engine::DomTickQueue& ring, int32_t emaN, int32_t kamaN, double kamaPower,
              std::vector<double>& ema, std::vector<double>& kama);
  // The pair of one tick (NaN where not computed), appending its price to the history.
  std::pair<double, double> computeTickAverages(const chart::engine::DomTickRecord& tick);

  double lastEma() const { return lastEma_; }
  double lastKama() const { return lastKama_; }
  int64_t averagedTickCount() const { return averagedTickCount_; }
  std::size_t historySize() const { return averagePriceHistory_.size(); }

 private:
  static constexpr uint64_t kNoSlot = std::numeric_limits<uint64_t>::max();
  bool needsFullRecompute(const chart::engine::DomTickQueue& ring, int32_t emaN, int32_t kamaN, double kamaPower,
                          std::size_t averagesSize) const;
  double exponentialAverage() const;
  double adaptiveAverage() const;

  const chart::engine::DomTickQueue* averagedRing_ = nullptr;
  int32_t averagedEmaN_ = 0, averagedKamaN_ = 0;
  double averagedKamaPower_ = 0;
  double lastEma_ = 0, lastKama_ = 0;
  int64_t averagedTickCount_ = 0;
  std::deque<double> averagePriceHistory_;
  std::shared_ptr<const chart::engine::DomTickRecord> lastAveragedTick_;
  uint64_t lastAveragedSlot_ = kNoSlot;
};

}  // namespace chart::model
