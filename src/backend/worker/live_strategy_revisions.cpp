// The noted revision counters, by worker and strategy id, under one lock (noted on the run loops,
// read by the database-query thread).

#include "backend/worker/live_strategy_revisions.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace {

using Key = std::pair<const CTPAccountWorker*, int64_t>;

std::mutex g_mutex;
std::map<Key, int32_t> g_revisions;  // guarded by g_mutex

}  // namespace

void raiseStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy) {
  const int32_t revision = ++strategy.revision;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_revisions[Key{&worker, strategy.id}] = revision;
}

void continueStrategyRevision(const CTPAccountWorker& worker, FutureStrategy& strategy) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_revisions.find(Key{&worker, strategy.id});
  if (it != g_revisions.end() && it->second > strategy.revision) strategy.revision = it->second;
}

void forgetStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_revisions.erase(Key{&worker, strategyId});
}

void forgetStrategyRevisions(const CTPAccountWorker& worker) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_revisions.erase(g_revisions.lower_bound(Key{&worker, INT64_MIN}), g_revisions.upper_bound(Key{&worker, INT64_MAX}));
}

std::optional<int32_t> liveStrategyRevision(const CTPAccountWorker& worker, int64_t strategyId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_revisions.find(Key{&worker, strategyId});
  if (it == g_revisions.end()) return std::nullopt;
  return it->second;
}
