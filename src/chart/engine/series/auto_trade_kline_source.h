#pragma once
// The K-line disk cache as the auto-trades' bar store: installs the source that loads a contract's
// cached bars, makes empty series and completes the cache through the application's bar loading.

namespace tillerbay {

void installAutoTradeKlineSource();

}  // namespace tillerbay
