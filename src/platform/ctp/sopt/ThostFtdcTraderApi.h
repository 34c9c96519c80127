/*
 * Declares the trading link as a pair of classes. Requests leave through CThostFtdcTraderApi, and
 * answers, order reports and trades arrive through the CThostFtdcTraderSpi given to RegisterSpi.
 * The usual order is to create the object, register the handler, topics and front, then call Init;
 * authentication and login follow once OnFrontConnected arrives. A request's int result tells only
 * whether it was sent, while its outcome comes later through a callback carrying the same request
 * number.
 */
#pragma once
// The stock-option build of the CTP trader interface (namespace ctp_sopt). Its API has a shorter set
// of methods than the futures build, so same-named methods sit at other places of the interface, and
// it adds the stock-option services (combination declaration and split, combination position
// details, ETF-option commission rates). The entry point is ctp_sopt::CThostFtdcTraderApi::
// CreateFtdcTraderApi, looked up by its mangled name.

#include "platform/ctp/ThostFtdcTraderApi.h"
#include "platform/ctp/sopt/ThostFtdcUserApiStruct.h"

namespace ctp_sopt {

// Slot order is part of the binary contract here too: counting from zero, OnRspOrderInsert is slot
// 8 and OnRtnOrder slot 28. A handler written for the futures interface can't be passed in its
// place, because both the slots and several record types differ.
class CThostFtdcTraderSpi {
 public:
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int nReason) { (void)nReason; }
  virtual void OnHeartBeatWarning(int nTimeLapse) { (void)nTimeLapse; }
  virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*,
                                                 CThostFtdcRspInfoField*, int, bool) {}
  // Reports a refusal by the CTP front. An order that gets past it is followed through OnRtnOrder
  // instead, so code that waits here for a success would wait in vain.
  virtual void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                          bool) {}
  virtual void OnRspCombActionInsert(CThostFtdcInputCombActionField*, CThostFtdcRspInfoField*, int, bool) {}
  // Query answers come one record per call. The int is the request number and the bool marks the
  // last call, so a collector should close its list only when the bool is true. The record pointer
  // can be null when nothing matched.
  virtual void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int,
                                            bool) {}
  virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField*, CThostFtdcRspInfoField*,
                                                int, bool) {}
  virtual void OnRspQryExchange(CThostFtdcExchangeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryProduct(CThostFtdcProductField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInstrument(CThostFtdcInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryNotice(CThostFtdcNoticeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInvestorPositionCombineDetail(CThostFtdcInvestorPositionCombineDetailField*,
                                                     CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryOptionInstrTradeCost(CThostFtdcOptionInstrTradeCostField*, CThostFtdcRspInfoField*, int,
                                            bool) {}
  virtual void OnRspQryOptionInstrCommRate(CThostFtdcOptionInstrCommRateField*, CThostFtdcRspInfoField*, int,
                                           bool) {}
  virtual void OnRspQryETFOptionInstrCommRate(CThostFtdcETFOptionInstrCommRateField*, CThostFtdcRspInfoField*, int,
                                              bool) {}
  // Carries no record, so the request number is the only link back to the request that failed.
  virtual void OnRspError(CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRtnOrder(CThostFtdcOrderField*) {}
  virtual void OnRtnTrade(CThostFtdcTradeField*) {}
  virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*) {}
  // Takes the full action record, whereas OnRspOrderAction takes the input record. The two part
  // ways after VolumeChange, so one handler body can't read both through the same pointer type.
  virtual void OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField*) {}
  virtual void OnRtnCombAction(CThostFtdcCombActionField*) {}
  virtual void OnErrRtnCombActionInsert(CThostFtdcInputCombActionField*, CThostFtdcRspInfoField*) {}
  // Stands last among the callbacks although ReqQryTradingNotice follows ReqQryNotice among the
  // requests. The two classes have separate slot orders; don't align them.
  virtual void OnRspQryTradingNotice(CThostFtdcTradingNoticeField*, CThostFtdcRspInfoField*, int, bool) {}
};

class TRADER_API_EXPORT CThostFtdcTraderApi {
 public:
  // Static, so it has no dispatch slot and is reached by symbol. Namespace, class and parameter
  // types enter the mangled name, so changing any of them would make the lookup miss.
  static CThostFtdcTraderApi* CreateFtdcTraderApi(const char* pszFlowPath = "");
  static const char* GetApiVersion();

  virtual void Release() = 0;
  virtual void Init() = 0;
  virtual int Join() = 0;
  virtual const char* GetTradingDay() = 0;
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterNameServer(char* pszNsAddress) = 0;
  // The object keeps calling this handler from its own thread, so the handler has to outlive the
  // connection and guard what it shares with other threads.
  virtual void RegisterSpi(CThostFtdcTraderSpi* pSpi) = 0;
  // The resume type picks where the private flow of orders and trades starts: replay of the day,
  // continuation, or new messages only. Set it before Init; after a replay, a handler must expect
  // reports it has already seen.
  virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
  virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
  virtual int ReqAuthenticate(CThostFtdcReqAuthenticateField* pReqAuthenticateField, int nRequestID) = 0;
  virtual int ReqUserLogin(CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
  virtual int ReqUserLogout(CThostFtdcUserLogoutField* pUserLogout, int nRequestID) = 0;
  virtual int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* pUserPasswordUpdate, int nRequestID) = 0;
  virtual int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* pUpdate,
                                              int nRequestID) = 0;
  // Slot 14 counting from zero: seven setup methods, two topic calls and five session and password
  // requests come first. A call through a wrongly ordered class would reach another request with
  // this record's bytes.
  virtual int ReqOrderInsert(CThostFtdcInputOrderField* pInputOrder, int nRequestID) = 0;
  virtual int ReqOrderAction(CThostFtdcInputOrderActionField* pInputOrderAction, int nRequestID) = 0;
  virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pSettlementInfoConfirm,
                                       int nRequestID) = 0;
  virtual int ReqCombActionInsert(CThostFtdcInputCombActionField* pInputCombAction, int nRequestID) = 0;
  virtual int ReqQryOrder(CThostFtdcQryOrderField* pQryOrder, int nRequestID) = 0;
  virtual int ReqQryTrade(CThostFtdcQryTradeField* pQryTrade, int nRequestID) = 0;
  virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* pQry, int nRequestID) = 0;
  virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* pQry, int nRequestID) = 0;
  virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* pQry, int nRequestID) = 0;
  virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* pQry, int nRequestID) = 0;
  virtual int ReqQryExchange(CThostFtdcQryExchangeField* pQryExchange, int nRequestID) = 0;
  virtual int ReqQryProduct(CThostFtdcQryProductField* pQryProduct, int nRequestID) = 0;
  virtual int ReqQryInstrument(CThostFtdcQryInstrumentField* pQryInstrument, int nRequestID) = 0;
  virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* pQry, int nRequestID) = 0;
  virtual int ReqQryNotice(CThostFtdcQryNoticeField* pQryNotice, int nRequestID) = 0;
  virtual int ReqQryTradingNotice(CThostFtdcQryTradingNoticeField* pQry, int nRequestID) = 0;
  virtual int ReqQryInvestorPositionCombineDetail(CThostFtdcQryInvestorPositionCombineDetailField* pQry,
                                                  int nRequestID) = 0;
  virtual int ReqQryOptionInstrTradeCost(CThostFtdcQryOptionInstrTradeCostField* pQry, int nRequestID) = 0;
  virtual int ReqQryOptionInstrCommRate(CThostFtdcQryOptionInstrCommRateField* pQry, int nRequestID) = 0;
  virtual int ReqQryETFOptionInstrCommRate(CThostFtdcQryETFOptionInstrCommRateField* pQry, int nRequestID) = 0;

 protected:
  // Protected and non-virtual for the same reasons as in the market-data class: Release ends the
  // object, and the slot table stays as declared.
  ~CThostFtdcTraderApi() = default;
};

}  // namespace ctp_sopt
