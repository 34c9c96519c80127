#pragma once
// The vocabulary of the event stream: the record size of every event type and code, the subscription
// type each event is filed under, and which events a stalled stream connection may lose.

#include <cstdint>

enum SubscriptionType : int32_t {
  kSubUnknown = 0,
  kSubTicks = 1,
  kSubOrders = 2,
  kSubTrades = 3,
  kSubStrategies = 4,
  kSubPositions = 5,
  kSubFunds = 6,
  kSubAccounts = 7,
  kSubContracts = 8,
  kSubCombinations = 9,
  kSubLegHistory = 10,
  kSubMessageVolumes = 11,
};
inline constexpr int kSubscriptionTypeCount = 12;

enum StreamEventType : int32_t { kEventTick = 1, kEventOrder = 2, kEventTrade = 3, kEventCoded = 4 };

inline constexpr int32_t kEventCodeSignal300 = 300;
inline constexpr int32_t kEventCodeFunds = 320;

// Record size of an event's records: positive for a known type or code, 0 for the record-less code
// 300, -1 for an event of no known code.
int eventRecordSize(int32_t type, int32_t code) noexcept;
// Most records of that size one 8192-byte payload holds (0 when the size is not positive).
int eventRecordCap(int32_t type, int32_t code) noexcept;
// Subscription type the stream server files the event under.
int32_t subscriptionTypeOf(int32_t type, int32_t code) noexcept;
// Events a connection over its queue cap may lose: ticks and message volumes, which the next one
// replaces anyway.
bool isDroppableEvent(int32_t type, int32_t code) noexcept;
