#pragma once
// The payloads of the auto-trade commands 700, 736, 737 and 738, cut from the front end's copy of an
// auto-trade's detail record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/autotrade_model/zr_auto_trade_data.h"

#pragma pack(push, 1)
struct AutoTradeCreatePayload {  // 700
  int32_t type;
  char userId[33];
  char accountId[33];
  char contract[33];
  char contractName[33];
  int32_t zero136;
  int32_t periodType;
};
static_assert(sizeof(AutoTradeCreatePayload) == 144);

struct AutoTradeBasicOptions {  // 736
  int32_t version;  // 0
  int32_t processType;
  int32_t periodType;
  int32_t isDebug;
  int64_t id;
  int64_t effectiveTime;
  int64_t dataSerialBeginDate;
  int64_t dataSerialEndDate;
  int32_t longInitPosition;
  int32_t shortInitPosition;
  int32_t tickListLength;
  int32_t orderIntegers[9];  // open_order_add_tick .. profit_stop_tick
  int32_t isIncreasePosition;
  int32_t increaseVolume;
  int32_t increaseGainLossTick;
  int32_t increaseSilenceSecond;
  int32_t isProcessIntraDayTrade;
  int32_t zero116;
  char contract[33];
  char autotradeGroup[33];
  char signalAction[33];
  char workingHoursConfig[256];
  char memo[512];
  char profitStopConfig[512];
  char zero1499[61];
};
static_assert(sizeof(AutoTradeBasicOptions) == 1560);
static_assert(offsetof(AutoTradeBasicOptions, orderIntegers) == 60 && offsetof(AutoTradeBasicOptions, contract) == 120);
static_assert(offsetof(AutoTradeBasicOptions, workingHoursConfig) == 219 && offsetof(AutoTradeBasicOptions, memo) == 475);

struct AutoTradeSpecialHead {  // 737, followed by the formula with its NUL
  int32_t zero0;
  int32_t type;
  int64_t id;
  char contract[33];
  char indicatorName[128];
  char zero177[3];
  int32_t isPrimary;
  int32_t openThresholdTicks;
  int32_t kamaSignalType;
  int32_t firstPeriod;
  int32_t secondPeriod;
  char zero200[8];
  double firstPower;
  double secondPower;
  char indicatorParams[1024];
  int32_t zero1248;
  int32_t formulaLength;  // including its NUL
};
static_assert(sizeof(AutoTradeSpecialHead) == 1256);
static_assert(offsetof(AutoTradeSpecialHead, isPrimary) == 180 && offsetof(AutoTradeSpecialHead, firstPower) == 208);
static_assert(offsetof(AutoTradeSpecialHead, indicatorParams) == 224);

// The spread-tier options record (738) as the caller passes it; its first field is the version.
struct SpreadTierOptions {
  int32_t version;
  unsigned char body[468];
};
static_assert(sizeof(SpreadTierOptions) == 472);
#pragma pack(pop)

// What the type options carry beyond the detail record (the kind's own settings).
struct AutoTradeSpecialInput {
  std::string indicatorName;
  int32_t isPrimary = 0;
  int32_t openThresholdTicks = 0;
  int32_t kamaSignalType = 0;
  int32_t firstPeriod = 0;
  int32_t secondPeriod = 0;
  double firstPower = 0.0;
  double secondPower = 0.0;
  std::string indicatorParams;
  std::string formula;
};

inline constexpr std::size_t kMaxFormulaBytes = 6875;  // with its NUL

void fillAutoTradeCreatePayload(const tillerbay::ZRAutoTradeData& d, AutoTradeCreatePayload& out);
void fillAutoTradeBasicOptions(const tillerbay::ZRAutoTradeData& d, AutoTradeBasicOptions& out);
// False when the formula with its NUL exceeds 6,875 bytes (nothing is built).
bool buildAutoTradeSpecialOptions(const tillerbay::ZRAutoTradeData& d, const AutoTradeSpecialInput& in,
                                  std::vector<unsigned char>& out);
