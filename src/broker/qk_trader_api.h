#pragma once
// QKTraderApi: the abstract trader adapter. Each logged-in trading account owns one; it turns the
// program's requests into broker requests and the broker's answers into the program's records,
// handed out through the callback members below.
//
// Threading: requests come from the login thread, the account's worker, its query thread and its
// commission thread at once; every request returns at once with a result code (waiting operations
// and password changes excepted). Callbacks run on the broker API's thread, must not block for long
// and must not call Release of their own adapter. Install or clear callback members through
// installCallbacks once the API instance may be running: the adapters deliver each answer under
// the same lock, so the API's thread never calls a member while another thread replaces it.
//
// Result codes: 0 sent; -1 not sent (no API instance, not logged in, network failure); -2 too many
// requests in flight (QueryExchanges: no complete answer in time); -3 too many requests per
// second; positive (password changes) the broker's error id; -999 not supported by this adapter;
// 1009 (InsertOrder) a command value outside its set.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_trade_records.h"

inline constexpr int kTraderNotSent = -1;
inline constexpr int kTraderTooManyInFlight = -2;
inline constexpr int kTraderFlowControl = -3;
inline constexpr int kTraderNotSupported = -999;
// A command value outside its set (direction, offset flag, order kind, order reference): refused
// before anything is sent.
inline constexpr int kTraderBadCommand = 1009;

// Primary base of the trader adapters; an interface without data or operations of its own.
class IQueryAdapter {
 public:
  virtual ~IQueryAdapter() = default;
};

using ExchangeList = std::vector<std::pair<std::string, std::string>>;  // (exchange id, exchange name)

class QKTraderApi : public IQueryAdapter {
 public:
  QKTraderApi() = default;
  QKTraderApi(const QKTraderApi&) = delete;
  QKTraderApi& operator=(const QKTraderApi&) = delete;
  ~QKTraderApi() override = default;

  // Callback members, in this order. Query callbacks receive (record or null, requestId, isLast); a
  // null record with isLast true closes an answer without records. Empty members are not called.
  std::function<void(const QKOrderData*, int, bool)> onQueryOrder;                          // 0
  std::function<void(const QKTradeData*, int, bool)> onQueryTrade;                          // 1
  std::function<void(const ContractTradeInfo*, int, bool)> onQueryInstrument;               // 2
  std::function<void(const QKAccountData&, int)> onQueryTradingAccount;                     // 3
  std::function<void(const QKPositionData*, int, bool)> onQueryPosition;                    // 4
  std::function<void(const QKCommissionData*, int, bool)> onQueryCommissionRate;            // 5
  std::function<void(int requestId, int errorId, const char* message)> onQueryFailed;       // 6
  std::function<void(const QKOptionCommissionData*, int, bool)> onQueryOptionCommissionRate;  // 7
  std::function<void(const QKProductData*, int, bool)> onQueryProduct;                      // 8
  std::function<void(const QKSettlementData*, int, bool)> onQuerySettlementInfo;            // 9
  std::function<void(const QKCombPosition*, int, bool)> onQueryCombPosition;                // 10
  std::function<void(const QKMarginRateData*, int, bool)> onQueryMarginRate;                // 11
  std::function<void(const QKOptionCostData*, int, bool)> onQueryOptionTradeCost;           // 12
  std::function<void(const QKNoticeData*, int, bool)> onQueryNotice;                        // 13
  std::function<void()> onFrontConnected;                                                   // 14
  std::function<void()> onFrontDisconnected;                                                // 15
  std::function<void(const QKLoginResult&)> onLogin;                                        // 16
  std::function<void(bool ok)> onSettlementConfirmed;                                       // 17
  std::function<void(const QKOrderData&)> onOrder;                                          // 18
  std::function<void(const QKTradeData&)> onTrade;                                          // 19
  std::function<void(const QKCombAction&)> onCombAction;                                    // 20
  std::function<void(int errorId, const char* message)> onError;                            // 21
  std::function<void(const QKOrderData&, const QKRspInfo&)> onOrderInsertError;             // 22
  std::function<void(const QKOrderData&, const QKRspInfo&)> onOrderActionError;             // 23

  // The trading day (eight digits) of the last successful login seen while onLogin was installed;
  // empty before. Written on the API thread; read it through copyTradingDay.
  char tradingDay[9] = {};
  void copyTradingDay(char out[9]) const;

  // Virtual operations in slot order (the destructor is slot 0). Text arguments are NUL-terminated;
  // null counts as empty. A negative requestId takes the next number of the adapter's counter.
  virtual int NextRequestId() = 0;                                                         // 1
  virtual int QueryInstruments(const char* instrumentId, int requestId) = 0;               // 2
  virtual int QueryTradingAccount(int requestId) = 0;                                      // 3
  virtual int QueryPositions(const char* instrumentId, int requestId) = 0;                 // 4
  virtual int QueryCommissionRate(const char* instrumentId, int requestId) = 0;            // 5
  virtual int QueryOptionCommissionRate(const char* instrumentId, int requestId) = 0;      // 6
  virtual int QueryOrders(const char* instrumentId, int requestId) = 0;                    // 7
  virtual int QueryTrades(const char* instrumentId, int requestId) = 0;                    // 8
  virtual int QueryProducts(const char* productId, int requestId) = 0;                     // 9
  virtual int QuerySettlementInfo(const char* tradingDay, int requestId) = 0;              // 10
  virtual int QueryCombPositions(int requestId) = 0;                                       // 11
  virtual int QueryMarginRate(const char* instrumentId, int requestId) = 0;                // 12
  virtual int QueryOptionTradeCost(const char* instrumentId, double inputPrice, double underlyingPrice,
                                   int requestId) = 0;                                     // 13
  virtual int QueryNotice(int requestId) { (void)requestId; return -1; }                   // 14
  virtual int QueryTradingNotice(int requestId) { (void)requestId; return -1; }            // 15
  virtual int QueryExchanges(ExchangeList& list, int timeoutMs) {                          // 16
    (void)list; (void)timeoutMs; return -1;
  }
  virtual bool CreateApi(const char* flowPath) = 0;                                        // 17
  virtual void Release() = 0;                                                              // 18
  virtual void Connect(const char* frontAddress) = 0;                                      // 19
  virtual int SetCredentials(const char* brokerId, const char* userId, const char* password) = 0;  // 20
  virtual int Authenticate(const char* brokerId, const char* userId, const char* appId,
                           const char* authCode) = 0;                                      // 21
  virtual int ConfirmSettlement() = 0;                                                     // 22
  virtual int InsertOrder(const QKOrderRequest& request) = 0;                              // 23
  virtual int CancelOrder(const char* orderSysId, const char* instrumentId, const char* exchangeId) = 0;  // 24
  virtual int InsertCombAction(const QKCombActionInput& input) = 0;                        // 25
  virtual int UpdateUserPassword(const char* oldPassword, const char* newPassword, int timeoutMs) = 0;  // 26
  virtual int UpdateTradingAccountPassword(const char* oldPassword, const char* newPassword,
                                           int timeoutMs) {                                // 27
    (void)oldPassword; (void)newPassword; (void)timeoutMs; return kTraderNotSupported;
  }
  virtual int LastPasswordErrorId() = 0;                                                   // 28
  virtual const char* LastPasswordErrorMsg() = 0;                                          // 29
  virtual bool WaitConnected(int timeoutMs) = 0;                                           // 30
  virtual bool WaitAuthenticated(int timeoutMs) = 0;                                       // 31
  virtual bool WaitLoggedIn(int timeoutMs) = 0;                                            // 32
  virtual bool WaitSettlementConfirmed(int timeoutMs) = 0;                                 // 33
  virtual bool WaitInstrumentsLoaded(int timeoutMs) = 0;                                   // 34

  // The session of the last successful login (FrontID, SessionID), for telling this session's own
  // order reports from those of other sessions of the same investor. 0/0 before a login.
  virtual std::pair<int32_t, int32_t> sessionIds() const { return {0, 0}; }
  // True when a report carrying these ids belongs to this adapter's session.
  // False before any login has set the session (front 0 and session 0 name none).
  bool isOwnSession(int32_t frontId, int32_t sessionId) const {
    const auto ids = sessionIds();
    if (ids.first == 0 && ids.second == 0) return false;
    return ids.first == frontId && ids.second == sessionId;
  }

  // Runs `change` (which sets or clears callback members) while no callback is being delivered.
  // Callable from a callback of the same adapter (the lock is recursive); `change` must not wait
  // for the API's thread.
  template <class Change>
  void installCallbacks(Change&& change) {
    std::lock_guard<std::recursive_mutex> lock(callbackMembersMutex_);
    change(*this);
  }

 protected:
  void storeTradingDay(const char* day);
  // Held by the adapters while they call a callback member.
  std::recursive_mutex& callbackMembersMutex() const noexcept { return callbackMembersMutex_; }

 private:
  mutable std::mutex tradingDayMutex_;
  mutable std::recursive_mutex callbackMembersMutex_;
};
