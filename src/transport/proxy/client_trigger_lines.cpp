#include "transport/proxy/client_trigger_lines.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace {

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
thread_local int nesting = 0;

struct Locked {
  Locked() : lock((check(), registryMutex())) { ++nesting; }
  ~Locked() { --nesting; }
  static void check() {
    if (nesting != 0) throw std::logic_error("client trigger-line registry reentrancy detected");
  }
  std::lock_guard<std::mutex> lock;
};

}  // namespace

std::shared_ptr<TriggerOrder> getClientTriggerLine(int64_t id) {
  Locked l;
  auto it = entries().find(id);
  return it == entries().end() || it->second.deleted ? nullptr : it->second.line;
}

void upsertClientTriggerLine(std::shared_ptr<TriggerOrder> line) {
  if (!line) return;
  Locked l;
  Entry& e = entries()[line->id];
  e.line = std::move(line);
  e.deleted = false;
  e.stamp = 0;
}

bool insertClientTriggerLineIfAbsent(std::shared_ptr<TriggerOrder> line) {
  if (!line) return false;
  Locked l;
  return entries().try_emplace(line->id, Entry{std::move(line), false, 0}).second;
}

bool withClientTriggerLine(int64_t id, const std::function<void(TriggerOrder&)>& work) {
  Locked l;
  auto it = entries().find(id);
  if (it == entries().end() || !it->second.line) return false;
  work(*it->second.line);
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
  std::size_t n = 0;
  for (auto it = entries().begin(); it != entries().end();) {
    const auto& line = it->second.line;
    if (line && std::strncmp(line->account_id, accountId, sizeof line->account_id) == 0) {
      it = entries().erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

void resetClientTriggerLines() {
  Locked l;
  entries().clear();
}
