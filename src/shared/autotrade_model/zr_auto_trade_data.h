#pragma once
// ZRAutoTradeData: the 16,584-byte detail record of one auto-trade as the front end shows it (event
// 710, cut into chunks). Little-endian, zero-filled. fillAutoTradeDetail writes the part common to
// every kind from the auto-trade's settings and running results; the kind parts (KAMA, PHISMOOTH,
// indicator, spread tier with its tiers and statistics) stay zero until the kinds fill them.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tillerbay {

class ZRAutoTrade;

#pragma pack(push, 1)
struct ZRAutoTradeData {
  int64_t id;
  int32_t type;
  char userId[33];                 // 12
  char accountId[33];              // 45
  char contract[33];               // 78
  char contractName[33];           // 111
  int32_t sequence;                // 144
  int32_t processType;             // 148
  int32_t periodType;              // 152
  int32_t isRealTrade;             // 156: always 1
  int32_t isDebug;                 // 160
  char autotradeGroup[33];         // 164
  char pad197[11];
  int64_t effectiveTime;           // 208
  char workingHoursConfig[256];    // 216
  char memo[512];                  // 472
  char defaultStrategySetting[4096];  // 984
  int64_t dataSerialBeginDate;     // 5080
  int64_t dataSerialEndDate;       // 5088
  int32_t longInitPosition;        // 5096
  int32_t shortInitPosition;       // 5100
  int32_t tickListLength;          // 5104
  int32_t renkoStepTick;           // 5108: always 0
  int32_t openOrderAddTick;        // 5112
  int32_t openOrderTimeOutTick;
  int32_t openOrderBidAskVolumeThreshold;
  int32_t openOrderPriceJumpTickThreshold;
  int32_t closePositionTimeOutSecond;
  int32_t initStopTick;
  int32_t trailStopType;
  int32_t trailStopTick;
  int32_t profitStopTick;          // 5144
  char pad5148[4];
  char profitStopConfig[512];      // 5152
  int32_t isIncreasePosition;      // 5664
  int32_t increaseVolume;
  int32_t increaseGainLossTick;
  int32_t increaseSilenceSecond;   // 5676
  char signalAction[33];           // 5680
  char pad5713[3];
  int32_t isProcessIntraDayTrade;  // 5716
  char pad5720[8];
  int64_t lastSignalTime;          // 5728
  int32_t strategyCount;           // 5736
  char pad5740[4];
  double totalFinalGainLoss;       // 5744
  int64_t createdDate;             // 5752
  unsigned char kindPart[8416];    // 5760: KAMA, PHISMOOTH and indicator parts
  int32_t isEnabled;               // 14176
  int32_t isCanOpen;
  int32_t isArchived;
  int32_t closeForbidAheadMinute;  // 14188
  unsigned char indicatorParams[1024];  // 14192
  unsigned char spreadTierPart[1368];   // 15216: spread tier, tiers and statistics
};
#pragma pack(pop)
static_assert(sizeof(ZRAutoTradeData) == 16584);
static_assert(offsetof(ZRAutoTradeData, autotradeGroup) == 164 && offsetof(ZRAutoTradeData, effectiveTime) == 208);
static_assert(offsetof(ZRAutoTradeData, defaultStrategySetting) == 984 && offsetof(ZRAutoTradeData, profitStopConfig) == 5152);
static_assert(offsetof(ZRAutoTradeData, signalAction) == 5680 && offsetof(ZRAutoTradeData, lastSignalTime) == 5728);
static_assert(offsetof(ZRAutoTradeData, createdDate) == 5752 && offsetof(ZRAutoTradeData, isEnabled) == 14176);
static_assert(offsetof(ZRAutoTradeData, spreadTierPart) == 15216);
static_assert(std::is_trivially_copyable_v<ZRAutoTradeData>);

// Zero-fills the record and writes the common part; texts are cut to one less than their fields.
void fillAutoTradeDetail(const ZRAutoTrade& autoTrade, ZRAutoTradeData& out);

}  // namespace tillerbay
