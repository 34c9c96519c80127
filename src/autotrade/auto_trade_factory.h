#pragma once
// The auto-trade kinds of this layer by type code, installed at start-up as the program's factory.

#include <cstdint>

namespace tillerbay {

class ZRAutoTrade;

// A new object of the kind with its defaults and autotradeType set; null for a code without a class.
ZRAutoTrade* makeAutoTradeKind(int32_t type);
// Installs makeAutoTradeKind as the process's auto-trade factory.
void installAutoTradeKinds();

}  // namespace tillerbay
