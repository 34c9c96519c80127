/*
 * Resets a leg to its defaults, marked real; null is ignored.
 */
#include "shared/strategy_model/future_strategy.h"

void initStrategyLeg(FutureStrategyLeg* leg) noexcept {
    if (leg == nullptr) {
        return;
    }
    *leg = FutureStrategyLeg{};
    leg->is_real_trade = true;
}
