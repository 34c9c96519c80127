/*
 * Keeps two function-local static maps in step: line id to entry, and strategy id to the set of
 * its line ids. A Locked object guards every access, taken by the called function or by the one it
 * delegates to, and callbacks run while it is held. Deleting only marks an entry with a stamp;
 * both purges erase through unregisterTriggerLine, so that the two maps change together. Reads
 * hand out either the registered object, which later edits change in place, or a copy made under
 * the lock.
 */
#include "transport/proxy/client_trigger_lines.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// An entry made by operator[] starts without a line, which is why readers test line for null.
struct Entry {
  std::shared_ptr<TriggerOrder> line;
  bool deleted = false;
  int32_t stamp = 0;
};

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<int64_t, Entry>& entries() {
  static std::unordered_map<int64_t, Entry> map;
  return map;
}
// Strategy id to the ids of its lines; a strategy without lines has no entry.
std::unordered_map<int64_t, std::unordered_set<int64_t>>& byStrategy() {
  static std::unordered_map<int64_t, std::unordered_set<int64_t>> map;
  return map;
}
thread_local int nesting = 0;

struct Locked {
  // The comma operator runs check before the mutex is touched, since locking a std::mutex twice on
  // one thread is undefined. When check throws, the object was never built, so its destructor does
  // not lower the count.
  Locked() : lock((check(), registryMutex())) { ++nesting; }
  ~Locked() { --nesting; }
  static void check() {
    if (nesting != 0) throw std::logic_error("client trigger-line registry reentrancy detected");
  }
  std::lock_guard<std::mutex> lock;
};

// 0 stands for both no line and no strategy; index and unindex skip it, so such lines live in
// entries alone.
int64_t strategyOf(const Entry& e) { return e.line ? e.line->strategy_id : 0; }

void unindex(int64_t strategyId, int64_t id) {
  if (strategyId == 0) return;
  auto it = byStrategy().find(strategyId);
  if (it == byStrategy().end()) return;
  it->second.erase(id);
  if (it->second.empty()) byStrategy().erase(it);
}

void index(int64_t strategyId, int64_t id) {
  if (strategyId != 0) byStrategy()[strategyId].insert(id);
}

// Removes the line from both indexes; the caller holds the registry mutex.
void unregisterTriggerLine(int64_t id) {
  auto it = entries().find(id);
  if (it == entries().end()) return;
  // Read before the erase, which destroys the entry that holds it.
  const int64_t strategyId = strategyOf(it->second);
  entries().erase(it);
  unindex(strategyId, id);
}

}  // namespace

std::shared_ptr<TriggerOrder> getClientTriggerLine(int64_t id) {
  Locked l;
  auto it = entries().find(id);
  return it == entries().end() || it->second.deleted ? nullptr : it->second.line;
}

void forEachClientTriggerLine(const std::function<void(const TriggerOrder&)>& visit) {
  Locked l;
  for (const auto& [id, e] : entries())
    if (e.line && !e.deleted) visit(*e.line);
}

void upsertClientTriggerLine(std::shared_ptr<TriggerOrder> line) {
  if (!line) return;
  Locked l;
  const int64_t id = line->id;
  Entry& e = entries()[id];
  unindex(strategyOf(e), id);
  index(line->strategy_id, id);
  e.line = std::move(line);
  e.deleted = false;
  e.stamp = 0;
}

bool insertClientTriggerLineIfAbsent(std::shared_ptr<TriggerOrder> line) {
  if (!line) return false;
  Locked l;
  // Both ids are read first because the next statement moves the pointer away, even when the id
  // turns out to be taken.
  const int64_t id = line->id, strategyId = line->strategy_id;
  if (!entries().try_emplace(id, Entry{std::move(line), false, 0}).second) return false;
  index(strategyId, id);
  return true;
}

bool withClientTriggerLine(int64_t id, const std::function<void(TriggerOrder&)>& work) {
  Locked l;
  auto it = entries().find(id);
  if (it == entries().end() || !it->second.line) return false;
  const int64_t before = it->second.line->strategy_id;
  work(*it->second.line);
  if (it->second.line->strategy_id != before) {  // the work moved the line to another strategy
    unindex(before, id);
    index(it->second.line->strategy_id, id);
  }
  return true;
}

TriggerOrder copyOfClientTriggerLine(const TriggerOrder& line) {
  TriggerOrder copy;
  if (!withClientTriggerLine(line.id, [&copy](TriggerOrder& l) { copy = l; })) copy = line;
  return copy;
}

bool acceptClientTriggerLineEdit(const TriggerOrder& edited, TriggerOrder* unregistered) {
  const auto accept = [&edited](TriggerOrder& l) {
    l.trigged_action = edited.trigged_action;
    l.trigged_position = edited.trigged_position;
    // An edit sent at revision 4 lifts a line at 4 to 5, while a line already at 9 stays at 9.
    l.revision = std::max(l.revision, edited.revision + 1);
  };
  if (withClientTriggerLine(edited.id, accept)) return true;
  if (unregistered == nullptr) return false;
  accept(*unregistered);
  return true;
}

bool markClientTriggerLineDeleted(int64_t id, int32_t stamp) {
  Locked l;
  auto it = entries().find(id);
  if (it == entries().end()) return false;
  it->second.deleted = true;
  it->second.stamp = stamp;
  return true;
}

bool isClientTriggerLineDeleted(int64_t id) {
  Locked l;
  auto it = entries().find(id);
  return it != entries().end() && it->second.deleted;
}

std::size_t purgeClientTriggerLinesOfAccount(const char* accountId) {
  if (!accountId || !accountId[0]) return 0;
  Locked l;
  // Ids are collected first because erasing inside the range loop would invalidate its iterator.
  std::vector<int64_t> ids;
  for (const auto& [id, e] : entries())
    if (e.line && std::strncmp(e.line->account_id, accountId, sizeof e.line->account_id) == 0) ids.push_back(id);
  for (int64_t id : ids) unregisterTriggerLine(id);
  return ids.size();
}

std::size_t purgeDeletedTriggerLines(int64_t now) {
  Locked l;
  // With a stamp of 1000, a purge at 1059 keeps the entry and one at 1060 removes it.
  std::vector<int64_t> ids;
  for (const auto& [id, e] : entries())
    if (e.deleted && now - e.stamp > 59) ids.push_back(id);
  for (int64_t id : ids) unregisterTriggerLine(id);
  return ids.size();
}

namespace {

// The caller holds the registry mutex.
std::vector<int64_t> sortedIdsOf(int64_t strategyId) {
  std::vector<int64_t> ids;
  // find, unlike operator[], leaves no empty set behind for a strategy without lines.
  auto it = byStrategy().find(strategyId);
  if (it != byStrategy().end()) ids.assign(it->second.begin(), it->second.end());
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

std::vector<int64_t> clientTriggerLineIdsOfStrategy(int64_t strategyId) {
  Locked l;
  return sortedIdsOf(strategyId);
}

namespace {

// The strategy's live lines in ascending id order: the registered ones, or copies taken under the lock.
std::vector<std::shared_ptr<TriggerOrder>> liveLinesOf(int64_t strategyId, bool copies) {
  std::vector<std::shared_ptr<TriggerOrder>> lines;
  if (strategyId == 0) return lines;
  // Ids and lines are read under one lock, so the list belongs to a single state of the registry.
  Locked l;
  const std::vector<int64_t> ids = sortedIdsOf(strategyId);
  lines.reserve(ids.size());
  for (int64_t id : ids) {
    auto it = entries().find(id);
    if (it == entries().end() || !it->second.line || it->second.deleted) continue;
    lines.push_back(copies ? std::make_shared<TriggerOrder>(*it->second.line) : it->second.line);
  }
  return lines;
}

}  // namespace

std::vector<std::shared_ptr<TriggerOrder>> getClientTriggerLinesOfStrategy(int64_t strategyId) {
  return liveLinesOf(strategyId, false);
}

std::shared_ptr<TriggerOrder> snapshotOfClientTriggerLine(int64_t id) {
  Locked l;
  auto it = entries().find(id);
  if (it == entries().end() || !it->second.line || it->second.deleted) return nullptr;
  return std::make_shared<TriggerOrder>(*it->second.line);
}

std::vector<std::shared_ptr<TriggerOrder>> snapshotOfClientTriggerLinesOfStrategy(int64_t strategyId) {
  return liveLinesOf(strategyId, true);
}

void resetClientTriggerLines() {
  Locked l;
  entries().clear();
  byStrategy().clear();
}
