/*
 * Keeps two averages of tick prices lined up with the slots of a ring buffer. An update first
 * checks that the slot it averaged last still holds the same tick; if so it goes on from the next
 * one, otherwise it clears the outputs and the price history and starts at the oldest. Each usable
 * price enters a bounded history, and both averages are worked out afresh from that history rather
 * than from their previous values. Ticks must therefore be fed oldest first.
 */
#include "chart/model/dom/tick_averages.h"

#include <algorithm>
#include <cmath>

#include "chart/engine/plot/dom_tick_queue.h"

namespace chart::model {

using chart::engine::DomTickQueue;
using chart::engine::DomTickRecord;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFastMinusSlow = 0.6021505376344085;  // 2/3 - 2/31
constexpr double kSlow = 0.06451612903225806;          // 2/31

}  // namespace

// The pointer comparison finds out whether the ring has wrapped over the last averaged slot.
// Holding that tick by shared_ptr keeps its address from being reused by a newer record.
bool TickAverages::needsFullRecompute(const DomTickQueue& ring, int32_t emaN, int32_t kamaN, double kamaPower,
                                      std::size_t averagesSize) const {
  const auto capacity = static_cast<uint64_t>(ring.capacity());
  return &ring != averagedRing_ || emaN != averagedEmaN_ || kamaN != averagedKamaN_ ||
         kamaPower != averagedKamaPower_ || averagesSize != capacity || !lastAveragedTick_ ||
         lastAveragedSlot_ >= capacity || ring.ring[lastAveragedSlot_] != lastAveragedTick_;
}

void TickAverages::update(const DomTickQueue& ring, int32_t emaN, int32_t kamaN, double kamaPower,
                          std::vector<double>& ema, std::vector<double>& kama) {
  const auto capacity = static_cast<uint64_t>(ring.capacity());
  const auto head = static_cast<uint64_t>(ring.head);
  uint64_t start = 0;
  if (needsFullRecompute(ring, emaN, kamaN, kamaPower, std::min(ema.size(), kama.size()))) {
    averagedEmaN_ = emaN;
    averagedKamaN_ = kamaN;
    averagedKamaPower_ = kamaPower;
    lastEma_ = lastKama_ = 0;
    averagedTickCount_ = 0;
    averagePriceHistory_.clear();
    averagedRing_ = &ring;
    lastAveragedTick_.reset();
    ema.assign(capacity, kNaN);
    kama.assign(capacity, kNaN);
  } else {
    // Turns the slot back into a distance from the oldest tick, plus one. With capacity 8, head 6
    // and last slot 1 it is (8 + 1 - 6) % 8 + 1 = 4. Adding the capacity first keeps the unsigned
    // difference from wrapping.
    start = (capacity + lastAveragedSlot_ - head) % capacity + 1;
  }
  for (uint64_t i = start; i < static_cast<uint64_t>(ring.count); ++i) {
    const uint64_t slot = (i + head) % capacity;
    const std::shared_ptr<const DomTickRecord>& record = ring.ring[slot];
    if (!record) continue;
    const auto [e, k] = computeTickAverages(*record);
    ema[slot] = e;
    kama[slot] = k;
    lastAveragedTick_ = record;
    lastAveragedSlot_ = slot;
  }
}

std::pair<double, double> TickAverages::computeTickAverages(const DomTickRecord& tick) {
  double price = tick.lastPrice;
  if (price == 0) price = (tick.bestBid + tick.bestAsk) / 2;
  if (price == 0 || std::isnan(price)) return {kNaN, kNaN};
  // The history must cover the longer need: periods 20 and 10 keep max(3 * 10, 20) = 30 prices.
  const int64_t window = std::max<int64_t>(3 * static_cast<int64_t>(averagedKamaN_), averagedEmaN_);
  if (window >= 1) {
    averagePriceHistory_.push_back(price);
    if (averagePriceHistory_.size() > static_cast<std::size_t>(window)) averagePriceHistory_.pop_front();
  }
  std::pair<double, double> out{kNaN, kNaN};
  if (averagedEmaN_ >= 2) out.first = lastEma_ = exponentialAverage();
  if (averagedKamaN_ >= 2) out.second = lastKama_ = adaptiveAverage();
  ++averagedTickCount_;
  return out;
}

// Dividing by the sum of the weights corrects for a short history: with period 3 and prices 10, 20
// it is (20 + 0.5 * 10) / 1.5 = 16.67.
double TickAverages::exponentialAverage() const {
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(averagedEmaN_), averagePriceHistory_.size());
  const double alpha = 2.0 / (averagedEmaN_ + 1.0), g = 1 - alpha;
  double sum = 0, weight = 1;
  for (std::size_t j = 0; j < n; ++j, weight *= g) sum += weight * averagePriceHistory_[averagePriceHistory_.size() - 1 - j];
  const double norm = (1 - std::pow(g, static_cast<double>(n))) / alpha;
  return norm > 0 ? sum / norm : averagePriceHistory_.back();
}

// The running mean of the first k prices seeds the value. After that, a straight move (ratio 1)
// gives a base of 2/3 and a directionless one (ratio 0) gives 2/31, so noise hardly moves the
// average.
double TickAverages::adaptiveAverage() const {
  const double power = averagedKamaPower_ >= 1 && averagedKamaPower_ <= 10 ? averagedKamaPower_ : 2;
  const auto k = static_cast<std::size_t>(averagedKamaN_);
  const std::size_t m = std::min(3 * k, averagePriceHistory_.size());
  const auto q = [&](std::size_t i) { return averagePriceHistory_[averagePriceHistory_.size() - m + i]; };
  double value = 0, sum = 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (i < k) {
      sum += q(i);
      value = sum / static_cast<double>(i + 1);
      continue;
    }
    double path = 0;
    for (std::size_t j = i - k + 1; j <= i; ++j) path += std::fabs(q(j) - q(j - 1));
    const double ratio = path == 0 ? 0 : std::fabs(q(i) - q(i - k)) / path;
    const double base = ratio * kFastMinusSlow + kSlow;
    const double constant = power == 2 ? base * base : std::pow(base, power);
    value += (q(i) - value) * constant;
  }
  return value;
}

}  // namespace chart::model
