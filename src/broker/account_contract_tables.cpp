#include "broker/account_contract_tables.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_registryMutex;  // guards the registry pointer only
AccountContractTableRegistry* g_registry = nullptr;

}  // namespace

AccountContractTableRegistry& accountContractTables() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (!g_registry) g_registry = new AccountContractTableRegistry();
  return *g_registry;
}

FIX_STRING_OBJECT_POOL_MAP* copyContractTable(const FIX_STRING_OBJECT_POOL_MAP* source) {
  if (!source) return nullptr;
  auto* copy = new FIX_STRING_OBJECT_POOL_MAP(source->capacity());
  const ContractTradeInfo* records = source->records();
  for (int i = 0; i < source->used(); ++i) {
    const ContractTradeInfo& r = records[i];
    char code[sizeof r.contract + 1] = {};
    std::memcpy(code, r.contract, sizeof r.contract);
    // Only the record the index points at is current; an older one of a re-acquired code is skipped.
    if (!code[0] || source->find(code) != &r) continue;
    if (ContractTradeInfo* dst = copy->acquire(code)) *dst = r;
  }
  return copy;
}

bool storeAccountContractTable(const char* accountId, FIX_STRING_OBJECT_POOL_MAP* table) {
  AccountContractTableRegistry::Key key(accountId);
  return accountContractTables().apply([&](auto& map) {
    auto it = map.find(key);
    if (it == map.end()) {
      map.emplace(key, table);
      return false;
    }
    delete it->second;
    it->second = table;
    return true;
  });
}

FIX_STRING_OBJECT_POOL_MAP* findAccountContractTable(const char* accountId) {
  return accountContractTables().find(AccountContractTableRegistry::Key(accountId));
}

void freeAccountContractTables() {
  AccountContractTableRegistry* registry;
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    registry = g_registry;
    g_registry = nullptr;
  }
  if (!registry) return;
  registry->clear();
  delete registry;
}
