#pragma once
// Node commands of a user's personal lists: favourite contracts (800 list, 801 save, 802 delete) and
// indicator formulas (810 list, 811 get, 812 save, 813 delete, 814 ensure the built-in indicators).

#include <cstddef>
#include <cstdint>

#include "shared/records/wire_records.h"

struct QKFavoriteContract {
  char favoriteId[33];
  char userId[33];
  char accountId[33];
  char contract[33];
  char contractName[128];  // UTF-8
  char guid[33];
  char reserved293[3];
  int32_t contractType;
  int32_t isMultiLeg;
  int32_t exchangeType;
  char reserved308[4];
  double minTick;
};
static_assert(sizeof(QKFavoriteContract) == 320);
static_assert(offsetof(QKFavoriteContract, contractType) == 296 && offsetof(QKFavoriteContract, minTick) == 312);

struct QKIndicator {
  char userId[33];
  char name[65];  // UTF-8
  char reserved98[2];
  int32_t indicatorType;
  int32_t isPrimary;
  int32_t isSystem;
  char reserved112[4];
  char content[4096];       // UTF-8
  char paramContent[1024];  // UTF-8
};
static_assert(sizeof(QKIndicator) == 5236);
static_assert(offsetof(QKIndicator, indicatorType) == 100 && offsetof(QKIndicator, content) == 116);
static_assert(offsetof(QKIndicator, paramContent) == 4212);

QKResponse handleFavoriteCommand(const QKCommand& command);
QKResponse handleIndicatorCommand(const QKCommand& command);
void installFavoriteCommands();
