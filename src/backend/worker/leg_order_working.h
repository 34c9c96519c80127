#pragma once
// The worker's bookkeeping inside the working areas of a leg order (their inner layout is the
// worker's own): the three flags that keep an order report from being counted twice for the
// message-volume limits.

#include "shared/strategy_model/strategy_batch_order.h"

struct LegOrderCountedFlags {
  uint8_t* order;
  uint8_t* fill;
  uint8_t* cancel;
};

inline LegOrderCountedFlags legOrderCountedFlags(StrategyBatchLegOrder& leg) noexcept {
  return {&leg.reportWorking[0], &leg.reportWorking[1], &leg.reportWorking[2]};
}
