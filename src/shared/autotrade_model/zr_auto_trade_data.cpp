#include "shared/autotrade_model/zr_auto_trade_data.h"

#include <cstring>
#include <string>

#include "shared/autotrade_model/zr_auto_trade.h"

namespace tillerbay {

namespace {

template <std::size_t N>
void copyCut(char (&field)[N], const char* text, std::size_t length) {
  const std::size_t n = length < N - 1 ? length : N - 1;
  std::memcpy(field, text, n);
  field[n] = '\0';
}
template <std::size_t N, std::size_t M>
void copyCut(char (&field)[N], const char (&text)[M]) {
  copyCut(field, text, strnlen(text, M));
}
template <std::size_t N>
void copyCut(char (&field)[N], const std::string& text) {
  copyCut(field, text.data(), strnlen(text.c_str(), text.size()));
}

}  // namespace

void fillAutoTradeDetail(const ZRAutoTrade& a, ZRAutoTradeData& out) {
  std::memset(&out, 0, sizeof out);
  out.id = a.id;
  out.type = a.autotradeType;
  copyCut(out.userId, a.userId);
  copyCut(out.accountId, a.accountId);
  copyCut(out.contract, a.contract);
  copyCut(out.contractName, a.contractName);
  out.sequence = a.sequence;
  out.processType = a.processType;
  out.periodType = a.periodType;
  out.isRealTrade = 1;
  out.isDebug = a.isDebug ? 1 : 0;
  copyCut(out.autotradeGroup, a.autotradeGroup);
  out.effectiveTime = a.effectiveTime;
  copyCut(out.workingHoursConfig, a.workingHoursConfig);
  copyCut(out.memo, a.memo);
  copyCut(out.defaultStrategySetting, a.defaultStrategySetting);
  out.dataSerialBeginDate = a.dataSerialBeginDate;
  out.dataSerialEndDate = a.dataSerialEndDate;
  out.longInitPosition = a.longInitPosition;
  out.shortInitPosition = a.shortInitPosition;
  out.tickListLength = a.tickListLength;
  out.openOrderAddTick = a.openOrderAddTick;
  out.openOrderTimeOutTick = a.openOrderTimeOutTick;
  out.openOrderBidAskVolumeThreshold = a.openOrderBidAskVolumeThreshold;
  out.openOrderPriceJumpTickThreshold = a.openOrderPriceJumpTickThreshold;
  out.closePositionTimeOutSecond = a.closePositionTimeOutSecond;
  out.initStopTick = a.initStopTick;
  out.trailStopType = a.trailStopType;
  out.trailStopTick = a.trailStopTick;
  out.profitStopTick = a.profitStopTick;
  copyCut(out.profitStopConfig, a.profitStopConfig);
  out.isIncreasePosition = a.isIncreasePosition;
  out.increaseVolume = a.increaseVolume;
  out.increaseGainLossTick = a.increaseGainLossTick;
  out.increaseSilenceSecond = a.increaseSilenceSecond;
  copyCut(out.signalAction, a.signalAction);
  out.isProcessIntraDayTrade = a.isProcessIntraDayTrade ? 1 : 0;
  out.lastSignalTime = a.lastSignalTime;
  out.strategyCount = a.strategyCount;
  out.totalFinalGainLoss = a.totalFinalGainLoss;
  out.createdDate = a.createdDate;
  out.isEnabled = a.isEnabled;
  out.isCanOpen = a.isCanOpen;
  out.isArchived = a.isArchived;
  out.closeForbidAheadMinute = a.closeForbidAheadMinute;
}

}  // namespace tillerbay
