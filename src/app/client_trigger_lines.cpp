/*
 * Keeps the shared registry of trigger lines and its strategy index in step under one mutex. A
 * line is registered, later marked deleted, and removed by a purge once its mark is old enough;
 * lookups still find it in between. The public operations take the lock themselves, except the
 * unregister function, which relies on its caller's lock because the mutex is not recursive and
 * both registering and purging call it while holding it.
 */
#include "app/client_trigger_lines.h"

#include <vector>

namespace {

// Holds the registry's mutex for a scope with the thread's lock depth raised around it.
class RegistryLock {
 public:
  explicit RegistryLock(ClientTriggerLineRegistry& r) : depthGuard_(), lock_(r.mutex) {}

 private:
  struct DepthGuard {
    DepthGuard() { ++threadLockDepth(); }
    ~DepthGuard() { decrementThreadLockDepth(); }
  };
  DepthGuard depthGuard_;  // constructed first, destroyed last: the depth covers the whole hold
  std::lock_guard<std::mutex> lock_;
};

}  // namespace

ClientTriggerLineRegistry& clientTriggerLines() {
  static ClientTriggerLineRegistry registry;
  return registry;
}

int32_t& threadLockDepth() {
  thread_local int32_t depth = 0;
  return depth;
}

void decrementThreadLockDepth() { --threadLockDepth(); }

void registerTriggerLine(std::shared_ptr<TriggerOrder> line) {
  if (!line) return;
  ClientTriggerLineRegistry& r = clientTriggerLines();
  RegistryLock lock(r);
  const auto id = static_cast<uint64_t>(line->id);
  // Drops the old entry from both indexes first; overwriting lines[id] alone would leave the id in
  // the old line's strategy set.
  if (r.lines.count(id) != 0) unregisterTriggerLine(id);
  // Read before the move below empties `line`.
  const auto strategy = static_cast<uint64_t>(line->strategy_id);
  r.lines[id] = ClientTriggerLineEntry{std::move(line), false, 0};
  if (strategy != 0) r.byStrategy[strategy].insert(id);
}

bool markTriggerLineDeleted(uint64_t id, int32_t now) {
  ClientTriggerLineRegistry& r = clientTriggerLines();
  RegistryLock lock(r);
  auto it = r.lines.find(id);
  if (it == r.lines.end()) return false;
  it->second.deleted = true;
  it->second.deletedAt = now;
  return true;
}

std::shared_ptr<TriggerOrder> findTriggerLine(uint64_t id) {
  ClientTriggerLineRegistry& r = clientTriggerLines();
  RegistryLock lock(r);
  auto it = r.lines.find(id);
  return it == r.lines.end() ? nullptr : it->second.line;
}

void unregisterTriggerLine(uint64_t id) {
  ClientTriggerLineRegistry& r = clientTriggerLines();
  auto it = r.lines.find(id);
  if (it == r.lines.end()) return;
  // Copied out before the erase, which may release the last reference to the line.
  const uint64_t strategy = it->second.line ? static_cast<uint64_t>(it->second.line->strategy_id) : 0;
  r.lines.erase(it);
  if (strategy == 0) return;
  auto s = r.byStrategy.find(strategy);
  if (s == r.byStrategy.end()) return;
  s->second.erase(id);
  if (s->second.empty()) r.byStrategy.erase(s);
}

int purgeDeletedTriggerLines(int32_t now) {
  ClientTriggerLineRegistry& r = clientTriggerLines();
  RegistryLock lock(r);
  // Ids are gathered first because erasing inside the walk would invalidate its iterator. A line
  // marked at 100 survives a purge at 159 and goes at 160.
  std::vector<uint64_t> expired;
  for (const auto& [id, entry] : r.lines)
    if (entry.deleted && static_cast<int64_t>(now) - entry.deletedAt > 59) expired.push_back(id);
  for (uint64_t id : expired) unregisterTriggerLine(id);
  return static_cast<int>(expired.size());
}
