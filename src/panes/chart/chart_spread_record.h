#pragma once
// The spread market maker's part of an auto-trade record (algorithm 37): leg B, the leg price modes
// and units, the ten order settings, the source strategy and up to 12 tiers, each a tier row followed
// by its run-time state. Read and written as a whole copy; any thread (plain functions).

#include <cstdint>
#include <vector>

#include "shared/autotrade_model/zr_auto_trade_data.h"

namespace panes::chart {

inline constexpr int32_t kSpreadMakerAlgorithm = 37;
inline constexpr int32_t kMaxSpreadTiers = 12;

#pragma pack(push, 1)
// One tier as the editor and the back end take it.
struct SpreadTierRow {
  int8_t side = 1;  // +1 buy tier, -1 sell tier
  uint8_t enabled = 1;
  uint8_t reserved[2] = {};
  int32_t maxExposure = 1;
  int32_t takeProfitTicks = 0;
  int32_t stopLossTicks = 0;
  double baseSpread = 0;
};
struct SpreadTierSlot {
  SpreadTierRow row;
  unsigned char runState[24];
};
struct SpreadMakerSection {
  unsigned char head[8];
  char contractB[33];
  unsigned char pad41[3];
  int32_t tierCount;
  int32_t legPriceModeA, legPriceModeB, legNumA, legNumB;
  int32_t ovTickA, ovTickB, cancelWaitTick, sendInsertVolume, maxInsertVolume, updownLimitTick;
  int32_t cancelLimitA, cancelLimitB, infoLimitA, infoLimitB;
  int64_t sourceStrategyId;
  SpreadTierSlot tiers[kMaxSpreadTiers];
};
#pragma pack(pop)
static_assert(sizeof(SpreadTierRow) == 24 && sizeof(SpreadTierSlot) == 48);
static_assert(sizeof(SpreadMakerSection) == 688 && sizeof(SpreadMakerSection) <= sizeof(tillerbay::ZRAutoTradeData::spreadTierPart));

SpreadMakerSection spreadMakerSection(const tillerbay::ZRAutoTradeData& record);
void storeSpreadMakerSection(tillerbay::ZRAutoTradeData& record, const SpreadMakerSection& section);

// The record's tier rows: its tier count clamped to 0 .. 12.
std::vector<SpreadTierRow> spreadTierRows(const tillerbay::ZRAutoTradeData& record);

// The price rounded to the nearest multiple of the tick (halves to even); unchanged without a tick.
double roundToTick(double price, double tick);

}  // namespace panes::chart
