/*
 * Takes the tick from the descriptor and passes the search on to the global function of the same
 * name, which the leading :: selects.
 */
#include "contract/trigger_line_lookup.h"

namespace tillerbay {

const StrategyTriggerLine* findTriggerOrderAtPrice(std::span<const StrategyTriggerLine* const> lines,
                                                   const ZRContract* contract, double price, int side) noexcept {
    if (contract == nullptr) {
        return nullptr;
    }
    return ::findTriggerOrderAtPrice(lines, contract->minTick, price, side);
}

} // namespace tillerbay
