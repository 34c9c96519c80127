#include "transport/proxy/client_strategy_map.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

struct Entry {
  std::shared_ptr<FutureStrategy> strategy;
  ClientStrategyAnnex annex;
};

std::mutex& mapMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<int64_t, Entry>& entries() {
  static std::unordered_map<int64_t, Entry> map;
  return map;
}
thread_local uint8_t insideGuardedCall = 0;

[[noreturn]] void reentered() { throw std::logic_error("CLIENT_FUTURE_STRATEGY_MAP reentrancy detected"); }

// The map's mutex for an access outside the guarded calls; taken from inside one it would never come.
std::mutex& unguardedMutex() {
  if (insideGuardedCall != 0) reentered();
  return mapMutex();
}

// Runs work(entry) under the mutex and the thread's flag; true when the entry holds a strategy.
// A strategy handed out is a snapshot that is never written again: work that changes the strategy
// changes a copy of it (revise), which then takes the snapshot's place.
template <class F>
bool guarded(int64_t strategyId, F&& work) {
  if (insideGuardedCall != 0) reentered();
  insideGuardedCall = 1;
  struct Clear {
    ~Clear() { insideGuardedCall = 0; }
  } clear;
  std::lock_guard<std::mutex> lock(mapMutex());
  auto it = entries().find(strategyId);
  if (it == entries().end() || !it->second.strategy) return false;
  work(it->second);
  return true;
}

// The entry's strategy replaced by a copy that change() has edited.
template <class F>
void revise(Entry& e, F&& change) {
  auto next = std::make_shared<FutureStrategy>(*e.strategy);
  change(*next);
  e.strategy = std::move(next);
}

// The entry's strategy becomes a copy of the record. A record sent before a command's revision
// check (a broadcast on the stream, a copy a pane fetched) can come after the command's answer raised
// the local counter: it never takes the counter back, else the next command would carry a revision
// the back end has moved past and be refused as stale until something refreshed. A broadcast leaves
// the three trailing-stop values alone while the user edits them.
void takeRecord(Entry& e, const FutureStrategy& record, bool broadcast) {
  auto next = std::make_shared<FutureStrategy>();
  std::memcpy(static_cast<void*>(next.get()), &record, sizeof(FutureStrategy));
  if (const std::shared_ptr<FutureStrategy>& old = e.strategy) {
    next->revision = std::max(next->revision, old->revision);
    if (broadcast && e.annex.trailStopEditing != 0) {
      next->trail_stop_tick = old->trail_stop_tick;
      next->actual_init_stop_price = old->actual_init_stop_price;
      next->actual_trail_stop_price = old->actual_trail_stop_price;
    }
  }
  e.strategy = std::move(next);
}

}  // namespace

void storeClientStrategy(int64_t, std::shared_ptr<FutureStrategy> strategy) {
  if (!strategy) return;
  std::lock_guard<std::mutex> lock(unguardedMutex());
  takeRecord(entries()[strategy->id], *strategy, false);
}

std::shared_ptr<FutureStrategy> getClientFutureStrategy(int64_t strategyId) {
  std::lock_guard<std::mutex> lock(unguardedMutex());
  auto it = entries().find(strategyId);
  return it == entries().end() ? nullptr : it->second.strategy;
}

bool replaceClientStrategy(int64_t strategyId, const FutureStrategy& record) {
  return guarded(strategyId, [&](Entry& e) { takeRecord(e, record, true); });
}

bool bumpClientStrategyRevision(int64_t strategyId, int32_t expectedRevision) {
  return guarded(strategyId, [&](Entry& e) {
    if (e.strategy->revision == expectedRevision) revise(e, [](FutureStrategy& s) { ++s.revision; });
  });
}

bool setClientStrategyTrailStopEditing(int64_t strategyId, bool editing) {
  return guarded(strategyId, [&](Entry& e) { e.annex.trailStopEditing = editing ? 1 : 0; });
}

std::vector<std::pair<int64_t, int64_t>> purgeClientStrategiesOfAccountWithCombos(const char* accountId) {
  std::vector<std::pair<int64_t, int64_t>> removed;
  if (accountId == nullptr || accountId[0] == '\0') return removed;
  std::lock_guard<std::mutex> lock(unguardedMutex());
  for (auto it = entries().begin(); it != entries().end();) {
    const auto& s = it->second.strategy;
    if (s && std::strncmp(s->account_id, accountId, sizeof s->account_id) == 0) {
      removed.emplace_back(it->first, s->multileg_contract_id);
      it = entries().erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

std::vector<int64_t> purgeClientStrategiesOfAccount(const char* accountId) {
  std::vector<int64_t> ids;
  for (const auto& [id, combo] : purgeClientStrategiesOfAccountWithCombos(accountId)) ids.push_back(id);
  return ids;
}

bool withClientStrategy(int64_t strategyId, const std::function<void(FutureStrategy&, ClientStrategyAnnex&)>& work) {
  return guarded(strategyId, [&](Entry& e) { revise(e, [&](FutureStrategy& s) { work(s, e.annex); }); });
}

bool readClientStrategy(int64_t strategyId, const std::function<void(const FutureStrategy&, ClientStrategyAnnex&)>& work) {
  return guarded(strategyId, [&](Entry& e) { work(*e.strategy, e.annex); });
}

const FutureStrategy* heldClientStrategy(int64_t strategyId) {
  if (insideGuardedCall == 0) return nullptr;
  const auto it = entries().find(strategyId);
  return it == entries().end() ? nullptr : it->second.strategy.get();
}

bool clientStrategyAnnex(int64_t strategyId, ClientStrategyAnnex* out) {
  std::lock_guard<std::mutex> lock(unguardedMutex());
  auto it = entries().find(strategyId);
  if (it == entries().end() || !it->second.strategy) return false;
  if (out) *out = it->second.annex;
  return true;
}

void forEachClientFutureStrategy(const std::function<void(const FutureStrategy*)>& callback) {
  if (!callback) return;
  std::vector<std::pair<int64_t, std::shared_ptr<FutureStrategy>>> held;
  {
    std::lock_guard<std::mutex> lock(unguardedMutex());
    held.reserve(entries().size());
    for (const auto& [id, e] : entries())
      if (e.strategy) held.emplace_back(id, e.strategy);
  }
  std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [id, strategy] : held) callback(strategy.get());
}

namespace {

// The price a held lot is marked at: a long at the bid, a short at the ask.
bool markPrice(const QKTick& tick, int lots, double& out) {
  out = lots > 0 ? tick.bidPrice1 : tick.askPrice1;
  return std::isfinite(out) && out != 0 && out != DBL_MAX;
}

struct Marks {
  double held = 0, whole = 0;
  double legs[4][2] = {};
};

// The strategy's results at the legs' prices; false when a held leg has no price or no multiplier.
bool markStrategy(const FutureStrategy& s, const StrategyLegTick& tickOf, bool fees, Marks& m) {
  const int legs = std::clamp(s.leg_count, 0, kStrategyMaxLegs);
  m.whole = s.accumulate_amount;
  for (int i = 0; i < legs; ++i) {
    const FutureStrategyLeg& leg = s.legs[i];
    const int lots = leg.accumulate_quantity;
    double value = 0;
    if (lots != 0) {
      QKTick tick{};
      double price = 0;
      if (!(leg.multiplier > 0) || !tickOf(s, leg, tick) || !markPrice(tick, lots, price)) return false;
      value = lots * price * leg.multiplier;
    }
    m.held += value + leg.hold_accumulate_amount;
    m.whole += value;
    if (i < 4) {
      m.legs[i][0] = value + leg.hold_accumulate_amount - (fees ? leg.hold_accumulate_commission : 0.0);
      m.legs[i][1] = value + leg.accumulate_amount - (fees ? leg.accumulate_commission : 0.0);
    }
  }
  if (fees) {
    m.held -= s.hold_accumulate_commission;
    m.whole -= s.accumulate_commission;
  }
  return true;
}

bool holdsLots(const FutureStrategy& s) {
  for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs); ++i)
    if (s.legs[i].accumulate_quantity != 0) return true;
  return false;
}

}  // namespace

int markClientStrategies(const StrategyLegTick& tickOf, bool fees, int64_t strategyId) {
  if (!tickOf) return 0;
  std::vector<std::shared_ptr<FutureStrategy>> held;
  {
    std::lock_guard<std::mutex> lock(unguardedMutex());
    if (strategyId != 0) {
      const auto it = entries().find(strategyId);
      if (it != entries().end() && it->second.strategy) held.push_back(it->second.strategy);
    } else {
      for (const auto& [id, e] : entries())
        if (e.strategy && holdsLots(*e.strategy)) held.push_back(e.strategy);
    }
  }
  int marked = 0;
  for (const std::shared_ptr<FutureStrategy>& s : held) {
    Marks m;
    const bool priced = markStrategy(*s, tickOf, fees, m);
    const int legs = std::clamp(s->leg_count, 0, 4);
    // Written only while the map still holds the strategy that was marked: a summary taken meanwhile
    // brought other lots, and the next mark takes them.
    guarded(s->id, [&](Entry& e) {
      if (e.strategy != s) return;
      e.annex.markedAtTicks = priced ? 1 : 0;
      if (!priced) return;
      e.annex.floatProfitShown = m.held;
      e.annex.closeProfitShown = m.whole;
      for (int i = 0; i < legs; ++i) {
        e.annex.legShown[i][0] = m.legs[i][0];
        e.annex.legShown[i][1] = m.legs[i][1];
      }
      ++marked;
    });
  }
  return marked;
}

std::vector<int64_t> clearClientStrategies() {
  std::vector<int64_t> ids;
  std::lock_guard<std::mutex> lock(unguardedMutex());
  for (const auto& [id, e] : entries()) ids.push_back(id);
  entries().clear();
  std::sort(ids.begin(), ids.end());
  return ids;
}
