#pragma once
// The front end's registry of trigger lines: line id → the mirrored line, a deleted mark with its
// time, and a second index from strategy id to the ids of its lines. A deleted line stays, with its
// record alive, until a purge finds it deleted for more than 59 seconds. Messages about a line carry
// its id; the UI thread looks the line up here when it handles them.
//
// One mutex guards both indexes. Every holder raises the calling thread's lock depth before locking
// and lowers it after unlocking (also when the locked section ends by an exception), so code can ask
// whether this thread is inside the registry. Any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/strategy_trigger_line.h"

using TriggerOrder = StrategyTriggerLine;

struct ClientTriggerLineEntry {
  std::shared_ptr<TriggerOrder> line;
  bool deleted = false;
  int32_t deletedAt = 0;  // seconds of the C clock
};

struct ClientTriggerLineRegistry {
  std::mutex mutex;
  std::unordered_map<uint64_t, ClientTriggerLineEntry> lines;
  std::unordered_map<uint64_t, std::unordered_set<uint64_t>> byStrategy;
};

ClientTriggerLineRegistry& clientTriggerLines();

// The calling thread's lock depth of the registry.
int32_t& threadLockDepth();
void decrementThreadLockDepth();

// Stores (or replaces) the line under its id and indexes it under its strategy.
void registerTriggerLine(std::shared_ptr<TriggerOrder> line);
// Marks the line deleted at `now`; false for an unknown id.
bool markTriggerLineDeleted(uint64_t id, int32_t now);
// A shared copy of the line (deleted ones included), or null.
std::shared_ptr<TriggerOrder> findTriggerLine(uint64_t id);

// Removes the line from both indexes; the caller holds the registry's mutex. Unknown ids change nothing.
void unregisterTriggerLine(uint64_t id);
// Removes the lines deleted more than 59 s before `now`; the number removed.
int purgeDeletedTriggerLines(int32_t now);
