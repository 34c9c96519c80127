#pragma once

// The quotes of the descriptor a chart shows, read at every tick. A single contract's tick-map entry is
// kept (found again when the descriptor names another code or kind, or had none yet) and only its three
// prices are read, in place; a combination is read leg by leg as currentQuotes reads it. Either way the
// sides equal currentQuotes of the descriptor. A slot has one user at a time (a chart model reads its
// slot under its series lock).

#include <cstdint>

struct TickMapEntry;

namespace tillerbay {

class ZRContract;

// The last price and the ask and bid quotes of a descriptor, in a price mode or not (see currentQuotes).
struct ContractQuoteSides {
    double last = 0.0;
    double ask = 0.0;
    double bid = 0.0;
};

class ContractQuoteSlot {
public:
    ContractQuoteSides read(const ZRContract& contract, bool usePriceMode);

private:
    const TickMapEntry* entry_ = nullptr;
    uint32_t kind_ = 0;
};

} // namespace tillerbay
