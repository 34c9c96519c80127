/*
 * Maps account ids to reference-counted contract tables in one process-wide map, touched only
 * under g_mutex. A login stores a table, readers take references out, and a release or the final
 * clear drops the map's own reference. Removed tables are moved into a local that outlives the
 * lock guard, so the mutex is already free when a last reference frees a table.
 */
#include "broker/account_contract_tables.h"

#include <mutex>
#include <unordered_map>

#include "core/fixed_string.h"

namespace {

using Key = zr_fixed_string<33>;
using Tables = std::unordered_map<Key, std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP>, zr_universal_hash, zr_universal_equal>;

std::mutex g_mutex;  // guards tables()
Tables& tables() {
  static auto* map = new Tables();
  return *map;  // never destroyed: threads may still look an account up while the process exits
}

}  // namespace

FIX_STRING_OBJECT_POOL_MAP* copyContractTable(const FIX_STRING_OBJECT_POOL_MAP* source) {
  return source ? source->shareCopy().release() : nullptr;
}

bool storeAccountContractTable(const char* accountId, FIX_STRING_OBJECT_POOL_MAP* table) {
  // Ownership passes here, before the lock and the map insertion, so the caller must neither
  // delete the table nor store it again.
  std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> incoming(table);
  std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> earlier;  // freed outside the lock
  std::lock_guard<std::mutex> lock(g_mutex);
  auto [it, added] = tables().try_emplace(Key(accountId), incoming);
  if (added) return false;
  earlier = std::move(it->second);
  it->second = std::move(incoming);
  return true;
}

std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> accountContractTableRef(const char* accountId) {
  if (accountId == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = tables().find(Key(accountId));
  return it == tables().end() ? nullptr : it->second;
}

FIX_STRING_OBJECT_POOL_MAP* findAccountContractTable(const char* accountId) {
  // The temporary reference dies with this statement, so the raw pointer by itself keeps nothing
  // alive.
  return accountContractTableRef(accountId).get();
}

bool releaseAccountContractTable(const char* accountId) {
  if (accountId == nullptr) return false;
  std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> released;  // freed outside the lock
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = tables().find(Key(accountId));
  if (it == tables().end()) return false;
  released = std::move(it->second);
  tables().erase(it);
  return true;
}

void freeAccountContractTables() {
  Tables old;  // freed outside the lock
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    old.swap(tables());
  }
}
