/*
 * Caches one record per account id for the whole process and creates records on demand. acquire
 * looks in the cache first, then builds a paper account from the configuration, then asks the
 * installed loader or, without one, the program database. Both ways of creating a record end in
 * insertOrExisting, which settles races between threads. Callers get plain pointers that the cache
 * owns and that stay valid until destroyAll. A miss writes the id and the table's rows to the
 * trace.
 */
#include "backend/acct_registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "backend/backend_config.h"
#include "shared/records/wire_records.h"
#include "shared/runtime/worker_trace.h"
#include "core/code_page.h"
#include "db/cppsqlite3.h"
#include "db/option_data.h"
#include "db/program_database.h"
#include "db/trade_account_data.h"

namespace {

// The two mutexes are never held together, and neither is held while a record is loaded.
struct Cache {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<CTPAccount>> map;  // guarded by mutex
  std::mutex loaderMutex;
  AccountRecordLoader loader;  // guarded by loaderMutex
};

Cache& cache() {
  static Cache* c = new Cache();  // lives to process exit; records are destroyed by destroyAll
  return *c;
}

// Inserts unless present; returns the cached record (the new one is destroyed when it lost the race).
CTPAccount* insertOrExisting(const std::string& id, std::unique_ptr<CTPAccount> rec, bool* inserted) {
  // Two threads can load the same id at once. The first to insert wins and the other gets that
  // record, so all callers share one address per id.
  std::unique_ptr<CTPAccount> loser;
  CTPAccount* result;
  {
    std::lock_guard<std::mutex> lk(cache().mutex);
    auto [it, ok] = cache().map.try_emplace(id, nullptr);
    if (ok) it->second = std::move(rec);
    else loser = std::move(rec);
    *inserted = ok;
    result = it->second.get();
  }
  return result;  // loser destroyed here, outside the lock
}

// The program database's account row with its risk options; a database error ends as a miss.
std::unique_ptr<CTPAccount> loadFromProgramDatabase(const char* accountId) {
  try {
    ProgramDatabase& pdb = programDatabase();
    std::unique_ptr<CTPAccount> a = loadTradeAccount(pdb, accountId);
    if (a) loadAccountRiskOptions(pdb, *a);
    return a;
  } catch (const CppSQLite3Exception& e) {
    workerTrace("[AcctRegistry] load id=%s failed: %s", accountId, e.errorMessage());
  } catch (...) {
    workerTrace("[AcctRegistry] load id=%s failed", accountId);
  }
  return nullptr;
}

}  // namespace

// Further paper accounts are numbered from 2: the entry at index 0 gets the suffix 2, index 1 gets
// 3. A null id or one not in the list gets the plain name.
std::string paperAccountDisplayName(const char* accountId) {
  const BackendConfig& c = backendConfig();
  for (int i = 0; accountId != nullptr && i < c.morePaperAccountCount && i < BackendConfig::kMaxMorePaperAccounts; ++i)
    if (std::strcmp(accountId, c.morePaperAccounts[i]) == 0) return "模拟回测" + std::to_string(i + 2);
  return "模拟回测";
}

// Only builds the record; acquire puts it in the cache. The display name is converted from UTF-8
// to the ANSI code page before it is stored.
std::unique_ptr<CTPAccount> makePaperCtpAccount(const char* accountId) {
  auto a = std::make_unique<CTPAccount>();
  copyFixedText(a->id, accountId);
  copyFixedText(a->account_name, utf8ToAcpString(paperAccountDisplayName(accountId)).c_str());
  copyFixedText(a->broker_id, "9999");
  copyFixedText(a->investor_id, accountId);
  a->exchange_type = 4;
  return a;
}

// Looks in the cache only and never loads; null means not acquired yet, not that the account does
// not exist.
CTPAccount* AcctRegistry::find(const char* accountId) {
  if (accountId == nullptr || *accountId == '\0') return nullptr;
  std::lock_guard<std::mutex> lk(cache().mutex);
  auto it = cache().map.find(accountId);
  return it == cache().map.end() ? nullptr : it->second.get();
}

// Misses are not remembered, so a later call for the same id searches again and finds an account
// added meanwhile.
CTPAccount* AcctRegistry::acquire(const char* accountId) {
  if (accountId == nullptr || *accountId == '\0') return nullptr;
  const std::string id(accountId);
  if (CTPAccount* hit = find(accountId)) {
    workerTrace("[AcctRegistry] acquire HIT(cache) id=%s", accountId);
    return hit;
  }
  bool inserted = false;
  // Comes before the loader, so while paper trading is enabled a configured paper id never reaches
  // the database. When it is disabled, the id is looked up like any other.
  if (isConfiguredPaperAccount(accountId) && isPaperCtpEnabled()) {
    CTPAccount* rec = insertOrExisting(id, makePaperCtpAccount(accountId), &inserted);
    if (inserted) workerTrace("[AcctRegistry] acquire %s: 合成回测账户(conf/backend.json paperctp 节)", accountId);
    return rec;
  }
  // The loader is copied so that it runs without loaderMutex; a slow load then blocks neither
  // setLoader nor find.
  AccountRecordLoader loader;
  {
    std::lock_guard<std::mutex> lk(cache().loaderMutex);
    loader = cache().loader;
  }
  // An installed loader replaces the database: if it returns null, the database is not tried for a
  // record.
  std::unique_ptr<CTPAccount> loaded = loader ? loader(accountId) : loadFromProgramDatabase(accountId);
  if (!loaded) {
    workerTrace("[AcctRegistry] acquire MISS(db) id=%s —— 库里没查到, 将回 AccountNotFound", accountId);
    probeAccountMiss(accountId);
    return nullptr;
  }
  workerTrace("[AcctRegistry] acquire LOAD(db) id=%s name=%s investor=%s ex=%d", accountId, loaded->account_name,
              loaded->investor_id, loaded->exchange_type);
  return insertOrExisting(id, std::move(loaded), &inserted);
}

// Swapping the map out keeps the lock short and runs the record destructors outside it. Every
// pointer from find or acquire is invalid afterwards, so their users must have finished first.
std::size_t AcctRegistry::destroyAll() {
  std::map<std::string, std::unique_ptr<CTPAccount>> taken;
  {
    std::lock_guard<std::mutex> lk(cache().mutex);
    taken.swap(cache().map);
  }
  const std::size_t n = taken.size();
  taken.clear();
  return n;
}

std::size_t AcctRegistry::size() {
  std::lock_guard<std::mutex> lk(cache().mutex);
  return cache().map.size();
}

// An empty loader brings back loading from the program database.
void AcctRegistry::setLoader(AccountRecordLoader loader) {
  std::lock_guard<std::mutex> lk(cache().loaderMutex);
  cache().loader = std::move(loader);
}

// Works on cached accounts only: false for one not yet acquired, and the output is then left
// untouched.
bool accountExchangeTypeLookup(const char* accountId, int* exchangeType) {
  CTPAccount* a = AcctRegistry::find(accountId);
  if (a == nullptr || exchangeType == nullptr) return false;
  *exchangeType = a->exchange_type;
  return true;
}

// accountId must not be null. The hex dump shows bytes that look alike or are invisible as text,
// such as a trailing space, for comparison with the stored ids.
void probeAccountMiss(const char* accountId) {
  const std::size_t len = std::strlen(accountId);
  char hex[81] = {0};
  // Covers the first 40 bytes: 80 digits and the terminator fill hex. The id A1 gives 4131. The
  // cast to unsigned char keeps bytes from 80 hex up at two digits where char is signed.
  for (std::size_t i = 0; i < len && i < 40; ++i)
    std::snprintf(hex + 2 * i, 3, "%02X", static_cast<unsigned>(static_cast<unsigned char>(accountId[i])));
  workerTrace("[AcctRegistry-PROBE] 入参 id: len=%zu hex=%s", len, hex);
  ProgramDatabase& pdb = programDatabase();
  try {
    std::lock_guard<DataAccessLock> lk(pdb.dataAccessLock);
    CppSQLite3Query q = pdb.db.execQuery("select id, user_id, account_name from user_trade_account order by rowid;");
    int row = 0;
    while (!q.eof()) {
      ++row;
      // Null columns are replaced by a text because strlen needs a string. Both pointers refer to
      // the current row, so they are traced before nextRow.
      const char* id = q.fieldIsNull(0) ? "(null)" : q.getStringField(0);
      const char* user = q.fieldIsNull(1) ? "(null)" : q.getStringField(1);
      workerTrace("[AcctRegistry-PROBE] 表内第%d行: id=[%s] len=%zu user_id=[%s]", row, id, std::strlen(id), user);
      q.nextRow();
    }
    workerTrace("[AcctRegistry-PROBE] user_trade_account 共 %d 行", row);
  } catch (...) {
    workerTrace("[AcctRegistry-PROBE] 遍历 user_trade_account 抛异常 —— 库句柄/加密有问题");
  }
}
