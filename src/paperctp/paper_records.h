#pragma once
// The paper CTP's own stored records beside the CTP field records it keeps as they are.

#include <string>

#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace paperCTP {

// A trade as the paper CTP keeps it: the CTP trade and what its booking computed for it (the spi's
// trade notices carry only the CTP part).
struct LocalTradeField : CThostFtdcTradeField {
  double Commission;
  double CloseProfit;
  double CashIn;
};
using LocalTradeRecord = LocalTradeField;

// One closing match: the part of an open lot that one closing trade closed.
struct CloseDetail {
  char BrokerID[11];
  char InvestorID[13];
  char ExchangeID[9];
  char InstrumentID[81];
  char OpenDate[9];
  double OpenPrice;
  char OpenTradeID[21];
  char CloseDate[9];
  char CloseTime[9];
  double ClosePrice;
  char CloseTradeID[21];
  int CloseVolume;
  char Direction;
  double PreSettlementPrice;
  double CloseProfit;
  char CloseFlag;  // '3' when the lot was opened on the same trading day, else '1'
  double CashIn;
};

// One settlement statement of one account and trading day; the content is the GBK statement in
// Base64.
struct SettlementData {
  std::string BrokerID;
  std::string InvestorID;
  std::string SettlementContent;
  std::string TradingDay;
  std::string ConfirmDay;
  std::string ConfirmTime;
};

}  // namespace paperCTP
