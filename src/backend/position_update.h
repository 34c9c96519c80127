#pragma once
// QKPositionUpdate: one position of an account as the ledger and the reconciliations read it and as it
// travels on the event stream; 192 bytes, little-endian, zero-filled before it is written.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct QKPositionData;

struct QKPositionUpdate {
  char reserved0[33];
  char contract[32];        // 33
  char exchange[19];        // 65
  int32_t direction;        // 84: 0 long, 1 short
  int32_t position;         // 88: yesterday position + opened - closed
  int32_t yesterdayPart;    // 92: position - today position
  int32_t dayStartYdPosition;  // 96: the broker's day-start yesterday position
  int32_t todayPosition;    // 100
  double openCost;          // 104
  double positionCost;      // 112
  char reserved120[72];
};
static_assert(sizeof(QKPositionUpdate) == 192);
static_assert(std::is_trivially_copyable_v<QKPositionUpdate>);
static_assert(offsetof(QKPositionUpdate, contract) == 33 && offsetof(QKPositionUpdate, exchange) == 65);
static_assert(offsetof(QKPositionUpdate, direction) == 84 && offsetof(QKPositionUpdate, todayPosition) == 100);
static_assert(offsetof(QKPositionUpdate, openCost) == 104 && offsetof(QKPositionUpdate, positionCost) == 112);

// The position record of a broker position answer.
QKPositionUpdate positionUpdateFromBroker(const QKPositionData& position) noexcept;
