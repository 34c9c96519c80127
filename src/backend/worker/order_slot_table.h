#pragma once
// The worker's order slots, its order-sys-id index and its frozen-position buckets.
//
// Order slots (16,384): every order the worker knows is followed by its full identity, the numeric
// order reference together with the front and session that placed it, so that two sessions' equal
// references, or references 16,384 apart, never share a slot. The home slot is the reference's low
// 14 bits; an occupied home probes on to the next free slot, so a working order is never evicted.
// Freed slots leave a tombstone so that lookups of orders placed further along still find them;
// a registration that finds no free slot is refused and counted.
//
// Order-sys-id index (16,384 cells, at most 32 probes): finds a slot again from the exchange's order
// sys id and exchange id (trades carry no order reference of the session).
//
// Frozen buckets (per contract, 4,096): closing volume promised to working orders per position side
// and the number of orders of each side in flight. Volume is reserved when a closing order is
// registered and returned as it trades or ends; counters never go below 0.
//
// Run-loop thread only; no allocation after construction.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backend/worker/fixed_key_pool.h"

struct ContractTradeInfo;
struct StrategyTriggerLine;

inline constexpr uint32_t kOrderSlotCount = 16384;
inline constexpr uint32_t kSysIdIndexCells = 16384;
inline constexpr int kSysIdProbeLimit = 32;
inline constexpr uint32_t kFrozenBucketCapacity = 4096;

struct FrozenBucket {
  int32_t tL;  // long volume frozen, today or undated (sell orders, offset 1 or 2)
  int32_t tS;  // short volume frozen, today or undated (buy orders, offset 1 or 2)
  int32_t yL;  // long volume frozen, yesterday (sell orders, offset 3)
  int32_t yS;  // short volume frozen, yesterday (buy orders, offset 3)
  int32_t buysInFlight;
  int32_t sellsInFlight;
};
static_assert(sizeof(FrozenBucket) == 24);

struct OrderSlot {
  uint64_t key;  // the order reference as a number; 0 free
  int32_t frontId;
  int32_t sessionId;
  int64_t legOrderId;  // 0 when the order is no strategy leg order
  StrategyTriggerLine* triggerLine;
  ContractTradeInfo* contract;  // null when the contract is not in the account's table
  int32_t volume;
  int8_t side;       // +1 buy, -1 sell
  uint8_t inFlight;  // counts in the bucket's in-flight count of its side
  uint8_t offset;    // 0 open, 1 close, 2 close today, 3 close yesterday
  uint8_t state;     // 0 never used, 1 used, 2 freed (tombstone)
  char orderSysId[21];
  char exchangeId[9];
  char contractCode[33];
  uint8_t ended;   // a final order report arrived
  int32_t frozen;  // closing volume this order still holds in its bucket
  int32_t tradedExpected;  // traded lots of the final report
  int32_t tradedSeen;      // traded lots whose trade reports arrived
  uint8_t counted[3];      // message-volume flags of an order that is no leg order: order, fill, cancel
};

// Where the frozen-volume lines go (the back end's total log in the worker; tests capture them).
using FrozenLogSink = std::function<void(const char* utf8Line)>;

class OrderSlotTable {
 public:
  OrderSlotTable();
  OrderSlotTable(const OrderSlotTable&) = delete;
  OrderSlotTable& operator=(const OrderSlotTable&) = delete;

  void setLogSink(FrozenLogSink sink) { log_ = std::move(sink); }

  // The bucket of a contract, created when missing; null for an empty code or a full pool.
  FrozenBucket* findFrozenBucket(const char* code) noexcept;
  const FrozenBucket* peekFrozenBucket(const char* code) const noexcept { return buckets_.find(code); }

  // Claims the slot of the order (reference, front, session). A slot of the same identity is taken
  // over: its in-flight count ends, its frozen volume is returned and its old sys id and index cell
  // are cleared first. Reserves closing volume (offset not 0, volume above 0) when the contract is
  // known, and counts the order in flight when asked. Null for an empty reference, one that reads as
  // 0, or a full table (counted).
  OrderSlot* registerOrderSlot(const char* orderRef, int32_t frontId, int32_t sessionId, int64_t legOrderId,
                               StrategyTriggerLine* triggerLine, ContractTradeInfo* contract, const char* contractCode,
                               int side, int32_t volume, bool inFlight, int offset);
  OrderSlot* findOrderSlot(const char* orderRef, int32_t frontId, int32_t sessionId) noexcept;
  int32_t slotNumber(const OrderSlot* slot) const noexcept;
  OrderSlot* slotAt(uint32_t number) noexcept { return number < kOrderSlotCount ? &slots_[number] : nullptr; }

  // True when the contract's bucket counts an in-flight order of the other side.
  bool hasOppositeInFlight(const char* contractCode, int side) const noexcept;

  // Enters the sys id of a slot (and stores it in the slot when the slot has none).
  void indexOrderSysId(const char* orderSysId, const char* exchangeId, uint32_t slotNumber) noexcept;
  OrderSlot* findSlotByOrderSysId(const char* orderSysId, const char* exchangeId) noexcept;

  void freezeClosingVolume(OrderSlot& slot, int32_t volume);
  void releaseFrozenVolume(OrderSlot& slot, int32_t volume);
  void clearInFlight(OrderSlot& slot) noexcept;
  // Frees a slot: its sys id cell deleted, its in-flight count ended. Frozen volume left in it is
  // returned first, so no caller can leak it.
  void freeOrderSlot(OrderSlot& slot);
  // The end of an order (any terminal status): returns what it still holds and frees its slot.
  void finishOrderSlot(OrderSlot& slot) { freeOrderSlot(slot); }

  // The closing volume that plain closes (offset 1) of a contract still hold back from one position
  // side (side -1 the long lots sells close, +1 the short lots buys close). The bucket counts them
  // with today's lots; a counter of SHFE and INE takes them from yesterday's. Reads the slots.
  int32_t plainCloseFrozen(const char* code, int side) const noexcept;
  // Recomputes the four frozen counters per contract from the slots; reports each bucket that differs
  // (text appended to `report` when given). Returns the number of differing buckets.
  int auditFrozenBuckets(const char* sourceTag, std::string* report);

  void clear() noexcept;  // every slot, the index and the overflow counter zero (buckets kept)

  uint64_t sysIdIndexOverflowCount() const noexcept { return sysIdOverflow_; }
  uint64_t slotTableFullCount() const noexcept { return tableFull_; }
  uint32_t liveSlots() const noexcept { return live_; }
  uint32_t longestProbe() const noexcept { return maxProbe_; }
  uint32_t bucketCount() const noexcept { return buckets_.size(); }

 private:
  struct SysIdCell {
    char orderSysId[21];  // first byte 0 empty, 127 deleted
    char exchangeId[9];
    uint16_t slot;
  };
  static_assert(sizeof(SysIdCell) == 32);

  int32_t* counterFor(FrozenBucket& b, int side, int offset) noexcept;
  void removeSysIdCell(const char* orderSysId, const char* exchangeId) noexcept;
  void endInFlight(OrderSlot& slot) noexcept;
  void log(const char* line) const {
    if (log_) log_(line);
  }

  std::unique_ptr<OrderSlot[]> slots_;
  std::unique_ptr<SysIdCell[]> sysIds_;
  FixedKeyPool<FrozenBucket> buckets_;
  FrozenLogSink log_;
  uint64_t sysIdOverflow_ = 0;
  uint64_t tableFull_ = 0;
  uint32_t live_ = 0;
  uint32_t maxProbe_ = 0;  // the longest distance of a slot from its home
};

// The program's 64-bit hash of a byte string (multiply-and-fold); the sys-id index takes its low 14
// bits.
uint64_t hashBytes(const void* data, std::size_t length) noexcept;
// The numeric value of an order reference text (decimal digits, blanks around them ignored); 0 for
// an empty text or one that is no number.
uint64_t orderRefNumber(const char* orderRef) noexcept;
