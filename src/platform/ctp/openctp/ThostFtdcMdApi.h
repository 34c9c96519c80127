#pragma once
// The openctp (TTS) build of the CTP market-data interface (namespace ctp_openctp): the futures 6.x
// declarations under the openctp namespace. The library exports the factory under the plain futures
// name (CThostFtdcMdApi::CreateFtdcMdApi).

#include "platform/ctp/ThostFtdcMdApi.h"

namespace ctp_openctp {

using ::CThostFtdcMdApi;
using ::CThostFtdcMdSpi;

using ::CThostFtdcDepthMarketDataField;
using ::CThostFtdcReqUserLoginField;
using ::CThostFtdcRspInfoField;
using ::CThostFtdcRspUserLoginField;
using ::CThostFtdcSpecificInstrumentField;
using ::CThostFtdcUserLogoutField;

}  // namespace ctp_openctp
