#pragma once
// QKSoptTraderApi: the trader adapter of stock-option accounts (kind 3) over the stock-option build of
// the CTP trader library (namespace ctp_sopt). That build keeps the older record layout and its own
// method order and adds the combination services (declaration and split, combination position
// details, ETF-option commission rates).
//
// The adapter runs the futures adapter's requests, waits and callback handling (QKCtpTraderApi in its
// openctp flavour: no debug lines, the narrower order and trade conversions) over a bridge: the
// stock-option API instance is wrapped in the futures API interface, whose requests carry their
// records across into the stock-option layout, and this object is the stock-option SPI, whose
// callbacks carry the records back before the futures handling runs. What only this build has is
// handled here: instruments (their own conversion and load wait), combination positions,
// combination actions and ETF-option commission rates.
//
// The library's entry point is ctp_sopt::CThostFtdcTraderApi::CreateFtdcTraderApi. The session set-up
// stores the loaded entry point in `factory` as it does for every kind; this adapter reads it back as
// the stock-option factory it is (setSoptFactory installs one typed).
//
// Threading: as QKCtpTraderApi. The callbacks that only this build has pass their own callback gate,
// which Release closes and drains before the futures adapter's release runs.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "broker/callback_gate.h"
#include "broker/one_shot_event.h"
#include "broker/qk_ctp_trader_api.h"
#include "platform/ctp/sopt/ThostFtdcTraderApi.h"

// The signature of the library's ctp_sopt::CThostFtdcTraderApi::CreateFtdcTraderApi.
using SoptTraderApiFactory = ctp_sopt::CThostFtdcTraderApi* (*)(const char* flowPath);

class QKSoptTraderApi : public QKCtpTraderApi, public ctp_sopt::CThostFtdcTraderSpi {
 public:
  QKSoptTraderApi();
  ~QKSoptTraderApi() override;

  void setSoptFactory(SoptTraderApiFactory create) noexcept { factory = reinterpret_cast<TraderApiFactory>(create); }

  // Operations that differ from the futures adapter.
  int QueryInstruments(const char* instrumentId, int requestId) override;
  int QueryCombPositions(int requestId) override;
  bool CreateApi(const char* flowPath) override;
  void Release() override;
  int SetCredentials(const char* brokerId, const char* userId, const char* password) override;
  int Authenticate(const char* brokerId, const char* userId, const char* appId, const char* authCode) override;
  int InsertCombAction(const QKCombActionInput& input) override;
  bool WaitInstrumentsLoaded(int timeoutMs) override;

  // ctp_sopt::CThostFtdcTraderSpi, in its order. Callbacks whose records both builds share override
  // both interfaces at once and run the futures handling.
  void OnFrontConnected() override;
  void OnFrontDisconnected(int nReason) override;
  void OnHeartBeatWarning(int nTimeLapse) override;
  void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*, CThostFtdcRspInfoField*, int,
                                         bool) override;
  void OnRspOrderInsert(ctp_sopt::CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspOrderAction(ctp_sopt::CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                  bool) override;
  void OnRspCombActionInsert(ctp_sopt::CThostFtdcInputCombActionField*, CThostFtdcRspInfoField*, int,
                             bool) override;
  void OnRspQryOrder(ctp_sopt::CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryTrade(ctp_sopt::CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInvestorPosition(ctp_sopt::CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int,
                                bool) override;
  void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInstrumentMarginRate(ctp_sopt::CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int,
                                    bool) override;
  void OnRspQryInstrumentCommissionRate(ctp_sopt::CThostFtdcInstrumentCommissionRateField*, CThostFtdcRspInfoField*,
                                        int, bool) override;
  void OnRspQryExchange(CThostFtdcExchangeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryProduct(ctp_sopt::CThostFtdcProductField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInstrument(ctp_sopt::CThostFtdcInstrumentField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryNotice(CThostFtdcNoticeField*, CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryInvestorPositionCombineDetail(ctp_sopt::CThostFtdcInvestorPositionCombineDetailField*,
                                             CThostFtdcRspInfoField*, int, bool) override;
  void OnRspQryOptionInstrTradeCost(ctp_sopt::CThostFtdcOptionInstrTradeCostField*, CThostFtdcRspInfoField*, int,
                                    bool) override;
  void OnRspQryOptionInstrCommRate(ctp_sopt::CThostFtdcOptionInstrCommRateField*, CThostFtdcRspInfoField*, int,
                                   bool) override;
  void OnRspQryETFOptionInstrCommRate(ctp_sopt::CThostFtdcETFOptionInstrCommRateField*, CThostFtdcRspInfoField*,
                                      int, bool) override;
  void OnRspError(CThostFtdcRspInfoField*, int, bool) override;
  void OnRtnOrder(ctp_sopt::CThostFtdcOrderField*) override;
  void OnRtnTrade(ctp_sopt::CThostFtdcTradeField*) override;
  void OnErrRtnOrderInsert(ctp_sopt::CThostFtdcInputOrderField*, CThostFtdcRspInfoField*) override;
  void OnErrRtnOrderAction(ctp_sopt::CThostFtdcOrderActionField*, CThostFtdcRspInfoField*) override;
  void OnRtnCombAction(ctp_sopt::CThostFtdcCombActionField*) override;
  void OnErrRtnCombActionInsert(ctp_sopt::CThostFtdcInputCombActionField*, CThostFtdcRspInfoField*) override;
  void OnRspQryTradingNotice(CThostFtdcTradingNoticeField*, CThostFtdcRspInfoField*, int, bool) override;

  // The futures-layout callbacks of the base stay reachable (the bridge's records arrive through them).
  using QKCtpTraderApi::OnErrRtnOrderAction;
  using QKCtpTraderApi::OnErrRtnOrderInsert;
  using QKCtpTraderApi::OnRspOrderAction;
  using QKCtpTraderApi::OnRspOrderInsert;
  using QKCtpTraderApi::OnRspQryInstrument;
  using QKCtpTraderApi::OnRspQryInstrumentCommissionRate;
  using QKCtpTraderApi::OnRspQryInstrumentMarginRate;
  using QKCtpTraderApi::OnRspQryInvestorPosition;
  using QKCtpTraderApi::OnRspQryOptionInstrCommRate;
  using QKCtpTraderApi::OnRspQryOptionInstrTradeCost;
  using QKCtpTraderApi::OnRspQryOrder;
  using QKCtpTraderApi::OnRspQryProduct;
  using QKCtpTraderApi::OnRspQryTrade;
  using QKCtpTraderApi::OnRtnOrder;
  using QKCtpTraderApi::OnRtnTrade;

 private:
  class ApiBridge;
  ctp_sopt::CThostFtdcTraderApi* soptApi() const noexcept { return soptApi_.load(std::memory_order_acquire); }
  void reportCombActionRefused(const ctp_sopt::CThostFtdcInputCombActionField* input,
                               const CThostFtdcRspInfoField* info);

  void rememberUserId(const char* userId) noexcept;

  std::atomic<ctp_sopt::CThostFtdcTraderApi*> soptApi_{nullptr};
  // The user id of the credentials (the combination action's UserID keeps 15 of its characters,
  // the investor id only 12).
  mutable std::mutex userIdMutex_;
  char userId_[16] = {};  // guarded by userIdMutex_
  CallbackGate ownGate_;  // every callback of the stock-option instance passes it first
  OneShotEvent soptInstrumentsLoaded_;
  ContractTradeInfo instrumentScratch_{};
};
