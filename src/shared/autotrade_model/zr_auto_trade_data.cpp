/*
 * Flattens one auto-trade into the fixed-layout record the front end reads. The record is cleared
 * first, then the fields common to every kind are copied one by one, and last the auto-trade
 * itself is asked to add the part of its own kind. Nothing is read back from the old contents of
 * the record, so a caller may reuse one buffer for several auto-trades.
 */
#include "shared/autotrade_model/zr_auto_trade_data.h"

#include <cstring>
#include <string>

#include "core/byte_fields.h"
#include "shared/autotrade_model/zr_auto_trade.h"

namespace tillerbay {

void fillAutoTradeDetail(const ZRAutoTrade& a, ZRAutoTradeData& out) {
  // Clears the pad bytes too, so no stale memory travels with the record; fields not assigned
  // below, such as renkoStepTick, read 0 unless fillKindDetail sets them.
  std::memset(&out, 0, sizeof out);
  out.id = a.id;
  out.type = a.autotradeType;
  // Longer text is shortened silently: a 33-byte field keeps at most 32 bytes, the 512-byte memo
  // 511.
  copyTextCut(out.userId, a.userId);
  copyTextCut(out.accountId, a.accountId);
  copyTextCut(out.contract, a.contract);
  copyTextCut(out.contractName, a.contractName);
  out.sequence = a.sequence;
  out.processType = a.processType;
  out.periodType = a.periodType;
  out.isRealTrade = 1;
  out.isDebug = a.isDebug ? 1 : 0;
  copyTextCut(out.autotradeGroup, a.autotradeGroup);
  out.effectiveTime = a.effectiveTime;
  copyTextCut(out.workingHoursConfig, a.workingHoursConfig);
  copyTextCut(out.memo, a.memo);
  copyTextCut(out.defaultStrategySetting, a.defaultStrategySetting);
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
  copyTextCut(out.profitStopConfig, a.profitStopConfig);
  out.isIncreasePosition = a.isIncreasePosition;
  out.increaseVolume = a.increaseVolume;
  out.increaseGainLossTick = a.increaseGainLossTick;
  out.increaseSilenceSecond = a.increaseSilenceSecond;
  copyTextCut(out.signalAction, a.signalAction);
  out.isProcessIntraDayTrade = a.isProcessIntraDayTrade ? 1 : 0;
  out.lastSignalTime = a.lastSignalTime;
  out.strategyCount = a.strategyCount;
  out.totalFinalGainLoss = a.totalFinalGainLoss;
  out.createdDate = a.createdDate;
  out.isEnabled = a.isEnabled;
  out.isCanOpen = a.isCanOpen;
  out.isArchived = a.isArchived;
  out.closeForbidAheadMinute = a.closeForbidAheadMinute;
  // Must stay after the memset, which would otherwise wipe the kind part.
  a.fillKindDetail(out);
}

}  // namespace tillerbay
