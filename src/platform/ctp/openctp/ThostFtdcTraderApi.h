#pragma once
// The openctp (TTS) build of the CTP trader interface (namespace ctp_openctp). Its records and
// methods have the futures 6.x layout, so here the namespace names the futures declarations; a
// vendor SDK supplies its own distinct types under the same names. The library exports the factory
// under the plain futures name (CThostFtdcTraderApi::CreateFtdcTraderApi).

#include "platform/ctp/ThostFtdcTraderApi.h"

namespace ctp_openctp {

using ::CThostFtdcTraderApi;
using ::CThostFtdcTraderSpi;

using ::CThostFtdcExchangeField;
using ::CThostFtdcInputOrderActionField;
using ::CThostFtdcInputOrderField;
using ::CThostFtdcInstrumentCommissionRateField;
using ::CThostFtdcInstrumentField;
using ::CThostFtdcInstrumentMarginRateField;
using ::CThostFtdcInvestorPositionField;
using ::CThostFtdcNoticeField;
using ::CThostFtdcOptionInstrCommRateField;
using ::CThostFtdcOptionInstrTradeCostField;
using ::CThostFtdcOrderActionField;
using ::CThostFtdcOrderField;
using ::CThostFtdcProductField;
using ::CThostFtdcReqAuthenticateField;
using ::CThostFtdcReqUserLoginField;
using ::CThostFtdcRspAuthenticateField;
using ::CThostFtdcRspInfoField;
using ::CThostFtdcRspUserLoginField;
using ::CThostFtdcSettlementInfoConfirmField;
using ::CThostFtdcSettlementInfoField;
using ::CThostFtdcTradeField;
using ::CThostFtdcTradingAccountField;
using ::CThostFtdcTradingAccountPasswordUpdateField;
using ::CThostFtdcTradingNoticeField;
using ::CThostFtdcUserLogoutField;
using ::CThostFtdcUserPasswordUpdateField;

}  // namespace ctp_openctp
