#pragma once
// AcctRegistry: the back end's cache of trading-account records. A cached record is returned at once;
// otherwise the record is loaded from the program database and cached. While the local simulated CTP
// is enabled, the simulated accounts ("PAPERCTP" and those conf/backend.json adds) are made up in
// memory. Records stay cached (owned by the registry) until shut-down destroys them all.
//
// One mutex guards the map; loads and record construction run outside it, so a slow database never
// blocks cache hits. Two threads acquiring the same id may both load; the first insertion stays.

#include <functional>
#include <memory>
#include <string>

#include "shared/records/ctp_account.h"

// Loads one account by id from the program database (with its risk options); null when not found.
using AccountRecordLoader = std::function<std::unique_ptr<CTPAccount>(const char* accountId)>;

class AcctRegistry {
 public:
  // Cache only; null for a null or empty id or an id never acquired.
  static CTPAccount* find(const char* accountId);
  // Cache, then the simulated accounts, then database. The record stays owned by the registry.
  static CTPAccount* acquire(const char* accountId);
  // Empties the cache (under the mutex) and destroys every record afterwards; returns the count.
  static std::size_t destroyAll();
  static std::size_t size();

  // Replaces the database loader (the program database's account rows by default; tests install
  // their own). An empty loader restores the default.
  static void setLoader(AccountRecordLoader loader);
};

// The record of a simulated account (PAPERCTP, or one of the further ones conf/backend.json names):
// id and investor the account id, its display name (GBK), broker "9999", kind 4, no password or other
// credential.
std::unique_ptr<CTPAccount> makePaperCtpAccount(const char* accountId = "PAPERCTP");
// The display name (UTF-8) of a simulated account: 模拟回测 for PAPERCTP, 模拟回测2, 模拟回测3 ... for
// the further ones in their configured order.
std::string paperAccountDisplayName(const char* accountId);

// The account exchange-kind lookup installed by bootstrap: asks the cache only.
bool accountExchangeTypeLookup(const char* accountId, int* exchangeType);

// Logs the bytes of an id that missed and every id of user_trade_account (diagnoses invisible
// differences such as trailing spaces).
void probeAccountMiss(const char* accountId);
