#pragma once
// The formula language as the formula kind of auto-trade runs it: installs the maker of
// AutoTradeFormula objects backed by a formula instance.

namespace tillerbay {

void installAutoTradeFormulaRuns();

}  // namespace tillerbay
