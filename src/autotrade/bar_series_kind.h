#pragma once
// The immediate-order kinds that read their signals from a bar series (the formula, channel and
// smoother kinds): the series the manager keeps for the auto-trade, set when it is built.
//
// Run-loop thread of the owning worker.

#include "autotrade/immediate_order_base.h"

namespace tillerbay {

class AutoTradeBarSeries;

class ZRAutoTradeImmediateOrderOnBars : public ZRAutoTradeImmediateOrderBase {
public:
    // The bar series of the auto-trade; set by the manager (null: none yet).
    AutoTradeBarSeries* series = nullptr;

protected:
    // Acts on the four signals of a bar, in this order: an open long signal ("触发多头开仓"), the
    // close of the longs ("触发多头平仓"), an open short signal ("触发空头开仓"), the close of the
    // shorts ("触发空头平仓").
    void actOnBarSignals(bool enterLong, bool exitLong, bool enterShort, bool exitShort);
};

}  // namespace tillerbay
