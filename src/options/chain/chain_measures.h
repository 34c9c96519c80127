#pragma once
// Volatility measures of an option chain: implied volatility, delta and theta of every option of an
// underlying at a bar time; the 25-delta and at-the-money volatility of an underlying; and the
// per-second live smile of every underlying with its minute-by-minute smoothing, previous-day smile
// and delta band. Volatilities stored into the contracts and returned here are fractions; those in
// SmileFit and DynamicSkewState are percent. UI thread only; nothing is reported, missing data gives
// NaN or a skipped option or underlying.

#include <cstdint>

#include "options/chain/option_chain.h"

namespace options {

bool isValidPrice(double x);
// False only when both times are non-zero and newest is more than maxAge after the tick's receive time.
bool isQuoteFresh(const QKTick& tick, std::int64_t newest, std::int64_t maxAge);

// Fills chainIV, chainDelta and chainTheta of the underlying's options that have a bar at barTime.
void computeOptionGreeksAt(OptionChain& chain, const tillerbay::ZRContract& underlying, std::int32_t barTime);
// The calls' (cp 1) or puts' 25-delta volatility from the deltas computeOptionGreeksAt stored; live
// prices from the quotes when `live`.
double delta25Vol(const OptionChain& chain, const tillerbay::ZRContract& underlying, std::int32_t barTime, int cp,
                  bool live);
// The at-the-money volatility at a bar time; NaN unless both lists hold the two options it blends.
double atmVolAt(const OptionChain& chain, const tillerbay::ZRContract& underlying, std::int32_t barTime);
// The per-second update of every underlying's DynamicSkewState (now: local time in seconds).
void updateDynamicSkew(OptionChain& chain);
void updateDynamicSkew(OptionChain& chain, std::int64_t now);
// Empties the chain before it is rebuilt (rate and defaultVol stay).
void resetOptionChain(OptionChain& chain);

}  // namespace options
