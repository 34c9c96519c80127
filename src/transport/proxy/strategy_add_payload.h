/*
 * Fixes the byte layout with one-byte packing and explicit pad fields, so the compiler inserts
 * nothing and the size assertions catch a changed field.
 */
#pragma once
// The payload of command 404 (add a strategy): the strategy's identity, plan and settings and its
// first four legs, 2,136 bytes.

#include <cstdint>

struct FutureStrategy;

#pragma pack(push, 1)
struct StrategyAddLeg {
  int32_t sequence;
  char underlying[33];
  char underlyingName[128];
  char contract[33];
  char contractName[128];
  char exchange[33];
  // The fields before it end at 4 + 33 + 128 + 33 + 128 + 33 = 359, so this byte puts multiplier
  // at 360, a multiple of 8.
  char pad359;
  double multiplier;
  double mintick;
  int32_t status;
  int32_t direction;
  int32_t num;
  int32_t priceMode;
};
static_assert(sizeof(StrategyAddLeg) == 392);

struct StrategyAddPayload {
  char userId[33];
  char accountId[33];
  char strategyName[128];
  char strategySubName[128];
  char pad322[6];
  int64_t autotradeId;
  int32_t strategyType;
  char underlying[33];
  char underlyingName[128];
  char pad501[3];
  int32_t isMultiLeg;
  int32_t initPosition;
  int32_t status;
  int32_t direction;
  int32_t initStopTick;
  int32_t trailStopTick;
  int32_t x;
  int32_t pad532;
  double y;
  int32_t settingsFlag1;
  int32_t settingsNumber;
  int32_t settingsFlag2;
  int32_t settingsFlag3;
  int32_t legCount;  // 0..4
  int32_t pad564;
  // Starts at offset 568, and four legs of 392 bytes bring the total to 2,136.
  StrategyAddLeg legs[4];
};
static_assert(sizeof(StrategyAddPayload) == 2136);
#pragma pack(pop)

void fillStrategyAddPayload(StrategyAddPayload& payload, const FutureStrategy& strategy);
