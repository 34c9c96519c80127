#pragma once
// One row of the follow-deviation table (command 904): a shadow strategy of this worker beside the
// cumulative lots its master last reported, what the shadow should have, what it filled and holds.
// 232 bytes, little-endian, zero-filled.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct CopyDeviationRow {
  int64_t masterStrategyId;
  int64_t followerStrategyId;
  char followerName[128];
  char followerContract[32];
  unsigned char pad176[8];
  double ratio;
  int32_t masterLongLots, masterShortLots;
  int32_t expectedLongLots, expectedShortLots;
  int32_t filledLongLots, filledShortLots;
  int32_t longPosition, shortPosition;
  int32_t followerStatus;  // -1 when the follower strategy is missing or deleted
  unsigned char pad228[4];
};
static_assert(sizeof(CopyDeviationRow) == 232);
static_assert(std::is_trivially_copyable_v<CopyDeviationRow>);
static_assert(offsetof(CopyDeviationRow, followerContract) == 144 && offsetof(CopyDeviationRow, ratio) == 184);
static_assert(offsetof(CopyDeviationRow, masterLongLots) == 192 && offsetof(CopyDeviationRow, filledLongLots) == 208);
static_assert(offsetof(CopyDeviationRow, longPosition) == 216 && offsetof(CopyDeviationRow, followerStatus) == 224);
