#pragma once

// Prices of descriptors from the front end's tick maps, the last and previous close prices of a
// combination's legs (falling back to market snapshots of the data service), synthetic forwards of
// index-futures months that options refer to but that are not listed, and the chart data a
// descriptor needs. Everything runs on front-end threads; the caches below are process-wide and only
// touched under their mutexes, which are never held during a download or a computation.

#include <cstdint>
#include <string>
#include <vector>

#include "contract/frontend_services.h"
#include "contract/contract_quote_slot.h"
#include "contract/zr_contract.h"

namespace tillerbay {

// Seconds an entry of the snapshot, failure and kick caches stays fresh.
inline constexpr int32_t kQuoteCacheTtlSeconds = 30;

// One strike of an option chain; valid when all five values are finite and above 0.
struct ForwardRow {
    double strike = 0.0;
    double callBid = 0.0;
    double callAsk = 0.0;
    double putBid = 0.0;
    double putAsk = 0.0;
};

// The context of one pricing pass of a combination.
struct LegQuoteContext {
    const ZRContract* contract = nullptr;
    std::vector<std::string> missing; // codes without a price, for one batched snapshot download
    int64_t now = 0;
    int32_t ttl = kQuoteCacheTtlSeconds;
};

// currentQuote(0, usePriceMode), currentQuote(1, usePriceMode) and currentQuote(-1, false) of a
// descriptor, from one read of each leg's prices (ContractQuoteSlot reads the same per tick).
ContractQuoteSides currentQuotes(const ZRContract& contract, bool usePriceMode);

// Fills underlyingPrice/underlyingPrePrice, every leg's price/prePrice and comboPrice.
void fetchComboLegQuotes(ZRContract& contract);

// The last and previous close price of a code: the client proxy's tick, else a fresh snapshot; a code
// with neither (and no fresh failure) is added to the context's missing list.
bool lookupLegQuote(LegQuoteContext& context, const char* code, double& last, double& previousClose);

// An IF/IH/IM month that the kind's contract table does not list but that an option names as its
// underlying.
bool isVirtualIndexFutureMonth(const char* code, int exchangeType);

// The forward price of a virtual month from its option chain by put-call parity, as a snapshot
// record (last price = forward, previous close = forward of the previous closes).
bool computeSyntheticForward(const char* code, int exchangeType, MarketSnapshotRecord& out);

// Put-call parity forward of up to five valid rows nearest the mean forward; 0 when it cannot be
// computed (fewer than three valid rows, T not above 0, r not finite, a result not above 0).
double putCallParityForward(const ForwardRow* rows, size_t count, double r, double years);

// Writes the snapshot's prices as a tick of the code into the front-end tick map of the kind.
void publishSyntheticTick(const char* code, int exchangeType, const MarketSnapshotRecord& snapshot);

// Queues the synthetic forward job of a virtual month, at most once per 30 s and never while one is
// queued or running. True when a job was handed to the task registry.
bool scheduleSyntheticForward(const char* code, int exchangeType);
void runSyntheticForwardJob(const std::string& code, int exchangeType);

// Process-wide caches, for tests: drop every entry; and the clock the caches use (seconds; null
// restores the wall clock).
void resetContractQuoteCaches();
void setContractQuoteClock(int64_t (*now)());

} // namespace tillerbay
