#pragma once
// The engine's bookkeeping inside the working areas of the pooled records (their inner layout is the
// engine's own; none of it is stored or sent).

#include <cstddef>
#include <cstring>

#include "core/strategy_trigger_line.h"
#include "shared/strategy_model/strategy_batch_order.h"

// Batch: signed traded lots, commission, void time and last update time in its first working area.
struct BatchWorking {
  int32_t signedTraded;
  int32_t rollbackWaiting;  // 1 while a rollback waits for the end of the batch's working legs
  double commission;
  int64_t voidTime;
  int64_t lastUpdate;
};
// The area starts 4 bytes past an 8-byte boundary: the record sits at the first boundary inside it.
inline constexpr std::size_t kBatchWorkingAt =
    (alignof(BatchWorking) - offsetof(StrategyBatchOrder, reserved3_) % alignof(BatchWorking)) % alignof(BatchWorking);
static_assert(kBatchWorkingAt + sizeof(BatchWorking) <= sizeof(StrategyBatchOrder::reserved3_));
static_assert(alignof(StrategyBatchOrder) >= alignof(BatchWorking));

inline BatchWorking& batchWorking(StrategyBatchOrder& batch) noexcept {
  return *reinterpret_cast<BatchWorking*>(batch.reserved3_ + kBatchWorkingAt);
}

// The batch's voided mark (state word 3): the plan takes nothing more.
inline bool batchVoided(const StrategyBatchOrder& batch) noexcept { return batch.reserved5_[0] == 3; }
inline void setBatchVoided(StrategyBatchOrder& batch) noexcept { batch.reserved5_[0] = 3; }

// Leg order: the rolled-back mark.
inline unsigned char& legRolledBack(StrategyBatchLegOrder& leg) noexcept { return leg.working[200]; }
// Leg order: the traded lots the broker reported with the order's end (-1 before it ended), so that a
// rollback waits for the trades that report still announces.
inline int32_t legReportedTraded(const StrategyBatchLegOrder& leg) noexcept {
  int32_t v = 0;
  std::memcpy(&v, leg.working + 204, sizeof v);
  return v - 1;
}
inline void setLegReportedTraded(StrategyBatchLegOrder& leg, int32_t lots) noexcept {
  const int32_t v = lots + 1;
  std::memcpy(leg.working + 204, &v, sizeof v);
}

// Strategy: the break-even mark of the trailing stop (the removal time lives with the record).
inline bool strategyBreakEven(const FutureStrategy& s) noexcept { return s.reserved3_ != 0; }
inline void setStrategyBreakEven(FutureStrategy& s, bool on) noexcept { s.reserved3_ = on ? 1 : 0; }

// Resting line: a close split into close-today and close rests as two orders, the first in the
// line's resting link and order_sys_id, the second here and in order_sys_id2; a cancel asked for
// before an order had its exchange id waits for it; the lots its ended orders traded.
struct RestingLineWorking {
  void* secondLink;
  int32_t cancelPending;
  int32_t endedTraded;
};
static_assert(sizeof(RestingLineWorking) <= sizeof(StrategyTriggerLine::reserved0_));
static_assert(offsetof(StrategyTriggerLine, reserved0_) % alignof(RestingLineWorking) == 0);

inline RestingLineWorking& restingWorking(StrategyTriggerLine& line) noexcept {
  return *reinterpret_cast<RestingLineWorking*>(line.reserved0_);
}
// The batch of the line's order `which` (0 or 1), and its exchange id.
inline void*& restingLink(StrategyTriggerLine& line, int which) noexcept {
  return which == 0 ? line.restingOrderLink : restingWorking(line).secondLink;
}
inline char* restingSysId(StrategyTriggerLine& line, int which) noexcept {
  return which == 0 ? line.order_sys_id : line.order_sys_id2;
}
// Whether the line has an order working (or placed and not yet acknowledged).
bool restingLineWorking(StrategyTriggerLine& line);

// Leg-order kinds.
inline constexpr int kLegKindOrdinary = 0;
inline constexpr int kLegKindOneLeg = 1;
inline constexpr int kLegKindRollback = 2;
