#pragma once
// The indicator cores as the channel and smoother kinds of auto-trade use them: installs the makers
// of their average lines backed by the adaptive-average core and the smoother core.

namespace tillerbay {

void installAutoTradeAverageCores();

}  // namespace tillerbay
