#include "broker/qk_trader_api.h"

#include "broker/field_copy.h"

void QKTraderApi::copyTradingDay(char out[9]) const {
  std::lock_guard<std::mutex> lock(tradingDayMutex_);
  copyField(out, 9, tradingDay, sizeof tradingDay);
}

void QKTraderApi::storeTradingDay(const char* day) {
  std::lock_guard<std::mutex> lock(tradingDayMutex_);
  copyText(tradingDay, day);
}
