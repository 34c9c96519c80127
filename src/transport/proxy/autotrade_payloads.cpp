/*
 * Turns an auto-trade detail record into the byte layouts of its commands. The create and
 * basic-option payloads are fixed structs that are cleared first and then filled field by field,
 * with texts cut to their fields. The type options are a fixed head followed by a formula of
 * variable length, built into a byte vector whose size is the payload length. The functions share
 * no state and can be called in any order.
 */
#include "transport/proxy/autotrade_payloads.h"

#include <algorithm>
#include <cstring>

#include "shared/records/wire_records.h"

namespace {

// A text of at most `keep` characters into its field (always terminated).
template <std::size_t N>
void cut(char (&to)[N], const char* from, std::size_t fromSize, std::size_t keep = N - 1) {
  // The shortest of the three limits wins: a 40-byte source without a terminator, cut into a
  // 33-byte field, gives n = 32 and the terminator goes to to[32].
  const std::size_t n = std::min({keep, N - 1, strnlen(from, fromSize)});
  std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

void fillAutoTradeCreatePayload(const tillerbay::ZRAutoTradeData& d, AutoTradeCreatePayload& p) {
  // The struct is sent as raw bytes, so the clearing also settles what is not assigned below:
  // zero136 and the rest of each text field after its terminator.
  std::memset(&p, 0, sizeof p);
  p.type = d.type;
  cut(p.userId, d.userId, sizeof d.userId);
  cut(p.accountId, d.accountId, sizeof d.accountId);
  cut(p.contract, d.contract, sizeof d.contract);
  cut(p.contractName, d.contractName, sizeof d.contractName);
  p.periodType = d.periodType;
}

void fillAutoTradeBasicOptions(const tillerbay::ZRAutoTradeData& d, AutoTradeBasicOptions& p) {
  // The clearing also supplies version 0 and the reserved fields, which are not set again below.
  std::memset(&p, 0, sizeof p);
  p.processType = d.processType;
  p.periodType = d.periodType;
  p.isDebug = d.isDebug;
  p.id = d.id;
  p.effectiveTime = d.effectiveTime;
  p.dataSerialBeginDate = d.dataSerialBeginDate;
  p.dataSerialEndDate = d.dataSerialEndDate;
  p.longInitPosition = d.longInitPosition;
  p.shortInitPosition = d.shortInitPosition;
  p.tickListLength = d.tickListLength;
  // The array's order is the wire order, open-order settings first and profitStopTick last. Its
  // nine 32-bit values fill the 36 bytes from offset 60, so a swapped pair would still compile and
  // send wrong settings.
  const int32_t order[9] = {d.openOrderAddTick,   d.openOrderTimeOutTick,
                            d.openOrderBidAskVolumeThreshold, d.openOrderPriceJumpTickThreshold,
                            d.closePositionTimeOutSecond,     d.initStopTick,
                            d.trailStopType,      d.trailStopTick,
                            d.profitStopTick};
  std::memcpy(p.orderIntegers, order, sizeof order);
  p.isIncreasePosition = d.isIncreasePosition;
  p.increaseVolume = d.increaseVolume;
  p.increaseGainLossTick = d.increaseGainLossTick;
  p.increaseSilenceSecond = d.increaseSilenceSecond;
  p.isProcessIntraDayTrade = d.isProcessIntraDayTrade;
  cut(p.contract, d.contract, sizeof d.contract);
  cut(p.autotradeGroup, d.autotradeGroup, sizeof d.autotradeGroup);
  cut(p.signalAction, d.signalAction, sizeof d.signalAction);
  cut(p.workingHoursConfig, d.workingHoursConfig, sizeof d.workingHoursConfig);
  cut(p.memo, d.memo, sizeof d.memo);
  cut(p.profitStopConfig, d.profitStopConfig, sizeof d.profitStopConfig);
}

bool buildAutoTradeSpecialOptions(const tillerbay::ZRAutoTradeData& d, const AutoTradeSpecialInput& in,
                                  std::vector<unsigned char>& out) {
  // n counts the terminator. The cap of 8,193 characters still lies above the limit, so a longer
  // formula is refused below and not shortened: 6,874 characters give n = 6,875 and pass, 6,875
  // give 6,876 and fail with out untouched.
  const std::size_t n = std::min<std::size_t>(in.formula.size(), 8193) + 1;
  if (n > kMaxFormulaBytes) return false;
  AutoTradeSpecialHead h;
  std::memset(&h, 0, sizeof h);
  h.type = d.type;
  h.id = d.id;
  cut(h.contract, d.contract, sizeof d.contract);
  // The name and the parameter text fill their fields whole when they are that long.
  std::memcpy(h.indicatorName, in.indicatorName.data(), std::min(in.indicatorName.size(), sizeof h.indicatorName));
  std::memcpy(h.indicatorParams, in.indicatorParams.data(), std::min(in.indicatorParams.size(), sizeof h.indicatorParams));
  h.isPrimary = in.isPrimary;
  h.openThresholdTicks = in.openThresholdTicks;
  h.kamaSignalType = in.kamaSignalType;
  h.firstPeriod = in.firstPeriod;
  h.secondPeriod = in.secondPeriod;
  h.firstPower = in.firstPower;
  h.secondPower = in.secondPower;
  h.formulaLength = static_cast<int32_t>(n);
  out.assign(reinterpret_cast<const unsigned char*>(&h), reinterpret_cast<const unsigned char*>(&h) + sizeof h);
  // Copies n - 1 characters and then adds the terminator, in step with formulaLength: a
  // 3-character formula has n = 4 and makes a payload of 1,256 + 4 = 1,260 bytes.
  out.insert(out.end(), in.formula.begin(), in.formula.begin() + static_cast<std::ptrdiff_t>(n - 1));
  out.push_back(0);
  return true;
}
