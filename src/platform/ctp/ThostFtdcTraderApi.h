/*
 * Declares the two halves of a trading connection: requests go out through CThostFtdcTraderApi,
 * and answers, order returns and trade returns come back through the CThostFtdcTraderSpi object
 * given to RegisterSpi. A session is created by CreateFtdcTraderApi, receives its SPI, topic modes
 * and front addresses, and is then started with Init; authentication and login follow once
 * OnFrontConnected arrives, and Release ends it. The nRequestID chosen by the caller ties a
 * request to the callbacks that answer it. Both classes cross a shared-library boundary through
 * their vtables, so the order of the virtual methods is part of the binary contract and both sides
 * must be built with the same one.
 */
#pragma once
// The CTP trader interface (futures build): the API object a trader interface library creates and
// the callback interface (SPI) it calls on its own thread. Declared under the vendor's names and in
// the vendor's method order as far as the adapters, the paper CTP and the scripted test front use
// them; requests that nothing here sends carry their records as incomplete types and answer -1.
//
// The library's entry point is the static CThostFtdcTraderApi::CreateFtdcTraderApi; on Linux it is
// looked up by its mangled name (see broker/interface_libraries.h).

#include "platform/ctp/ThostFtdcUserApiStruct.h"

#if !defined(TRADER_API_EXPORT)
// Keeps the class's static functions and vtable visible even in a library built with hidden
// visibility, which a lookup of CreateFtdcTraderApi by symbol name depends on. The surrounding
// guard lets a build supply its own definition first.
#define TRADER_API_EXPORT __attribute__((visibility("default")))
#endif

// Records of requests that are only carried.
struct CThostFtdcUserSystemInfoField;
// A type that is only declared can be passed by pointer but not dereferenced or measured with
// sizeof, which is enough for bodies that ignore the argument. Implementing such a request needs
// the full record definition first.
struct CThostFtdcReqUserAuthMethodField;
struct CThostFtdcReqGenUserCaptchaField;
struct CThostFtdcReqGenUserTextField;
struct CThostFtdcReqUserLoginWithCaptchaField;
struct CThostFtdcReqUserLoginWithTextField;
struct CThostFtdcReqUserLoginWithOTPField;
struct CThostFtdcQryMaxOrderVolumeField;
struct CThostFtdcInputExecOrderField;
struct CThostFtdcInputExecOrderActionField;
struct CThostFtdcInputForQuoteField;
struct CThostFtdcInputQuoteActionField;
struct CThostFtdcInputBatchOrderActionField;
struct CThostFtdcInputOptionSelfCloseField;
struct CThostFtdcInputOptionSelfCloseActionField;
struct CThostFtdcInputCombActionField;
struct CThostFtdcQryTradingCodeField;
struct CThostFtdcQryTraderOfferField;
struct CThostFtdcQryTransferBankField;

// Each callback has an empty body, so a receiver overrides just those it handles. Parameter types
// must match exactly, or the empty body stays in effect; the override keyword makes the compiler
// catch that. In the OnRsp callbacks the int is the request's nRequestID and the bool is true on
// the last record of the answer. Records belong to the caller and last only for the call, so copy
// what is kept. No virtual destructor is declared: destroy a receiver through its own type.
class CThostFtdcTraderSpi {
 public:
  // Arrives after every successful connection, reconnections included, so authentication and login
  // have to be sent again each time.
  virtual void OnFrontConnected() {}
  // The vendor's API reconnects by itself, so a receiver marks its session as down and waits for
  // the next OnFrontConnected.
  virtual void OnFrontDisconnected(int nReason) { (void)nReason; }
  virtual void OnHeartBeatWarning(int nTimeLapse) { (void)nTimeLapse; }
  virtual void OnRspAuthenticate(CThostFtdcRspAuthenticateField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserPasswordUpdate(CThostFtdcUserPasswordUpdateField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField*,
                                                 CThostFtdcRspInfoField*, int, bool) {}
  // In CTP this reports an insert that the front refuses. An accepted order appears in OnRtnOrder
  // instead, so do not wait here for success.
  virtual void OnRspOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspParkedOrderInsert(CThostFtdcParkedOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspParkedOrderAction(CThostFtdcParkedOrderActionField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspOrderAction(CThostFtdcInputOrderActionField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                          bool) {}
  virtual void OnRspRemoveParkedOrder(CThostFtdcRemoveParkedOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspRemoveParkedOrderAction(CThostFtdcRemoveParkedOrderActionField*, CThostFtdcRspInfoField*, int,
                                            bool) {}
  virtual void OnRspQuoteInsert(CThostFtdcInputQuoteField*, CThostFtdcRspInfoField*, int, bool) {}
  // Query answers bring one record per call. An empty result still brings one call, with a null
  // record and the last flag set, so test the pointer before reading it.
  virtual void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInvestor(CThostFtdcInvestorField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField*, CThostFtdcRspInfoField*, int,
                                            bool) {}
  virtual void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField*, CThostFtdcRspInfoField*,
                                                int, bool) {}
  virtual void OnRspQryExchange(CThostFtdcExchangeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryProduct(CThostFtdcProductField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInstrument(CThostFtdcInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryDepthMarketData(CThostFtdcDepthMarketDataField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryInvestorPositionDetail(CThostFtdcInvestorPositionDetailField*, CThostFtdcRspInfoField*, int,
                                              bool) {}
  virtual void OnRspQryNotice(CThostFtdcNoticeField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQrySettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                             bool) {}
  virtual void OnRspQryOptionInstrTradeCost(CThostFtdcOptionInstrTradeCostField*, CThostFtdcRspInfoField*, int,
                                            bool) {}
  virtual void OnRspQryOptionInstrCommRate(CThostFtdcOptionInstrCommRateField*, CThostFtdcRspInfoField*, int,
                                           bool) {}
  virtual void OnRspError(CThostFtdcRspInfoField*, int, bool) {}
  // Sent at each change of an order's state, so one order arrives many times, and a resumed
  // private topic can replay earlier returns. Handling must tolerate repeats.
  virtual void OnRtnOrder(CThostFtdcOrderField*) {}
  virtual void OnRtnTrade(CThostFtdcTradeField*) {}
  // Reports a refusal by the exchange, whereas OnRspOrderInsert reports one by the front. There is
  // no request id parameter here, so the order is matched through the fields of the record, such
  // as OrderRef.
  virtual void OnErrRtnOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*) {}
  virtual void OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField*) {}
  virtual void OnRtnTradingNotice(CThostFtdcTradingNoticeField*) {}
  virtual void OnRspQryTradingNotice(CThostFtdcTradingNoticeField*, CThostFtdcRspInfoField*, int, bool) {}
  // Delivers the same record type as OnRspQryInstrument, so one conversion can serve both answers.
  virtual void OnRspQryClassifiedInstrument(CThostFtdcInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}

};

// Requests are asynchronous: a return of 0 means only that the request was sent, and its outcome
// comes through the SPI. An implementation must supply the pure virtual methods; those with a body
// here may be left as they are.
class TRADER_API_EXPORT CThostFtdcTraderApi {
 public:
  // Creates an API instance keeping its flow files under pszFlowPath (a folder prefix).
  static CThostFtdcTraderApi* CreateFtdcTraderApi(const char* pszFlowPath = "");
  // Being static, this takes no vtable slot and can be called before an instance exists.
  static const char* GetApiVersion();

  // Deletes the instance; no callback arrives afterwards.
  virtual void Release() = 0;
  // Starts the connection to the registered fronts.
  virtual void Init() = 0;
  // Blocks the calling thread until the API's own thread ends, so it must not be called from a
  // callback.
  virtual int Join() = 0;
  // The day is reliable only after a successful login.
  virtual const char* GetTradingDay() = 0;
  // The parameter is not const, so text held in a string or literal has to be copied into a
  // writable buffer. Repeated calls register several fronts.
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterNameServer(char* pszNsAddress) = 0;
  virtual void RegisterFensUserInfo(CThostFtdcFensUserInfoField* pFensUserInfo) = 0;
  // Call this before Init, or the first callbacks have no receiver. The API stores the pointer
  // without owning it, so the receiver must live until Release has returned.
  virtual void RegisterSpi(CThostFtdcTraderSpi* pSpi) = 0;
  // The resume mode is used when the session logs in, so both topic calls belong before Init.
  virtual void SubscribePrivateTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;
  virtual void SubscribePublicTopic(THOST_TE_RESUME_TYPE nResumeType) = 0;

  // Comes before ReqUserLogin on fronts that demand client authentication; log in once
  // OnRspAuthenticate reports no error.
  virtual int ReqAuthenticate(CThostFtdcReqAuthenticateField* pReqAuthenticateField, int nRequestID) = 0;
  // The body does not look at its argument and fails at once, so no callback will follow and a
  // caller must not wait for one.
  virtual int RegisterUserSystemInfo(CThostFtdcUserSystemInfoField*) { return -1; }
  virtual int SubmitUserSystemInfo(CThostFtdcUserSystemInfoField*) { return -1; }
  virtual int ReqUserLogin(CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
  virtual int ReqUserLogout(CThostFtdcUserLogoutField* pUserLogout, int nRequestID) = 0;
  virtual int ReqUserPasswordUpdate(CThostFtdcUserPasswordUpdateField* pUserPasswordUpdate, int nRequestID) = 0;
  virtual int ReqTradingAccountPasswordUpdate(CThostFtdcTradingAccountPasswordUpdateField* pUpdate,
                                              int nRequestID) = 0;
  virtual int ReqUserAuthMethod(CThostFtdcReqUserAuthMethodField*, int) { return -1; }
  virtual int ReqGenUserCaptcha(CThostFtdcReqGenUserCaptchaField*, int) { return -1; }
  virtual int ReqGenUserText(CThostFtdcReqGenUserTextField*, int) { return -1; }
  virtual int ReqUserLoginWithCaptcha(CThostFtdcReqUserLoginWithCaptchaField*, int) { return -1; }
  virtual int ReqUserLoginWithText(CThostFtdcReqUserLoginWithTextField*, int) { return -1; }
  virtual int ReqUserLoginWithOTP(CThostFtdcReqUserLoginWithOTPField*, int) { return -1; }
  // The outcome has three paths: OnRspOrderInsert for a refusal by the front, OnErrRtnOrderInsert
  // for one by the exchange, and OnRtnOrder with OnRtnTrade for an order that goes through.
  virtual int ReqOrderInsert(CThostFtdcInputOrderField* pInputOrder, int nRequestID) = 0;
  virtual int ReqParkedOrderInsert(CThostFtdcParkedOrderField* pParkedOrder, int nRequestID) = 0;
  virtual int ReqParkedOrderAction(CThostFtdcParkedOrderActionField* pParkedOrderAction, int nRequestID) = 0;
  virtual int ReqOrderAction(CThostFtdcInputOrderActionField* pInputOrderAction, int nRequestID) = 0;
  virtual int ReqQryMaxOrderVolume(CThostFtdcQryMaxOrderVolumeField*, int) { return -1; }
  // CTP expects the day's settlement to be confirmed before the first order of that day.
  virtual int ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* pSettlementInfoConfirm,
                                       int nRequestID) = 0;
  // Needs the ParkedOrderID that came back with the parked order, not its OrderRef.
  virtual int ReqRemoveParkedOrder(CThostFtdcRemoveParkedOrderField* pRemoveParkedOrder, int nRequestID) = 0;
  virtual int ReqRemoveParkedOrderAction(CThostFtdcRemoveParkedOrderActionField* pRemoveParkedOrderAction,
                                         int nRequestID) = 0;
  virtual int ReqExecOrderInsert(CThostFtdcInputExecOrderField*, int) { return -1; }
  virtual int ReqExecOrderAction(CThostFtdcInputExecOrderActionField*, int) { return -1; }
  virtual int ReqForQuoteInsert(CThostFtdcInputForQuoteField*, int) { return -1; }
  virtual int ReqQuoteInsert(CThostFtdcInputQuoteField* pInputQuote, int nRequestID) = 0;
  virtual int ReqQuoteAction(CThostFtdcInputQuoteActionField*, int) { return -1; }
  virtual int ReqBatchOrderAction(CThostFtdcInputBatchOrderActionField*, int) { return -1; }
  virtual int ReqOptionSelfCloseInsert(CThostFtdcInputOptionSelfCloseField*, int) { return -1; }
  virtual int ReqOptionSelfCloseAction(CThostFtdcInputOptionSelfCloseActionField*, int) { return -1; }
  virtual int ReqCombActionInsert(CThostFtdcInputCombActionField*, int) { return -1; }
  // Queries are throttled in CTP: -2 means too many are unanswered and -3 too many were sent in
  // one second. Send them one after another and retry later on these codes.
  virtual int ReqQryOrder(CThostFtdcQryOrderField* pQryOrder, int nRequestID) = 0;
  virtual int ReqQryTrade(CThostFtdcQryTradeField* pQryTrade, int nRequestID) = 0;
  virtual int ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* pQryInvestorPosition, int nRequestID) = 0;
  virtual int ReqQryTradingAccount(CThostFtdcQryTradingAccountField* pQryTradingAccount, int nRequestID) = 0;
  virtual int ReqQryInvestor(CThostFtdcQryInvestorField* pQryInvestor, int nRequestID) = 0;
  virtual int ReqQryTradingCode(CThostFtdcQryTradingCodeField*, int) { return -1; }
  virtual int ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* pQryInstrumentMarginRate,
                                         int nRequestID) = 0;
  virtual int ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* pQry, int nRequestID) = 0;
  virtual int ReqQryExchange(CThostFtdcQryExchangeField* pQryExchange, int nRequestID) = 0;
  virtual int ReqQryProduct(CThostFtdcQryProductField* pQryProduct, int nRequestID) = 0;
  virtual int ReqQryInstrument(CThostFtdcQryInstrumentField* pQryInstrument, int nRequestID) = 0;
  virtual int ReqQryDepthMarketData(CThostFtdcQryDepthMarketDataField* pQryDepthMarketData, int nRequestID) = 0;
  virtual int ReqQryTraderOffer(CThostFtdcQryTraderOfferField*, int) { return -1; }
  virtual int ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* pQrySettlementInfo, int nRequestID) = 0;
  virtual int ReqQryTransferBank(CThostFtdcQryTransferBankField*, int) { return -1; }
  virtual int ReqQryInvestorPositionDetail(CThostFtdcQryInvestorPositionDetailField* pQry, int nRequestID) = 0;
  virtual int ReqQryNotice(CThostFtdcQryNoticeField* pQryNotice, int nRequestID) = 0;
  virtual int ReqQrySettlementInfoConfirm(CThostFtdcQrySettlementInfoConfirmField* pQry, int nRequestID) = 0;
  virtual int ReqQryOptionInstrTradeCost(CThostFtdcQryOptionInstrTradeCostField* pQry, int nRequestID) = 0;
  virtual int ReqQryOptionInstrCommRate(CThostFtdcQryOptionInstrCommRateField* pQry, int nRequestID) = 0;
  virtual int ReqQryTradingNotice(CThostFtdcQryTradingNoticeField* pQryTradingNotice, int nRequestID) = 0;
  virtual int ReqQryClassifiedInstrument(CThostFtdcQryClassifiedInstrumentField* pQry, int nRequestID) = 0;

 protected:
  // Protected and not virtual: callers cannot delete an instance through this type and must use
  // Release, and no destructor entry is added to the vtable that both sides share.
  ~CThostFtdcTraderApi() = default;
};
