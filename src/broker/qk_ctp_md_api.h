#pragma once
// The CTP market-data adapter: QKMdApi over the CTP market-data API loaded from the account's
// interface library. Each depth-market-data callback becomes a QKTick written straight into the tick
// ring of its exchange kind's hub (MdDispatcher), recorded in the kind's tick map and queued for the
// dispatcher thread. Only the adapter the hub names as its primary writes; others count and drop.
//
// Threading: SDK callbacks run on the SDK's own thread and pass the callback guard first (a counter of
// callbacks and requests in flight whose top bit is the closing bit); every request into the SDK
// passes it too, so Release() waits until none runs before it lets the SDK instance go. The
// operations run on the link builder's threads and, for (un)subscribe, on the dispatcher thread. The
// subscription lock guards the subscribed list only; SDK calls are made outside it. The credentials
// are kept (under their own lock) for the automatic re-login after a reconnect and never logged.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "broker/qk_md_api.h"
#include "shared/records/qk_tick.h"
#include "platform/ctp/ThostFtdcMdApi.h"

using CreateFtdcMdApiFn = CThostFtdcMdApi* (*)(const char* flowPath, bool isUsingUdp, bool isMulticast);

// Ticks dropped because their instrument id was empty, all adapters together.
extern std::atomic<uint64_t> g_mdTicksWithoutInstrument;

class QKCtpMdApi : public QKMdApi, public CThostFtdcMdSpi {
 public:
  QKCtpMdApi() = default;
  ~QKCtpMdApi() override;

  // Set by the link builder after loading the library.
  void setSdkCreateFn(CreateFtdcMdApiFn fn) noexcept { createFn_ = fn; }
  void setExchangeType(int32_t kind) noexcept { kind_ = kind; }
  int32_t exchangeType() const noexcept { return kind_; }

  bool Init(const char* flowPath) override;
  void Release() override;
  void RegisterFront(const char* frontAddress) override;
  int32_t Login(const char* brokerId, const char* investorId, const char* password) override;
  int32_t SubscribeMarketData(char* ids[], int count) override;
  int32_t UnSubscribeMarketData(char* ids[], int count) override;
  bool WaitForLogin(int timeoutMs) override;
  void SetCallbackThread(int cpu, int priority) override;

  // CThostFtdcMdSpi
  void OnFrontConnected() override;
  void OnFrontDisconnected(int nReason) override;
  void OnHeartBeatWarning(int nTimeLapse) override;
  void OnRspUserLogin(CThostFtdcRspUserLoginField* login, CThostFtdcRspInfoField* info, int requestId,
                      bool isLast) override;
  void OnRspUserLogout(CThostFtdcUserLogoutField* logout, CThostFtdcRspInfoField* info, int requestId,
                       bool isLast) override;
  void OnRspError(CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
  void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* instrument, CThostFtdcRspInfoField* info,
                          int requestId, bool isLast) override;
  void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* instrument, CThostFtdcRspInfoField* info,
                            int requestId, bool isLast) override;
  void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* data) override;

  bool loggedIn() const noexcept { return loggedIn_.load(std::memory_order_acquire) != 0; }
  bool connected() const noexcept { return connected_.load(std::memory_order_acquire) != 0; }
  uint64_t notPrimaryDrops() const noexcept { return notPrimaryDrops_.load(std::memory_order_relaxed); }
  std::vector<std::string> subscribedList() const;

 protected:
  // The class name shown in the not-primary line (the derived adapters show their own).
  virtual const char* adapterName() const noexcept { return "QKCtpMdApi"; }
  // Fills the tick from the depth record; the derived adapters of other builds convert their own.
  void convertTick(const CThostFtdcDepthMarketDataField& d, QKTick& t) const noexcept;
  // The tick acceptance of the build: the futures and openctp builds want a last price and both best
  // prices; the stock-option build accepts the underlyings' codes with an empty side of the book.
  virtual bool acceptsTick(const CThostFtdcDepthMarketDataField& d) const noexcept;
  // Counts a tick without instrument code; each adapter class keeps its own count.
  virtual void countTickWithoutInstrument() noexcept;
  // Takes over an API instance created elsewhere (the stock-option adapter wraps its own build in
  // this interface). False when the adapter has one already or api is null.
  bool adoptSdk(CThostFtdcMdApi* api);

 private:
  class CallbackScope;
  bool enterCallback() noexcept;
  void leaveCallback() noexcept;
  int sendLogin();
  void resubscribe(std::vector<std::string> codes);
  void tuneCallbackThread();
  void reportSubFailure(bool subscribe, CThostFtdcSpecificInstrumentField* instrument, CThostFtdcRspInfoField* info);

  std::atomic<CThostFtdcMdApi*> sdk_{nullptr};
  CreateFtdcMdApiFn createFn_ = nullptr;
  int32_t kind_ = 0;
  std::atomic<int32_t> nextRequestId_{0};
  std::atomic<uint8_t> loggedIn_{0};
  std::atomic<uint8_t> connected_{0};
  std::atomic<uint8_t> released_{0};
  std::atomic<int64_t> guard_{0};
  std::atomic<uint64_t> notPrimaryDrops_{0};

  mutable std::mutex credentialMutex_;
  std::string brokerId_;    // guarded by credentialMutex_
  std::string investorId_;  // guarded by credentialMutex_
  std::string password_;    // guarded by credentialMutex_; never logged
  std::atomic<uint8_t> loginWanted_{0};

  mutable std::mutex subMutex_;
  std::vector<std::string> subscribed_;  // guarded by subMutex_

  std::mutex loginMutex_;
  std::condition_variable loginCv_;

  std::atomic<int> cpu_{-1};
  std::atomic<int> priority_{0};
  std::atomic<uint8_t> tuned_{0};
};
