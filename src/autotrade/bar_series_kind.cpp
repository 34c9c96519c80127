/*
 * Turns the four signals of a bar into calls on the base class: opens are queued with the initial
 * volumes and need no worker here, while closes first build a context from the worker and are
 * skipped without one.
 */
#include "autotrade/bar_series_kind.h"

#include "autotrade/auto_trade_base.h"
#include "shared/autotrade_model/auto_trade_context.h"

namespace tillerbay {

void ZRAutoTradeImmediateOrderOnBars::actOnBarSignals(bool enterLong, bool exitLong, bool enterShort, bool exitShort) {
    if (enterLong) queueOpenSignal(1, "触发多头开仓", longInitPosition);
    if (exitLong && worker != nullptr) {
        AutoTradeContext context = makeAutoTradeContext(*worker, *this, series);
        closeLong(context, "触发多头平仓");
    }
    if (enterShort) queueOpenSignal(-1, "触发空头开仓", shortInitPosition);
    if (exitShort && worker != nullptr) {
        AutoTradeContext context = makeAutoTradeContext(*worker, *this, series);
        closeShort(context, "触发空头平仓");
    }
}

}  // namespace tillerbay
