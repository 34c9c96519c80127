/*
 * Splits the market-data link into two halves. Calls go out through CThostFtdcMdApi, and answers
 * and ticks come back through the CThostFtdcMdSpi handed to RegisterSpi. Handler and front must be
 * registered before Init, which starts the connection; login follows OnFrontConnected, and
 * subscriptions follow the login answer.
 */
#pragma once
// The stock-option build of the CTP market-data interface (namespace ctp_sopt). Its callback
// interface has no multicast-instrument answer. The entry point is ctp_sopt::CThostFtdcMdApi::
// CreateFtdcMdApi, looked up by its mangled name.

#include "platform/ctp/ThostFtdcMdApi.h"
#include "platform/ctp/sopt/ThostFtdcUserApiStruct.h"

namespace ctp_sopt {

using ::CThostFtdcForQuoteRspField;

// Empty bodies let a handler override just what it needs. The order of the virtual methods fixes
// their dispatch slots, so adding, removing or moving one, even a virtual destructor, would send
// the library's calls to the wrong method.
class CThostFtdcMdSpi {
 public:
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int nReason) { (void)nReason; }
  virtual void OnHeartBeatWarning(int nTimeLapse) { (void)nTimeLapse; }
  virtual void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspError(CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspSubMarketData(CThostFtdcSpecificInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspSubForQuoteRsp(CThostFtdcSpecificInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUnSubForQuoteRsp(CThostFtdcSpecificInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField*) {}
  virtual void OnRtnForQuoteRsp(CThostFtdcForQuoteRspField*) {}
};

class MD_API_EXPORT CThostFtdcMdApi {
 public:
  // The defaults apply only to a call by name; through a pointer obtained by symbol lookup, the
  // three arguments must be passed explicitly.
  static CThostFtdcMdApi* CreateFtdcMdApi(const char* pszFlowPath = "", const bool bIsUsingUdp = false,
                                          const bool bIsMulticast = false);
  static const char* GetApiVersion();

  virtual void Release() = 0;
  virtual void Init() = 0;
  virtual int Join() = 0;
  virtual const char* GetTradingDay() = 0;
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterNameServer(char* pszNsAddress) = 0;
  virtual void RegisterSpi(CThostFtdcMdSpi* pSpi) = 0;
  virtual int SubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
  virtual int UnSubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
  virtual int SubscribeForQuoteRsp(char* ppInstrumentID[], int nCount) = 0;
  virtual int UnSubscribeForQuoteRsp(char* ppInstrumentID[], int nCount) = 0;
  virtual int ReqUserLogin(CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
  virtual int ReqUserLogout(CThostFtdcUserLogoutField* pUserLogout, int nRequestID) = 0;

 protected:
  // Protected, so outside code ends the object with Release instead of delete; non-virtual, so it
  // takes no dispatch slot.
  ~CThostFtdcMdApi() = default;
};

}  // namespace ctp_sopt
