#pragma once
// The records of copy trading: the relation tables each worker keeps (a master's follower accounts, a
// shadow's master and ratio) and the payloads the workers post to each other (shadow create 465,
// fill drive 466, master closed 467, and 468, a follower's answer to a shadow-create record, made or
// refused, sent back to the master).
// Payloads are little-endian and zero-filled.

#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int kCopyRelationSlots = 16;
inline constexpr int kCopyMaxFollowers = 16;

inline constexpr uint16_t kCopyShadowCreateCode = 465;
inline constexpr uint16_t kCopyFillDriveCode = 466;
inline constexpr uint16_t kCopyMasterClosedCode = 467;
inline constexpr uint16_t kCopyShadowAnswerCode = 468;

// One master strategy of this worker with the accounts that follow it; master id 0 = free.
struct CopyMasterRelation {
  int64_t masterId = 0;
  int32_t followerCount = 0;
  char followers[kCopyMaxFollowers][33] = {};
};

// One shadow strategy of this worker; master id 0 = free. The master lots are the cumulative fills
// the last drive reported.
struct CopyFollowerRelation {
  int64_t masterId = 0;
  int64_t shadowId = 0;
  double ratio = 0.0;
  int32_t masterBuyLots = 0;
  int32_t masterSellLots = 0;
};

// Payload of command 465 (632 bytes).
struct CopyShadowCreateRecord {
  int64_t masterId;
  int64_t groupId;
  int64_t shadowId;
  char masterAccountId[33];
  char userId[33];
  char masterName[128];
  double ratio;
  int32_t direction;
  int32_t strategyType;
  char underlying[33];
  char underlyingName[128];
  char contract[33];
  char contractName[128];
  char exchange[33];
  double multiplier;
  double mintick;
  int32_t legDirection;
  int32_t legNum;
  int32_t contractType;
};
static_assert(sizeof(CopyShadowCreateRecord) == 632);
static_assert(std::is_trivially_copyable_v<CopyShadowCreateRecord>);
static_assert(offsetof(CopyShadowCreateRecord, masterAccountId) == 24 && offsetof(CopyShadowCreateRecord, userId) == 57);
static_assert(offsetof(CopyShadowCreateRecord, masterName) == 90 && offsetof(CopyShadowCreateRecord, ratio) == 224);
static_assert(offsetof(CopyShadowCreateRecord, direction) == 232 && offsetof(CopyShadowCreateRecord, underlying) == 240);
static_assert(offsetof(CopyShadowCreateRecord, underlyingName) == 273 && offsetof(CopyShadowCreateRecord, contract) == 401);
static_assert(offsetof(CopyShadowCreateRecord, contractName) == 434 && offsetof(CopyShadowCreateRecord, exchange) == 562);
static_assert(offsetof(CopyShadowCreateRecord, multiplier) == 600 && offsetof(CopyShadowCreateRecord, mintick) == 608);
static_assert(offsetof(CopyShadowCreateRecord, legDirection) == 616 && offsetof(CopyShadowCreateRecord, contractType) == 624);

// Payload of command 466 (64 bytes): the master's cumulative fills and the price of the trade that
// caused the message.
struct CopyFillDriveRecord {
  int64_t masterId;
  int32_t masterBuyLots;
  int32_t masterSellLots;
  double price;
  char contract[40];
};
static_assert(sizeof(CopyFillDriveRecord) == 64);
static_assert(std::is_trivially_copyable_v<CopyFillDriveRecord>);
static_assert(offsetof(CopyFillDriveRecord, price) == 16 && offsetof(CopyFillDriveRecord, contract) == 24);

// Payload of command 467 (8 bytes).
struct CopyMasterClosedRecord {
  int64_t masterId;
};
static_assert(sizeof(CopyMasterClosedRecord) == 8);

// Payload of command 468 (176 bytes): a following account's answer to a shadow-create record, sent
// back to the master's worker: made (the shadow was created or re-linked) or refused with the reason
// (UTF-8).
struct CopyShadowAnswerRecord {
  int64_t masterId;
  char followerAccountId[33];
  char reason[128];
  uint8_t made;  // 1 made, 0 refused
  char pad170[6];
};
static_assert(sizeof(CopyShadowAnswerRecord) == 176);
static_assert(std::is_trivially_copyable_v<CopyShadowAnswerRecord>);
static_assert(offsetof(CopyShadowAnswerRecord, followerAccountId) == 8 && offsetof(CopyShadowAnswerRecord, reason) == 41);
static_assert(offsetof(CopyShadowAnswerRecord, made) == 169);

// The target lots of one side: floor(master lots x ratio + 1e-9), 0 without master lots or ratio.
int copyTargetLots(int32_t masterLots, double ratio) noexcept;
