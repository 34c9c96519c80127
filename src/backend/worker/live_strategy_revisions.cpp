// The noted revision counters and the sessions that raised them, by worker and strategy (trigger line)
// id, under one lock (noted on the run loops, read by the database-query thread).

#include "backend/worker/live_strategy_revisions.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <utility>

#include "core/strategy_trigger_line.h"

namespace {

using Key = std::pair<const CTPAccountWorker*, int64_t>;

// The counter after the last raise, and the run of raises by one session that it ends: from
// `runFrom` to `revision`, all by `session`.
struct Noted {
  int32_t revision = 0;
  int32_t runFrom = 0;
  uint64_t session = 0;
};

std::mutex g_mutex;
std::map<Key, Noted> g_strategies;  // guarded by g_mutex
std::map<Key, Noted> g_lines;       // guarded by g_mutex

// Raises the object's (strategy's or line's) counter by 1 and notes the raise's session.
template <class Revised>
void noteRaise(std::map<Key, Noted>& map, const CTPAccountWorker& worker, Revised& object, uint64_t session) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Noted& n = map[Key{&worker, object.id}];
  const int32_t before = object.revision;
  const bool sameRun = session != 0 && n.session == session && n.revision == before;
  if (!sameRun) {
    n.runFrom = before;
    n.session = session;
  }
  n.revision = object.revision = before + 1;
}

// Whether a command of the session that read `expected` finds the object as it read it, but for raises
// of its own session.
template <class Revised>
bool current(const std::map<Key, Noted>& map, const CTPAccountWorker& worker, const Revised& object, int32_t expected,
             uint64_t session) {
  const int32_t now = object.revision;
  if (expected == now) return true;
  if (session == 0) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = map.find(Key{&worker, object.id});
  if (it == map.end()) return false;
  const Noted& n = it->second;
  return n.session == session && n.revision == now && expected >= n.runFrom && expected < now;
}

}  // namespace

void raiseStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy, uint64_t session) {
  noteRaise(g_strategies, worker, strategy, session);
}

bool strategyRevisionCurrent(const CTPAccountWorker& worker, const FutureStrategy& strategy, int32_t expected,
                             uint64_t session) {
  return current(g_strategies, worker, strategy, expected, session);
}

void raiseTriggerLineRevision(const CTPAccountWorker& worker, StrategyTriggerLine& line, uint64_t session) {
  noteRaise(g_lines, worker, line, session);
}

bool triggerLineRevisionCurrent(const CTPAccountWorker& worker, const StrategyTriggerLine& line, int32_t expected,
                                uint64_t session) {
  return current(g_lines, worker, line, expected, session);
}

void continueStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_strategies.find(Key{&worker, strategy.id});
  if (it != g_strategies.end() && it->second.revision > strategy.revision) strategy.revision = it->second.revision;
}

void forgetStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_strategies.erase(Key{&worker, strategyId});
}

void forgetStrategyRevisions(const CTPAccountWorker& worker) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (std::map<Key, Noted>* map : {&g_strategies, &g_lines})
    map->erase(map->lower_bound(Key{&worker, INT64_MIN}), map->upper_bound(Key{&worker, INT64_MAX}));
}

std::optional<int32_t> liveStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_strategies.find(Key{&worker, strategyId});
  if (it == g_strategies.end()) return std::nullopt;
  return it->second.revision;
}
