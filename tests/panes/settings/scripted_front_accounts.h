#pragma once
// What the runs on the scripted CTP front share: an rb future of the SHFE as the front lists it, and
// a CTP account of the local user whose fronts are the scripted ones.

#include <cstdio>
#include <cstring>

#include "app/shell_services.h"
#include "backend/account_commands.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace scripted_accounts {

inline CThostFtdcInstrumentField rbInstrument(const char* code) {
  CThostFtdcInstrumentField f;
  std::memset(&f, 0, sizeof f);
  std::snprintf(f.InstrumentID, sizeof f.InstrumentID, "%s", code);
  std::snprintf(f.ExchangeID, sizeof f.ExchangeID, "SHFE");
  std::snprintf(f.ProductID, sizeof f.ProductID, "rb");
  std::snprintf(f.ExpireDate, sizeof f.ExpireDate, "20991231");
  f.ProductClass = '1';
  f.VolumeMultiple = 10;
  f.PriceTick = 1;
  f.IsTrading = 1;
  return f;
}

inline QKAccountConfig scriptedCtpAccount(const char* id, const char* name, const char* investor) {
  QKAccountConfig config{};
  std::snprintf(config.accountId, sizeof config.accountId, "%s", id);
  std::snprintf(config.userId, sizeof config.userId, "%s", kLocalUserId);
  std::snprintf(config.accountName, sizeof config.accountName, "%s", name);
  std::snprintf(config.brokerId, sizeof config.brokerId, "9999");
  std::snprintf(config.investorId, sizeof config.investorId, "%s", investor);
  std::snprintf(config.password, sizeof config.password, "secret");
  std::snprintf(config.tradeAddress, sizeof config.tradeAddress, "tcp://127.0.0.1:41205");
  std::snprintf(config.mdAddress, sizeof config.mdAddress, "tcp://127.0.0.1:41213");
  return config;
}

}  // namespace scripted_accounts
