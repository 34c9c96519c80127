#pragma once
// QKSoptMdApi: the market-data adapter of stock-option accounts (kind 3) over the stock-option build of
// the CTP market-data library (namespace ctp_sopt, entry point ctp_sopt::CThostFtdcMdApi::
// CreateFtdcMdApi). It runs the CTP market-data adapter's operations and tick path over a bridge:
// the stock-option API instance is wrapped in the futures API interface, and this object is the
// stock-option SPI, whose callbacks carry their records into the futures layout before the CTP
// handling runs. Only the tick acceptance differs: option codes (7 characters or more) need both best
// prices, the six-digit codes of the underlying stocks and funds only a last price.
//
// Threading: as QKCtpMdApi. Every stock-option callback passes the adapter's own callback gate, which
// Release closes and drains before the CTP adapter's release runs.

#include <atomic>
#include <cstdint>

#include "broker/callback_gate.h"
#include "broker/qk_ctp_md_api.h"
#include "platform/ctp/sopt/ThostFtdcMdApi.h"

using SoptMdApiFactory = ctp_sopt::CThostFtdcMdApi* (*)(const char* flowPath, bool isUsingUdp, bool isMulticast);

class QKSoptMdApi : public QKCtpMdApi, public ctp_sopt::CThostFtdcMdSpi {
 public:
  QKSoptMdApi() { setExchangeType(3); }
  ~QKSoptMdApi() override;

  void setSoptCreateFn(SoptMdApiFactory create) noexcept { soptCreate_ = create; }

  bool Init(const char* flowPath) override;
  void Release() override;

  // ctp_sopt::CThostFtdcMdSpi. Callbacks whose records both builds share override both interfaces.
  void OnFrontConnected() override;
  void OnFrontDisconnected(int nReason) override;
  void OnHeartBeatWarning(int nTimeLapse) override;
  void OnRspUserLogin(CThostFtdcRspUserLoginField* login, CThostFtdcRspInfoField* info, int requestId,
                      bool isLast) override;
  void OnRspUserLogout(CThostFtdcUserLogoutField* logout, CThostFtdcRspInfoField* info, int requestId,
                       bool isLast) override;
  void OnRspError(CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
  void OnRspSubMarketData(ctp_sopt::CThostFtdcSpecificInstrumentField* instrument, CThostFtdcRspInfoField* info,
                          int requestId, bool isLast) override;
  void OnRspUnSubMarketData(ctp_sopt::CThostFtdcSpecificInstrumentField* instrument, CThostFtdcRspInfoField* info,
                            int requestId, bool isLast) override;
  void OnRtnDepthMarketData(ctp_sopt::CThostFtdcDepthMarketDataField* data) override;

  using QKCtpMdApi::OnRspSubMarketData;
  using QKCtpMdApi::OnRspUnSubMarketData;
  using QKCtpMdApi::OnRtnDepthMarketData;

  // Ticks without instrument code dropped by adapters of this class.
  static uint64_t ticksWithoutInstrument() noexcept { return emptyCodeTicks_.load(std::memory_order_relaxed); }

 protected:
  const char* adapterName() const noexcept override { return "QKSoptMdApi"; }
  bool acceptsTick(const CThostFtdcDepthMarketDataField& d) const noexcept override;
  void countTickWithoutInstrument() noexcept override;

 private:
  class ApiBridge;

  SoptMdApiFactory soptCreate_ = nullptr;
  std::atomic<uint8_t> created_{0};
  ApiBridge* bridge_ = nullptr;  // made by Init; released with the instance, or abandoned with it
  CallbackGate ownGate_;  // every callback of the stock-option instance passes it first
  static std::atomic<uint64_t> emptyCodeTicks_;
};
