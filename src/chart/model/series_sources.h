#pragma once
// Bar sources of the chart model shared by its loaders: the underlying's bars from the K-line disk
// cache and the largest contract multiplier among a combination's legs.

#include <cstdint>
#include <memory>

namespace tillerbay {
class ZRContract;
class ZROHLCDataSerial;
}  // namespace tillerbay

namespace chart::model {

// The bars of the contract's underlying at the period (owned by the caller); null without an
// underlying or bars.
std::unique_ptr<tillerbay::ZROHLCDataSerial> loadUnderlyingSeriesFromDiskCache(const tillerbay::ZRContract& contract,
                                                                              int32_t period);
// The largest multiplier of the legs the contract tables know (0 when none is known).
double largestLegMultiplier(const tillerbay::ZRContract& contract);
// Whether every leg of the combination is known to the contract tables.
bool everyLegKnown(const tillerbay::ZRContract& contract);

}  // namespace chart::model
