#include "broker/qk_sopt_md_api.h"

#include <cstring>
#include <utility>

#include "broker/abandoned_objects.h"
#include "broker/sopt_api_bridge.h"
#include "broker/sopt_conversions.h"
#include "shared/runtime/backend_flags.h"

std::atomic<uint64_t> QKSoptMdApi::emptyCodeTicks_{0};

// The stock-option API instance behind the futures market-data interface. Both builds share the
// login records and pass instrument ids as plain texts, so every call passes through. Release
// releases the wrapped instance and deletes the bridge.
class QKSoptMdApi::ApiBridge final
    : public SoptApiBridge<CThostFtdcMdApi, ::CThostFtdcMdSpi, ctp_sopt::CThostFtdcMdApi, ctp_sopt::CThostFtdcMdSpi> {
 public:
  using SoptApiBridge::SoptApiBridge;

  int SubscribeMarketData(char* ids[], int count) override { return api_->SubscribeMarketData(ids, count); }
  int UnSubscribeMarketData(char* ids[], int count) override { return api_->UnSubscribeMarketData(ids, count); }
  int SubscribeForQuoteRsp(char* ids[], int count) override { return api_->SubscribeForQuoteRsp(ids, count); }
  int UnSubscribeForQuoteRsp(char* ids[], int count) override { return api_->UnSubscribeForQuoteRsp(ids, count); }
  int ReqUserLogin(CThostFtdcReqUserLoginField* r, int id) override { return api_->ReqUserLogin(r, id); }
  int ReqUserLogout(CThostFtdcUserLogoutField* r, int id) override { return api_->ReqUserLogout(r, id); }
  int ReqQryMulticastInstrument(CThostFtdcQryMulticastInstrumentField*, int) override { return -1; }

 private:
  ~ApiBridge() override = default;
};

QKSoptMdApi::~QKSoptMdApi() { Release(); }

bool QKSoptMdApi::Init(const char* flowPath) {
  if (created_.load(std::memory_order_acquire) || !soptCreate_) return false;
  ctp_sopt::CThostFtdcMdApi* api = soptCreate_(flowPath ? flowPath : "", false, false);
  if (!api) return false;
  ownGate_.reopen();
  auto* bridge = new ApiBridge(api, *this);
  if (!adoptSdk(bridge)) {
    bridge->Release();  // releases the instance too
    return false;
  }
  bridge_ = bridge;
  created_.store(1, std::memory_order_release);
  return true;
}

void QKSoptMdApi::Release() {
  if (created_.load(std::memory_order_acquire)) ownGate_.closeAndDrain();
  const bool abandoned = g_backend_shutting_down.load(std::memory_order_acquire) != 0;
  ApiBridge* bridge = std::exchange(bridge_, nullptr);
  QKCtpMdApi::Release();  // unregisters and releases the bridge with the instance, or abandons both
  if (!abandoned || bridge == nullptr) return;
  // The vendor API's threads may still run inside an abandoned instance, so its bridge is never
  // freed; it stays reachable as the adapter may go.
  keepAbandoned(bridge);
}

bool QKSoptMdApi::acceptsTick(const CThostFtdcDepthMarketDataField& d) const noexcept {
  if (d.LastPrice == 0.0) return false;
  // Option codes have 7 characters or more; the underlyings' six-digit codes may show an empty side.
  if (::strnlen(d.InstrumentID, sizeof(ctp_sopt::TThostFtdcInstrumentIDType)) >= 7)
    return d.AskPrice1 != 0.0 && d.BidPrice1 != 0.0;
  return true;
}

void QKSoptMdApi::countTickWithoutInstrument() noexcept {
  emptyCodeTicks_.fetch_add(1, std::memory_order_relaxed);
  QKCtpMdApi::countTickWithoutInstrument();  // the count of all adapters together
}

#define KS_ADMIT                    \
  CallbackGate::Scope scope(ownGate_); \
  if (!scope) return;

void QKSoptMdApi::OnFrontConnected() {
  KS_ADMIT
  QKCtpMdApi::OnFrontConnected();
}

void QKSoptMdApi::OnFrontDisconnected(int nReason) {
  KS_ADMIT
  QKCtpMdApi::OnFrontDisconnected(nReason);
}

void QKSoptMdApi::OnHeartBeatWarning(int) {}

void QKSoptMdApi::OnRspUserLogin(CThostFtdcRspUserLoginField* login, CThostFtdcRspInfoField* info, int requestId,
                                 bool isLast) {
  KS_ADMIT
  QKCtpMdApi::OnRspUserLogin(login, info, requestId, isLast);
}

void QKSoptMdApi::OnRspUserLogout(CThostFtdcUserLogoutField* logout, CThostFtdcRspInfoField* info, int requestId,
                                  bool isLast) {
  KS_ADMIT
  QKCtpMdApi::OnRspUserLogout(logout, info, requestId, isLast);
}

void QKSoptMdApi::OnRspError(CThostFtdcRspInfoField* info, int requestId, bool isLast) {
  KS_ADMIT
  QKCtpMdApi::OnRspError(info, requestId, isLast);
}

void QKSoptMdApi::OnRspSubMarketData(ctp_sopt::CThostFtdcSpecificInstrumentField* instrument,
                                     CThostFtdcRspInfoField* info, int requestId, bool isLast) {
  KS_ADMIT
  CThostFtdcSpecificInstrumentField f;
  QKCtpMdApi::OnRspSubMarketData(bridged(instrument, f), info, requestId, isLast);
}

void QKSoptMdApi::OnRspUnSubMarketData(ctp_sopt::CThostFtdcSpecificInstrumentField* instrument,
                                       CThostFtdcRspInfoField* info, int requestId, bool isLast) {
  KS_ADMIT
  CThostFtdcSpecificInstrumentField f;
  QKCtpMdApi::OnRspUnSubMarketData(bridged(instrument, f), info, requestId, isLast);
}

void QKSoptMdApi::OnRtnDepthMarketData(ctp_sopt::CThostFtdcDepthMarketDataField* data) {
  KS_ADMIT
  if (!data) return;
  CThostFtdcDepthMarketDataField f;
  bridgeRecord(*data, f);
  QKCtpMdApi::OnRtnDepthMarketData(&f);
}

#undef KS_ADMIT
