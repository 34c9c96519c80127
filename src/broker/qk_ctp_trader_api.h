#pragma once
// QKCtpTraderApi: the trader adapter of CTP-family accounts — kinds 0 (CTP) and 2 (SimNow) over the
// CTP trader library and kind 4 (PaperCTP) over the in-process simulated CTP. It owns one
// CThostFtdcTraderApi instance and is itself that instance's CThostFtdcTraderSpi.
//
// QKOpenctpTraderApi (kind 1) runs exactly these requests over the openctp build; its callbacks write
// no debug lines and use the openctp conversions.
//
// Threading: see QKTraderApi. The broker callbacks run on the API's thread inside callbackGate, and
// every request calls into the API instance inside it too: bit 63 closed, bits 0..62 callbacks and
// requests in progress. Release closes the gate, unregisters the SPI and waits for the callbacks and
// requests in progress to leave before it lets the instance go; afterwards no callback runs inside
// the adapter and no request reaches the instance. Release also wipes the stored credentials.
// Connection flags are atomics; the password outcome is guarded by passwordMutex.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "broker/one_shot_event.h"
#include "broker/qk_trader_api.h"
#include "platform/ctp/ThostFtdcTraderApi.h"
#include "platform/ctp/openctp/ThostFtdcTraderApi.h"

// The signature of the library's CThostFtdcTraderApi::CreateFtdcTraderApi.
using TraderApiFactory = CThostFtdcTraderApi* (*)(const char* flowPath);

class QKCtpTraderApi : public QKTraderApi, public CThostFtdcTraderSpi {
 public:
  QKCtpTraderApi();
  ~QKCtpTraderApi() override;

  int NextRequestId() override;
  int QueryInstruments(const char* instrumentId, int requestId) override;
  int QueryTradingAccount(int requestId) override;
  int QueryPositions(const char* instrumentId, int requestId) override;
  int QueryCommissionRate(const char* instrumentId, int requestId) override;
  int QueryOptionCommissionRate(const char* instrumentId, int requestId) override;
  int QueryOrders(const char* instrumentId, int requestId) override;
  int QueryTrades(const char* instrumentId, int requestId) override;
  int QueryProducts(const char* productId, int requestId) override;
  int QuerySettlementInfo(const char* tradingDay, int requestId) override;
  int QueryCombPositions(int requestId) override;
  int QueryMarginRate(const char* instrumentId, int requestId) override;
  int QueryOptionTradeCost(const char* instrumentId, double inputPrice, double underlyingPrice,
                           int requestId) override;
  int QueryNotice(int requestId) override;
  int QueryTradingNotice(int requestId) override;
  int QueryExchanges(ExchangeList& list, int timeoutMs) override;
  bool CreateApi(const char* flowPath) override;
  void Release() override;
  void Connect(const char* frontAddress) override;
  int SetCredentials(const char* brokerId, const char* userId, const char* password) override;
  int Authenticate(const char* brokerId, const char* userId, const char* appId, const char* authCode) override;
  int ConfirmSettlement() override;
  int InsertOrder(const QKOrderRequest& request) override;
  int CancelOrder(const char* orderSysId, const char* instrumentId, const char* exchangeId) override;
  int InsertCombAction(const QKCombActionInput& input) override;
  int UpdateUserPassword(const char* oldPassword, const char* newPassword, int timeoutMs) override;
  int UpdateTradingAccountPassword(const char* oldPassword, const char* newPassword, int timeoutMs) override;
  int LastPasswordErrorId() override;
  const char* LastPasswordErrorMsg() override;
  bool WaitConnected(int timeoutMs) override;
  bool WaitAuthenticated(int timeoutMs) override;
  bool WaitLoggedIn(int timeoutMs) override;
  bool WaitSettlementConfirmed(int timeoutMs) override;
  bool WaitInstrumentsLoaded(int timeoutMs) override;
  std::pair<int32_t, int32_t> sessionIds() const override;

  // CThostFtdcTraderSpi.
  void OnFrontConnected() override;
  void OnFrontDisconnected(int nReason) override;
  void OnHeartBeatWarning(int nTimeLapse) override;
  void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*, CThostFtdcRspInfoField*, int,
                                         bool) override;
  void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                  bool) override;
  void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int,
                                    bool) override;
  void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField*, CThostFtdcRspInfoField*, int,
                                        bool) override;
  void OnRspQryExchange(CThostFtdcExchangeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryProduct(CThostFtdcProductField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInstrument(CThostFtdcInstrumentField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryNotice(CThostFtdcNoticeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryOptionInstrTradeCost(CThostFtdcOptionInstrTradeCostField*, CThostFtdcRspInfoField*, int,
                                    bool) override;
  void OnRspQryOptionInstrCommRate(CThostFtdcOptionInstrCommRateField*, CThostFtdcRspInfoField*, int,
                                   bool) override;
  void OnRspQryTradingNotice(CThostFtdcTradingNoticeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspError(CThostFtdcRspInfoField*, int, bool) override;
  void OnRtnOrder(CThostFtdcOrderField*) override;
  void OnRtnTrade(CThostFtdcTradeField*) override;
  void OnErrRtnOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*) override;
  void OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField*) override;

  // Installed by init_trader (or a test) before CreateApi.
  TraderApiFactory factory = nullptr;
  // Set for the simulated CTP, whose API lives in this program: it is released even while the back
  // end shuts down (no library behind it can be gone), so its dispatch thread ends with it.
  bool inProcessApi = false;

  bool isConnected() const noexcept { return connected.load(std::memory_order_acquire); }
  bool isLoggedIn() const noexcept { return loggedIn.load(std::memory_order_acquire); }

 protected:
  // The openctp flavour: no debug lines, the openctp conversions.
  enum class Flavour { Ctp, Openctp };
  explicit QKCtpTraderApi(Flavour flavour);
  // Takes a created API instance as this adapter's own (the stock-option adapter wraps its build in
  // this interface). False when the adapter has one already or created is null.
  bool attachApi(CThostFtdcTraderApi* created);
  // The broker and investor ids of the credentials, cut to the record fields (11 and 13 bytes).
  void fillBrokerInvestor(char* brokerOut, char* investorOut) const noexcept;

 private:
  static constexpr uint64_t kGateClosed = uint64_t{1} << 63;
  // Admits a callback or a request while the gate is open and counts it until it leaves.
  class CallbackScope {
   public:
    explicit CallbackScope(std::atomic<uint64_t>& gate) : gate_(gate) {
      uint64_t v = gate_.load(std::memory_order_acquire);
      while ((v & kGateClosed) == 0) {
        if (gate_.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel)) {
          admitted_ = true;
          return;
        }
      }
    }
    ~CallbackScope() {
      if (admitted_) gate_.fetch_sub(1, std::memory_order_acq_rel);
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
    explicit operator bool() const { return admitted_; }

   private:
    std::atomic<uint64_t>& gate_;
    bool admitted_ = false;
  };
  // A callback's delivery: admitted by the gate, and holding the callback members' lock so that
  // no member is replaced while it runs.
  class DeliveryScope {
   public:
    explicit DeliveryScope(QKCtpTraderApi& adapter) : gate_(adapter.callbackGate) {
      if (gate_) lock_ = std::unique_lock<std::recursive_mutex>(adapter.callbackMembersMutex());
    }
    explicit operator bool() const { return static_cast<bool>(gate_); }

   private:
    CallbackScope gate_;
    std::unique_lock<std::recursive_mutex> lock_;
  };
  // The API instance for a request made inside `scope`; null when the scope was refused or there is
  // no instance.
  CThostFtdcTraderApi* apiFor(const CallbackScope& scope) const noexcept {
    return scope ? api.load(std::memory_order_acquire) : nullptr;
  }
  void wipeCredentials();
  // After a successful password change: the credential of the automatic re-login.
  void setStoredPassword(const char* newPassword);
  int takeRequestId(int requestId) noexcept;
  // A query: inside the gate, a record of zeros completed by `fill` and sent under `requestId` (the
  // next number when negative); -1 when there is no instance.
  template <class Field, class Fill>
  int sendQuery(int (CThostFtdcTraderApi::*send)(Field*, int), int requestId, Fill fill);
  // A password change request; -1 when not logged in or a password is missing, else the send's result.
  template <class Field, class Fill>
  int sendPasswordUpdate(int (CThostFtdcTraderApi::*send)(Field*, int), const char* oldPassword,
                         const char* newPassword, Fill fill);
  // The answer to a password change: 0, the broker's error id, or -1 when none came in time.
  int awaitPasswordAnswer(int timeoutMs);
  void sendAuthenticate();
  void sendLogin();
  void diag(const char* text) const;
  void convertOrder(const CThostFtdcOrderField& in, QKOrderData& out) const noexcept;
  void convertTrade(const CThostFtdcTradeField& in, QKTradeData& out) const noexcept;
  void convertInsertError(const CThostFtdcInputOrderField& in, QKOrderData& out) const noexcept;
  void convertInstrumentRecord(const CThostFtdcInstrumentField& in, ContractTradeInfo& out) const noexcept;
  void reportOrderInsertError(CThostFtdcInputOrderField* input, CThostFtdcRspInfoField* info, bool requireError);
  // A refused cancel (either action record) to onOrderActionError, else to onError.
  template <class Action>
  void reportOrderActionError(Action* action, CThostFtdcRspInfoField* info, bool requireError);

  const Flavour flavour_;
  std::atomic<CThostFtdcTraderApi*> api{nullptr};
  std::atomic<int32_t> requestCounter{0};
  std::atomic<bool> released{false};
  std::atomic<uint64_t> callbackGate{0};
  std::atomic<bool> connected{false};
  std::atomic<bool> loggedIn{false};
  std::atomic<bool> hadLoggedIn{false};
  // Credentials: written by SetCredentials/Authenticate on the login thread before the front can
  // answer, read on the API thread for the automatic login and re-authentication.
  mutable std::mutex credentialsMutex;
  std::string brokerId, userId, password, appId, authCode;  // guarded by credentialsMutex
  std::atomic<int32_t> frontId{0};
  std::atomic<int32_t> sessionId{0};
  OneShotEvent connectedEvent, authenticatedEvent, loggedInEvent, settlementConfirmedEvent, instrumentsLoadedEvent,
      exchangesLoadedEvent, passwordUpdatedEvent;
  std::mutex exchangeMutex;
  ExchangeList* exchangeTarget = nullptr;  // guarded by exchangeMutex
  std::mutex passwordMutex;
  int32_t passwordErrorId = 0;   // guarded by passwordMutex
  std::string passwordErrorMsg;  // guarded by passwordMutex
  ContractTradeInfo instrumentScratch{};
};

class QKOpenctpTraderApi : public QKCtpTraderApi {
 public:
  QKOpenctpTraderApi() : QKCtpTraderApi(Flavour::Openctp) {}
};
