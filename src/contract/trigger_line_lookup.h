#pragma once

// The trigger line of a contract at a price level, with the contract's tick deciding the level.

#include <span>

#include "contract/zr_contract.h"
#include "core/strategy_trigger_line.h"

namespace tillerbay {

// First active trigger-buy (side 1) or trigger-sell (side -1) line of the list at `price`, measured
// in whole ticks of the descriptor's minTick; null when none, for a null descriptor or an unusable
// tick.
const StrategyTriggerLine* findTriggerOrderAtPrice(std::span<const StrategyTriggerLine* const> lines,
                                                   const ZRContract* contract, double price, int side) noexcept;

} // namespace tillerbay
