#pragma once
// The CTP market-data interface (futures build): the API object a market-data interface library
// creates and its callback interface, under the vendor's names and in the vendor's method order.
//
// The library's entry point is the static CThostFtdcMdApi::CreateFtdcMdApi; on Linux it is looked up
// by its mangled name (see broker/interface_libraries.h).

#include "platform/ctp/ThostFtdcUserApiStruct.h"

#if !defined(MD_API_EXPORT)
#define MD_API_EXPORT __attribute__((visibility("default")))
#endif

struct CThostFtdcQryMulticastInstrumentField {
  TThostFtdcInstallIDType TopicID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcInstrumentIDType InstrumentID;
};

class CThostFtdcMdSpi {
 public:
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int nReason) { (void)nReason; }
  virtual void OnHeartBeatWarning(int nTimeLapse) { (void)nTimeLapse; }
  virtual void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) {}
  virtual void OnRspQryMulticastInstrument(CThostFtdcMulticastInstrumentField*, CThostFtdcRspInfoField*, int, bool) {}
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
  // Creates an API instance keeping its flow files under pszFlowPath.
  static CThostFtdcMdApi* CreateFtdcMdApi(const char* pszFlowPath = "", const bool bIsUsingUdp = false,
                                          const bool bIsMulticast = false);
  static const char* GetApiVersion();

  virtual void Release() = 0;
  virtual void Init() = 0;
  virtual int Join() = 0;
  virtual const char* GetTradingDay() = 0;
  virtual void RegisterFront(char* pszFrontAddress) = 0;
  virtual void RegisterNameServer(char* pszNsAddress) = 0;
  virtual void RegisterFensUserInfo(CThostFtdcFensUserInfoField* pFensUserInfo) = 0;
  virtual void RegisterSpi(CThostFtdcMdSpi* pSpi) = 0;
  virtual int SubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
  virtual int UnSubscribeMarketData(char* ppInstrumentID[], int nCount) = 0;
  virtual int SubscribeForQuoteRsp(char* ppInstrumentID[], int nCount) = 0;
  virtual int UnSubscribeForQuoteRsp(char* ppInstrumentID[], int nCount) = 0;
  virtual int ReqUserLogin(CThostFtdcReqUserLoginField* pReqUserLoginField, int nRequestID) = 0;
  virtual int ReqUserLogout(CThostFtdcUserLogoutField* pUserLogout, int nRequestID) = 0;
  virtual int ReqQryMulticastInstrument(CThostFtdcQryMulticastInstrumentField* pQry, int nRequestID) = 0;

 protected:
  ~CThostFtdcMdApi() = default;
};
