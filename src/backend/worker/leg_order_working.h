#pragma once
// The worker's bookkeeping inside the working areas of a leg order (their inner layout is the
// worker's own): the three flags that keep an order report from being counted twice for the
// message-volume limits.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shared/strategy_model/strategy_batch_order.h"

struct LegOrderCountedFlags {
  uint8_t* order;
  uint8_t* fill;
  uint8_t* cancel;
};

inline LegOrderCountedFlags legOrderCountedFlags(StrategyBatchLegOrder& leg) noexcept {
  return {&leg.reportWorking[0], &leg.reportWorking[1], &leg.reportWorking[2]};
}

// The receive time of the tick the leg order was last priced on (0 before its first send), kept in
// its send working area; a resend waits for a newer tick.
inline int64_t legOrderTickStamp(const StrategyBatchLegOrder& leg) noexcept {
  int64_t v = 0;
  std::memcpy(&v, leg.sendWorking, sizeof v);
  return v;
}
inline void setLegOrderTickStamp(StrategyBatchLegOrder& leg, int64_t stamp) noexcept {
  std::memcpy(leg.sendWorking, &stamp, sizeof stamp);
}
// Whether the leg order waits in the worker's leg-order queue.
inline uint8_t& legOrderQueuedFlag(StrategyBatchLegOrder& leg) noexcept { return leg.sendWorking[8]; }
// The limit price of the leg order's last send (0 before its first), kept in its send working area:
// an order of no price of its own is priced from the book when it is sent.
inline double legOrderSentPrice(const StrategyBatchLegOrder& leg) noexcept {
  double v = 0;
  std::memcpy(&v, leg.sendWorking + 16, sizeof v);
  return v;
}
inline void setLegOrderSentPrice(StrategyBatchLegOrder& leg, double price) noexcept {
  std::memcpy(leg.sendWorking + 16, &price, sizeof price);
}

// The send and answer times of a leg order (steady-clock milliseconds, 0 when unset) and the
// contract's tick counter when it was sent, kept in its trailing working area: the send sets the
// submitted time and the tick count (and clears the other two), the exchange's acceptance the
// accepted time, a timed-out cancel the cancel-sent time.
struct LegOrderTimes {
  int64_t submittedMs;
  int64_t acceptedMs;
  int64_t cancelSentMs;
  uint32_t ticksAtSend;
  uint32_t reserved;
};
inline constexpr std::size_t kLegOrderTimesOffset = 4;
static_assert(kLegOrderTimesOffset + sizeof(LegOrderTimes) <= 200, "below the engine's working bytes");
inline LegOrderTimes legOrderTimes(const StrategyBatchLegOrder& leg) noexcept {
  LegOrderTimes t;
  std::memcpy(&t, leg.working + kLegOrderTimesOffset, sizeof t);
  return t;
}
inline void setLegOrderTimes(StrategyBatchLegOrder& leg, const LegOrderTimes& t) noexcept {
  std::memcpy(leg.working + kLegOrderTimesOffset, &t, sizeof t);
}

// The batch's status word: 3 once the batch was given up (aborted).
inline constexpr int32_t kBatchStatusAborted = 3;
inline int32_t& batchStatusWord(StrategyBatchOrder& batch) noexcept { return batch.reserved5_[0]; }
