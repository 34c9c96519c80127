#pragma once
// The resting orders of one instrument as a tick meets them: plain orders of the instrument by side
// and price (bids best first, asks best first), and combinations with a leg on the instrument. A tick
// gathers only the plain orders its prices can move (a cross, a trade at or through the price, a shown
// level at or inside the price) and every combination, in the order resting orders meet a tick
// (session key, then OrderRef). Finished orders are dropped lazily. Guarded by the owner's
// ordersMutex_. `Record` is the trader object's order record (order, queueAhead, isFinished()).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "paperctp/paper_keys.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

// The lowest buy price a tick can move: a cross of the ask, or (with a last price) a trade at or
// through the price or a shown bid level at or below it. False when the tick moves no buy order.
bool buyFloorOf(const CThostFtdcDepthMarketDataField& tick, double& floor);
// The highest sell price a tick can move, the mirror of buyFloorOf.
bool sellCeilingOf(const CThostFtdcDepthMarketDataField& tick, double& ceiling);

// The order in which resting orders meet a tick: session key, then OrderRef.
template <class Record>
bool restingBefore(const Record* a, const Record* b) {
  if (a->order.FrontID != b->order.FrontID || a->order.SessionID != b->order.SessionID) {
    const std::string ka = makeSessionKey(a->order.FrontID, a->order.SessionID);
    const std::string kb = makeSessionKey(b->order.FrontID, b->order.SessionID);
    if (ka != kb) return ka < kb;
  }
  return std::atol(a->order.OrderRef) < std::atol(b->order.OrderRef);
}

template <class Record>
class RestingBook {
 public:
  // Adds a live order; `plain` when the order is of this instrument itself, else a combination.
  void add(Record* record, bool plain) {
    if (!plain) insertInOrder(combinations_, record);
    else if (record->order.Direction == '0') insertInOrder(bids_[record->order.LimitPrice], record);
    else insertInOrder(asks_[record->order.LimitPrice], record);
    if (++addsSinceSweep_ >= kAddsPerSweep) sweep();
  }

  // Appends to `out` the orders the tick can move, in the order they meet it.
  void gather(const CThostFtdcDepthMarketDataField& tick, std::vector<Record*>& out) const {
    const std::size_t first = out.size();
    double floor = 0, ceiling = 0;
    if (buyFloorOf(tick, floor))
      for (auto it = bids_.begin(); it != bids_.end() && it->first >= floor - kReach; ++it)
        out.insert(out.end(), it->second.begin(), it->second.end());
    if (sellCeilingOf(tick, ceiling))
      for (auto it = asks_.begin(); it != asks_.end() && it->first <= ceiling + kReach; ++it)
        out.insert(out.end(), it->second.begin(), it->second.end());
    out.insert(out.end(), combinations_.begin(), combinations_.end());
    if (out.size() - first > 1)
      std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), restingBefore<Record>);
  }

  // The volume still to trade of the plain orders on the side at the price, other than `except`,
  // that have a place in the queue.
  int queuedVolumeAt(char direction, double price, const Record* except) const {
    int volume = 0;
    auto add = [&](double levelPrice, const Level& level) {
      if (std::fabs(levelPrice - price) >= 1e-8) return;
      for (const Record* o : level)
        if (o != except && !o->isFinished() && o->queueAhead >= 0) volume += o->order.VolumeTotal;
    };
    if (direction == '0') {
      for (auto it = bids_.lower_bound(price + kReach); it != bids_.end() && it->first > price - kReach; ++it)
        add(it->first, it->second);
    } else {
      for (auto it = asks_.lower_bound(price - kReach); it != asks_.end() && it->first < price + kReach; ++it)
        add(it->first, it->second);
    }
    return volume;
  }

  // Drops the finished orders at the prices the tick can move and among the combinations.
  void dropFinished(const CThostFtdcDepthMarketDataField& tick) {
    double floor = 0, ceiling = 0;
    if (buyFloorOf(tick, floor)) dropFinishedIn(bids_, bids_.begin(), bids_.upper_bound(floor - kReach));
    if (sellCeilingOf(tick, ceiling)) dropFinishedIn(asks_, asks_.begin(), asks_.upper_bound(ceiling + kReach));
    std::erase_if(combinations_, [](const Record* r) { return r->isFinished(); });
  }

  bool empty() const { return bids_.empty() && asks_.empty() && combinations_.empty(); }

 private:
  using Level = std::vector<Record*>;
  // Wider than every price tolerance of the matching, so a price the matching calls equal is gathered.
  static constexpr double kReach = 1e-7;
  // A full sweep of finished orders after this many additions keeps cancelled orders at prices no
  // tick reaches from piling up.
  static constexpr std::size_t kAddsPerSweep = 256;

  static void insertInOrder(Level& level, Record* record) {
    std::erase_if(level, [](const Record* r) { return r->isFinished(); });
    level.insert(std::upper_bound(level.begin(), level.end(), record, restingBefore<Record>), record);
  }
  template <class Levels>
  static void dropFinishedIn(Levels& levels, typename Levels::iterator from, typename Levels::iterator to) {
    while (from != to) {
      std::erase_if(from->second, [](const Record* r) { return r->isFinished(); });
      from = from->second.empty() ? levels.erase(from) : std::next(from);
    }
  }
  void sweep() {
    addsSinceSweep_ = 0;
    dropFinishedIn(bids_, bids_.begin(), bids_.end());
    dropFinishedIn(asks_, asks_.begin(), asks_.end());
    std::erase_if(combinations_, [](const Record* r) { return r->isFinished(); });
  }

  std::map<double, Level, std::greater<>> bids_;
  std::map<double, Level> asks_;
  Level combinations_;
  std::size_t addsSinceSweep_ = 0;
};

}  // namespace paperCTP
