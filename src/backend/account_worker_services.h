#pragma once
// What the account login and the account lifecycle need of the per-account worker (the CTP account
// worker) and of the event stream. The worker layer derives its worker from ManagedAccountWorker and
// installs its factory and publishers at start-up with installAccountWorkerServices; tests install a
// minimal worker of their own. Without an installed factory no account can come up.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shared/runtime/account_worker.h"

struct CTPAccount;
class QKTraderApi;
class QKMdApi;
class FIX_STRING_OBJECT_POOL_MAP;
class ProgramDatabase;

// The worker of one logged-in account, as the login and the teardown drive it.
class ManagedAccountWorker : public AccountWorker {
 public:
  using AccountWorker::AccountWorker;
  // Takes ownership of the logged-in trader adapter and installs its callbacks.
  virtual void attachTrader(QKTraderApi* trader) = 0;
  // The set-up after login; false when the baseline queries of funds or positions fail.
  virtual bool setup() = 0;
  // The ordered teardown: threads stopped, trader adapter released, run loop stopped.
  virtual void clearAll() = 0;
  // After clearAll: its run loop did not end within the bound, its thread was detached and still uses
  // the object, so the object must never be freed.
  virtual bool leftAllocated() const noexcept { return false; }
  // Pushes a coded event (type 4) with one 64-byte record through the worker's own event ring.
  virtual bool pushCodedEvent(int32_t code, const void* record64) = 0;
};

struct AccountWorkerServices {
  // Creates the worker of an account (not yet started or registered); null when it cannot.
  std::function<ManagedAccountWorker*(CTPAccount& account, ProgramDatabase* db)> createWorker;
  // Sends the account's exchanges (event 240) and products (event 250) to the front end.
  std::function<void(const CTPAccount& account, const std::vector<std::pair<std::string, std::string>>& exchanges)>
      publishExchangeList;
  std::function<void(const CTPAccount& account)> publishProductList;
  // Completes a freshly loaded contract table of a kind (names, trading hours, option underlyings).
  std::function<void(FIX_STRING_OBJECT_POOL_MAP& table, int exchangeType)> prepareContractTable;
  // Starts the local replay of a kind-4 market-data link; false when the link is not the replay.
  std::function<bool(QKMdApi& link)> startPaperReplay;
  ProgramDatabase* database = nullptr;
};

void installAccountWorkerServices(AccountWorkerServices services);

// Takes a worker that is about to be destroyed off its kind's market-data dispatcher and waits until
// the dispatcher can no longer hand it a tick.
void detachWorkerFromMarketData(AccountWorker* worker);
AccountWorkerServices accountWorkerServices();

// Connection progress of an account: a type 4 event with code 100 (connecting), 101 (connected) or
// 102 (disconnected or failed), keyed by the account id, carrying one 192-byte record.
void emitAccountConnEvent(const char* accountId, int exchangeType, int code, int stage, int result, const char* text);
// Account state: a type 4 event with code 110 keyed by the id, carrying one 64-byte record (state 1
// after a login, 3 after a market-data switch to this account).
void publishAccountStateEvent(const char* accountId, int exchangeType, int state);

#pragma pack(push, 1)
struct AccountConnEventRecord {
  int64_t timeMs;
  char accountId[33];
  int8_t pad0[3];
  int32_t exchangeType;
  int32_t linkState;  // 1, 2, 3 for codes 100, 101, 102
  int32_t stage;
  int32_t result;
  char text[128];
  int8_t pad1[4];
};
struct AccountStateEventRecord {
  int64_t timeMs;
  char accountId[33];
  int8_t pad0[3];
  int32_t exchangeType;
  int32_t state;
  int8_t pad1[12];
};
#pragma pack(pop)
static_assert(sizeof(AccountConnEventRecord) == 192);
static_assert(sizeof(AccountStateEventRecord) == 64);
