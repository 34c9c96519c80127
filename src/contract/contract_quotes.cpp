// Prices of descriptors and combinations, snapshot fall-backs, synthetic forwards and chart data.

#include "contract/contract_quotes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "shared/records/wire_records.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_tick.h"
#include "broker/tick_map.h"
#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "contract/frontend_contract_tables.h"
#include "core/price_tick.h"
#include "platform/os/code_page.h"

namespace tillerbay {

namespace {

// Number of entries of frontendTickMaps that may be indexed; each use of an exchange type as an
// index is checked against it first.
constexpr uint32_t kTickMapKinds = 8;
// Prices of this size or more count as no price, which covers DBL_MAX (about 1.8e308) and the
// infinities.
constexpr double kHugePrice = 1e308;
// Six options are three strikes with a call and a put each, the fewest from which
// putCallParityForward can give a result.
constexpr int kMinChainOptions = 6;
constexpr size_t kNearestRows = 5;
constexpr size_t kRowScanLimit = 512;
constexpr int32_t kSyntheticNoticeLevel = 2;

int64_t wallNowSeconds() {
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    return now.seconds;
}

// The clock behind the cache ages and the time to expiry. It is atomic because it can be replaced
// while other threads read it.
std::atomic<int64_t (*)()> g_clock{&wallNowSeconds};

int64_t nowSeconds32() { return g_clock.load(std::memory_order_acquire)(); }

// An age equal to the limit is already stale. A stamp later than now gives a negative age and
// counts as fresh.
bool fresh(int64_t stamp, int64_t now) { return now - stamp < kQuoteCacheTtlSeconds; }

// A snapshot with the time, in seconds of the replaceable clock, at which the fetching pass began.
struct SnapshotEntry {
    int64_t time = 0;
    MarketSnapshotRecord record;
};

std::mutex comboQuoteMutex;
std::map<std::string, SnapshotEntry> comboQuoteSnapshots; // guarded by comboQuoteMutex
// Code to the time of its last failed fetch. While that is fresh, lookupLegQuote does not ask for
// the code again, so an unavailable leg does not cause a request at every refresh.
std::map<std::string, int64_t> comboQuoteFailures;        // guarded by comboQuoteMutex

std::mutex syntheticKickMutex;
std::map<std::string, int64_t> syntheticKickTimes; // guarded by syntheticKickMutex
// Codes whose job has been posted but has not finished. This is separate from the kick times
// because a job may outlast the retry interval.
std::set<std::string> syntheticInFlight;           // guarded by syntheticKickMutex

std::mutex syntheticWarnedMutex;
std::set<std::string> syntheticWarned; // guarded by syntheticWarnedMutex

std::mutex syntheticPublishMutex; // serialises synthetic publishes among themselves

bool unusable(double price) { return std::isnan(price) || std::fabs(price) >= kHugePrice; }

// The prices of a code's latest tick, read in place.
bool readPrices(uint32_t exchangeType, const char* code, TickPrices& prices) {
    if (exchangeType >= kTickMapKinds) return false;
    const TickMapEntry* entry = frontendTickMaps[exchangeType].find(code);
    return entry != nullptr && TickMap::readPrices(*entry, prices);
}

// Side 0 is the last price, 1 the ask and -1 the bid. Callers multiply the side by a leg's
// direction, so the ask of a combination reads the bid of a leg that is sold.
double priceBySide(const TickPrices& prices, int side) {
    switch (side) {
    case 0: return prices.last;
    case 1: return prices.ask1;
    case -1: return prices.bid1;
    default: return 0.0;
    }
}

double priceByMode(const TickPrices& prices, int32_t priceMode) {
    switch (priceMode) {
    case 1: return prices.bid1;
    case 2: return prices.ask1;
    default: return prices.last;
    }
}

// A strike is usable only if all four quotes and the strike itself are finite and above zero; a
// single missing bid of 0 excludes the whole row.
bool validRow(const ForwardRow& row) {
    for (double v : {row.strike, row.callBid, row.callAsk, row.putBid, row.putAsk}) {
        if (!std::isfinite(v) || !(v > 0)) {
            return false;
        }
    }
    return true;
}

std::string snapshotCode(const MarketSnapshotRecord& record) {
    // The length is bounded by the field size, since a code that fills the field need not have a
    // terminator.
    return std::string(record.code, ::strnlen(record.code, sizeof record.code));
}

void setSnapshotCode(MarketSnapshotRecord& record, const char* code) { copyFixedText(record.code, code); }

// Keeps each code once in first-seen order, so legs sharing a contract lead to one request entry.
void addMissing(LegQuoteContext& context, const char* code) {
    if (std::find(context.missing.begin(), context.missing.end(), code) == context.missing.end()) {
        context.missing.emplace_back(code);
    }
}

double optionInterestRate(const ContractAppServices& services) {
    return services.optionInterestRate ? services.optionInterestRate() : kDefaultOptionInterestRate;
}

// One load of a temporary descriptor's bar series.
void loadSeries(const ContractAppServices& services, const char* code, uint32_t kind, const ZRContract& from,
                int32_t period, uint8_t refresh, bool withUnderlying = false) {
    ZRContract series(code, kind);
    copyFixedText(series.exchange, from.exchange);
    copyFixedText(series.exchangeName, from.exchangeName);
    series.exchange_type = from.exchange_type;
    // The underlying's code and name are passed on only on request; downloadChartData does so when
    // it loads the stock beneath a stock option.
    if (withUnderlying) {
        copyFixedText(series.underlying, from.underlying);
        copyFixedText(series.underlyingName, from.underlyingName);
    }
    if (services.loadKlineSeries) {
        services.loadKlineSeries(series, period, refresh);
    }
}

} // namespace

// The locks are taken one after another and never nested, so this cannot deadlock with code that
// holds one of them. Clearing the in-flight set lets a code be scheduled again even if its earlier
// job is still running.
void resetContractQuoteCaches() {
    {
        std::lock_guard lock(comboQuoteMutex);
        comboQuoteSnapshots.clear();
        comboQuoteFailures.clear();
    }
    {
        std::lock_guard lock(syntheticKickMutex);
        syntheticKickTimes.clear();
        syntheticInFlight.clear();
    }
    std::lock_guard lock(syntheticWarnedMutex);
    syntheticWarned.clear();
}

// Null restores the wall clock.
void setContractQuoteClock(int64_t (*now)()) { g_clock.store(now != nullptr ? now : &wallNowSeconds); }

// ------------------------------------------------------------------------------ descriptor quotes

bool ZRContract::hasTick() const {
    if (exchange_type >= kTickMapKinds) {
        return false;
    }
    const TickMap& map = frontendTickMaps[exchange_type];
    // A registered code may have an entry before its first tick arrives, so the entry's flag is
    // tested as well as its presence.
    auto published = [&](const char* code) {
        const TickMapEntry* entry = map.find(code);
        return entry != nullptr && entry->hasTick.load(std::memory_order_acquire) != 0;
    };
    // A combination needs a tick for each leg; one without legs yields true, as all_of does on an
    // empty range.
    if (isMultiLeg) {
        return std::all_of(legList.begin(), legList.end(), [&](const auto& leg) { return published(leg->contract); });
    }
    return published(contract);
}

// Legs without a contract record are passed over. The result stays 0 when no leg has a record with
// a positive multiplier.
double ZRContract::maxLegMultiplier() const {
    double result = 0.0;
    for (const auto& leg : legList) {
        const ContractInfoRef info =
            findContractTradeInfo(leg->contract, leg->contractType, static_cast<int>(exchange_type));
        if (info && info->multiplier > result) {
            result = info->multiplier;
        }
    }
    return result;
}

namespace {

// The quotes of `n` (side, price mode) pairs of a single contract from its tick's prices.
void singleQuotes(const ZRContract& c, const TickPrices& prices, const int32_t* sides, const bool* modes, int n,
                  double* out) {
    for (int k = 0; k < n; ++k) {
        // The price mode of a single contract is stored in its first leg, so a descriptor without
        // legs falls back to the side even when a mode is requested.
        const double value = (modes[k] && !c.legList.empty()) ? priceByMode(prices, c.legList.front()->priceMode)
                                                              : priceBySide(prices, sides[k]);
        // An unusable price becomes 0 before rounding, so NaN or a huge value never reaches
        // roundToTick.
        out[k] = unusable(value) ? 0.0 : price_tick::roundToTick(value, c.minTick);
    }
}

// The quotes of `n` (side, price mode) pairs, out[k] for sides[k] and modes[k], from one read of each
// leg's prices and one look-up of each leg's record.
void quotesOf(const ZRContract& c, const int32_t* sides, const bool* modes, int n, double* out) {
    for (int k = 0; k < n; ++k) out[k] = 0.0;
    if (c.exchange_type >= kTickMapKinds) return;
    TickPrices prices;
    if (!c.isMultiLeg) {
        if (readPrices(c.exchange_type, c.contract, prices)) singleQuotes(c, prices, sides, modes, n, out);
        return;
    }
    // Dividing by the largest multiplier expresses the sum in the price units of the largest leg.
    // With multipliers 10000 and 5000, the second leg's price weighs one half.
    const double f = c.maxLegMultiplier();
    for (const auto& leg : c.legList) {
        const bool read = readPrices(c.exchange_type, leg->contract, prices);
        const ContractInfoRef info =
            findContractTradeInfo(leg->contract, leg->contractType, static_cast<int>(c.exchange_type));
        // A leg without a record has no multiplier and adds nothing, while a leg without a tick
        // adds 0; neither stops the other legs from being summed.
        if (!info) continue;
        for (int k = 0; k < n; ++k) {
            double g = 0.0;
            // Buying one leg (direction 1) with an ask of 0.12 and selling another (direction -1)
            // with a bid of 0.05 gives, for side 1 and equal multipliers, 0.12 - 0.05 = 0.07. In
            // price mode the leg's own setting picks the price and its direction only sets the
            // sign.
            if (read) g = modes[k] ? priceByMode(prices, leg->priceMode) : priceBySide(prices, sides[k] * leg->direction);
            if (unusable(g)) g = 0.0;
            out[k] += leg->direction * g * leg->num * info->multiplier / f;
        }
    }
    // Rounding waits until the sum is complete, so the legs' rounding errors do not add up.
    for (int k = 0; k < n; ++k) out[k] = price_tick::roundToTick(out[k], c.minTick);
}

constexpr int32_t kQuoteSides[3] = {0, 1, -1};

}  // namespace

double ZRContract::currentQuote(int32_t side, bool usePriceMode) const {
    double value = 0.0;
    quotesOf(*this, &side, &usePriceMode, 1, &value);
    return value;
}

ContractQuoteSides currentQuotes(const ZRContract& contract, bool usePriceMode) {
    // The price mode applies to the first two results only; the bid is still chosen by side, even
    // in price mode.
    const bool modes[3] = {usePriceMode, usePriceMode, false};
    double out[3];
    quotesOf(contract, kQuoteSides, modes, 3, out);
    return {out[0], out[1], out[2]};
}

ContractQuoteSides ContractQuoteSlot::read(const ZRContract& contract, bool usePriceMode) {
    // The kind is checked here because the code below uses it as an array index; currentQuotes
    // answers an out-of-range kind with zeros.
    if (contract.isMultiLeg || contract.exchange_type >= kTickMapKinds) return currentQuotes(contract, usePriceMode);
    // An entry, once registered, stays for the process; its code tells whether it is still the
    // descriptor's.
    if (entry_ == nullptr || kind_ != contract.exchange_type || std::strcmp(entry_->code, contract.contract) != 0) {
        // A failed search leaves the pointer null, so the next read searches again and picks up a
        // contract registered in the meantime.
        entry_ = frontendTickMaps[contract.exchange_type].find(contract.contract);
        kind_ = contract.exchange_type;
    }
    TickPrices prices;
    // Without an entry or readable prices all three sides are 0, the same as quotesOf gives.
    if (entry_ == nullptr || !TickMap::readPrices(*entry_, prices)) return {};
    const bool modes[3] = {usePriceMode, usePriceMode, false};
    double out[3];
    singleQuotes(contract, prices, kQuoteSides, modes, 3, out);
    return {out[0], out[1], out[2]};
}

void ZRContract::copyQuotesFrom(const ZRContract& other) {
    comboPrice = other.comboPrice;
    underlyingPrice = other.underlyingPrice;
    underlyingPrePrice = other.underlyingPrePrice;
    // Legs are paired by position, not by code, so both descriptors must list the same legs in the
    // same order. Surplus legs on either side are left alone.
    const size_t n = std::min(legList.size(), other.legList.size());
    for (size_t i = 0; i < n; ++i) {
        legList[i]->price = other.legList[i]->price;
        legList[i]->prePrice = other.legList[i]->prePrice;
    }
}

// ---------------------------------------------------------------------------- combination quotes

bool lookupLegQuote(LegQuoteContext& context, const char* code, double& last, double& previousClose) {
    last = 0.0;
    previousClose = 0.0;
    ContractClientProxy* proxy = contractClientProxy();
    // Without a proxy the code is not added to the missing list either, so no fetch follows.
    if (proxy == nullptr || code == nullptr || code[0] == '\0') {
        return false;
    }
    QKTick tick;
    std::memset(&tick, 0, sizeof tick);
    if (proxy->findContract(context.contract->exchange_type, code, tick)) {
        last = tick.lastPrice;
        previousClose = tick.preClosePrice;
        return true;
    }
    std::lock_guard lock(comboQuoteMutex);
    const auto snapshot = comboQuoteSnapshots.find(code);
    if (snapshot != comboQuoteSnapshots.end() && fresh(snapshot->second.time, context.now)) {
        last = snapshot->second.record.lastPrice;
        previousClose = snapshot->second.record.preClosePrice;
        // A fresh snapshot with a last price of 0 counts as a failure but is not requested again
        // until it ages out; its previous close is still handed back.
        return last != 0.0;
    }
    const auto failure = comboQuoteFailures.find(code);
    if (failure != comboQuoteFailures.end() && fresh(failure->second, context.now)) {
        return false;
    }
    addMissing(context, code);
    return false;
}

// The first pass prices what it can and collects the missing codes, which are then fetched or
// synthesised into the shared caches; the second pass prices everything again from those caches.
// If nothing is missing, the first pass is enough. Prices and the combination price are written
// straight into the descriptor.
void fetchComboLegQuotes(ZRContract& c) {
    const ContractAppServices services = contractAppServices();
    for (int pass = 0; pass < 2; ++pass) {
        LegQuoteContext context;
        context.contract = &c;
        // Taken again for each pass, since the fetch between them may take long.
        context.now = nowSeconds32();

        if (c.underlying[0] != '\0' && c.contractType >= kContractStockOption && c.contractType <= kContractFutureOption) {
            lookupLegQuote(context, c.underlying, c.underlyingPrice, c.underlyingPrePrice);
        }
        c.comboPrice = 0.0;
        for (auto& leg : c.legList) {
            if (c.contractType == kContractStockOption) {
                char code[33];
                copyFixedText(code, leg->contract);
                // Quotes are looked up by the bare code: 600000.SH, if it passes the suffix test,
                // becomes 600000. The cut is made in a local copy, so the leg keeps its full code.
                if (hasExchangeSuffix(code)) {
                    code[6] = '\0';
                }
                double last = 0.0, previous = 0.0;
                // Stock-option leg quotes are divided by the multiplier, so 1200 with a multiplier
                // of 10000 becomes 0.12. A leg without contract information cannot be converted
                // and is set to 0.
                if (lookupLegQuote(context, code, last, previous) && leg->contractInfo) {
                    leg->price = last / leg->contractInfo->multiplier;
                    leg->prePrice = previous / leg->contractInfo->multiplier;
                } else {
                    leg->price = 0.0;
                    leg->prePrice = 0.0;
                }
            } else if (c.contractType == kContractFuture || c.contractType == kContractFutureOption) {
                lookupLegQuote(context, leg->contract, leg->price, leg->prePrice);
            }
            // The signed sum of the leg prices, without multipliers: one bought at 0.12 and two
            // sold at 0.05 give 0.12 - 0.10 = 0.02. A leg that found no quote enters as 0.
            c.comboPrice += leg->num * leg->price * leg->direction;
        }
        if (context.missing.empty()) {
            break;
        }

        std::vector<MarketSnapshotRecord> received;
        if (services.fetchMarketSnapshots) {
            services.fetchMarketSnapshots(context.missing, received);
        }
        std::vector<std::string> stillMissing;
        {
            // The lock covers only the cache update, not the fetch above, so other look-ups are
            // not held up by the request.
            std::lock_guard lock(comboQuoteMutex);
            for (const MarketSnapshotRecord& record : received) {
                const std::string code = snapshotCode(record);
                comboQuoteSnapshots[code] = SnapshotEntry{context.now, record};
                comboQuoteFailures.erase(code);
            }
            // The cache is consulted rather than the fetch result, because another thread may have
            // supplied the code in the meantime.
            for (const std::string& code : context.missing) {
                const auto it = comboQuoteSnapshots.find(code);
                if (it == comboQuoteSnapshots.end() || !fresh(it->second.time, context.now)) {
                    stillMissing.push_back(code);
                }
            }
        }
        for (const std::string& code : stillMissing) {
            MarketSnapshotRecord synthetic;
            // Computed without comboQuoteMutex, because it can fetch a whole option chain.
            const bool ok = computeSyntheticForward(code.c_str(), static_cast<int>(c.exchange_type), synthetic);
            std::lock_guard lock(comboQuoteMutex);
            if (ok) {
                comboQuoteSnapshots[code] = SnapshotEntry{context.now, synthetic};
                comboQuoteFailures.erase(code);
                // syntheticPublishMutex is taken here while comboQuoteMutex is held. Code that
                // needs both must keep this order.
                publishSyntheticTick(code.c_str(), static_cast<int>(c.exchange_type), synthetic);
            } else {
                // The failure stamp makes the second pass skip this code instead of requesting it
                // again.
                comboQuoteFailures[code] = context.now;
            }
        }
        TracePrintUtf8("[组合取价] contract=%s tick 落空 %zu 个 → 快照取回 %zu 个\n", c.contract, context.missing.size(),
                      received.size());
    }
}

// --------------------------------------------------------------------------- synthetic forwards

bool isVirtualIndexFutureMonth(const char* code, int exchangeType) {
    if (code == nullptr || exchangeType < 0 || exchangeType >= static_cast<int>(kTickMapKinds)) {
        return false;
    }
    const bool indexFuture = std::strncmp(code, "IF", 2) == 0 || std::strncmp(code, "IH", 2) == 0 ||
                             std::strncmp(code, "IM", 2) == 0;
    // The digit check lets IF2406 through but not a longer product name that starts with the same
    // two letters. The prefix match guarantees that index 2 is at most the terminator.
    if (!indexFuture || code[2] < '0' || code[2] > '9') {
        return false;
    }
    const std::shared_ptr<ContractTable> table = frontendContractTable(exchangeType);
    if (!table) {
        return false;
    }
    // Held until the scan ends because the record pointers refer into the shared table.
    std::lock_guard lock(frontendContractTablesMutex());
    const ContractTradeInfo* listed = table->find(code);
    if (listed != nullptr && !listed->isPlaceholder) {
        return false;
    }
    const ContractTradeInfo* records = table->records();
    for (int i = 0; i < table->used(); ++i) {
        const ContractTradeInfo& r = records[i];
        if (r.contract[0] != '\0' && r.isOption && std::strcmp(r.underlying, code) == 0) {
            return true;
        }
    }
    return false;
}

// Estimates the forward in two steps: the mean over all valid strikes locates the centre, then the
// strikes nearest to it, at most five, are averaged for the result. Returns 0 when it cannot give
// a positive finite value, including for a time to expiry of 0.
double putCallParityForward(const ForwardRow* rows, size_t count, double r, double years) {
    if (rows == nullptr || count == 0 || !(years > 0) || !std::isfinite(r)) {
        return 0.0;
    }
    const double d = std::exp(r * years);
    auto forwardOf = [d](const ForwardRow& row) {
        // Put-call parity, F = K + (C - P) * e^(rT), on mid prices. With K = 4000, call 100/102,
        // put 80/82, r = 0.02 and T = 0.5 the factor is about 1.01005, so F is about 4000 + 20 *
        // 1.01005 = 4020.2.
        return ((row.callBid + row.callAsk) / 2 - (row.putBid + row.putAsk) / 2) * d + row.strike;
    };
    double sum = 0.0;
    size_t valid = 0;
    for (size_t i = 0; i < count; ++i) {
        if (validRow(rows[i])) {
            sum += forwardOf(rows[i]);
            ++valid;
        }
    }
    if (valid < 3) {
        return 0.0;
    }
    const double mean = sum / static_cast<double>(valid);
    if (!(mean > 0)) {
        return 0.0;
    }
    // Only the search for the nearest strikes is capped, as it rescans the rows for each pick; the
    // mean above uses them all.
    const size_t scan = std::min(count, kRowScanLimit);
    std::vector<bool> picked(scan, false);
    double pickedSum = 0.0;
    size_t pickedCount = 0;
    while (pickedCount < kNearestRows) {
        size_t best = scan;
        for (size_t i = 0; i < scan; ++i) {
            if (picked[i] || !validRow(rows[i])) {
                continue;
            }
            // The strict comparison keeps the earlier row when two strikes are equally near.
            if (best == scan || std::fabs(rows[i].strike - mean) < std::fabs(rows[best].strike - mean)) {
                best = i;
            }
        }
        // Fewer than five valid rows: the average uses the three or four there are.
        if (best == scan) {
            break;
        }
        picked[best] = true;
        pickedSum += forwardOf(rows[best]);
        ++pickedCount;
    }
    const double result = pickedCount > 0 ? pickedSum / static_cast<double>(pickedCount) : 0.0;
    return (result > 0 && std::isfinite(result)) ? result : 0.0;
}

// Derives a price from the option chain: collect the options, fetch their snapshots, pair calls
// and puts by strike, then apply parity to the current quotes and to the previous closes. On
// false, out is untouched.
bool computeSyntheticForward(const char* code, int exchangeType, MarketSnapshotRecord& out) {
    if (!isVirtualIndexFutureMonth(code, exchangeType)) {
        return false;
    }
    struct ChainOption {
        std::string code;
        double strike;
        int32_t callOrPut;
        int32_t expireDate;
    };
    std::vector<ChainOption> chain;
    {
        const std::shared_ptr<ContractTable> table = frontendContractTable(exchangeType);
        if (!table) {
            return false;
        }
        // The needed fields are copied under the lock, which is released before the snapshot
        // request so that the table is not blocked while it runs.
        std::lock_guard lock(frontendContractTablesMutex());
        const ContractTradeInfo* records = table->records();
        for (int i = 0; i < table->used(); ++i) {
            const ContractTradeInfo& r = records[i];
            if (r.contract[0] != '\0' && r.isOption && std::strcmp(r.underlying, code) == 0) {
                chain.push_back({std::string(r.contract).substr(0, 32), r.strike, r.callOrPut, r.expireDate});
            }
        }
    }
    if (chain.size() < static_cast<size_t>(kMinChainOptions)) {
        return false;
    }

    const ContractAppServices services = contractAppServices();
    std::vector<std::string> codes;
    codes.reserve(chain.size());
    for (const ChainOption& option : chain) {
        codes.push_back(option.code);
    }
    std::vector<MarketSnapshotRecord> snapshots;
    if (!services.fetchMarketSnapshots || !services.fetchMarketSnapshots(codes, snapshots) || snapshots.empty()) {
        return false;
    }
    // Holds pointers into snapshots, which must not change while the map is in use. If a code
    // comes twice, emplace keeps the first.
    std::map<std::string, const MarketSnapshotRecord*> byCode;
    for (const MarketSnapshotRecord& s : snapshots) {
        byCode.emplace(snapshotCode(s), &s);
    }

    struct Side {
        bool present = false;
        double bid = 0, ask = 0, preClose = 0;
    };
    struct StrikeSides {
        double strike = 0;
        Side call, put;
    };
    std::map<int64_t, StrikeSides> strikes;
    int32_t expiry = 0;
    for (const ChainOption& option : chain) {
        const auto found = byCode.find(option.code);
        if (found == byCode.end()) {
            continue;
        }
        const MarketSnapshotRecord& s = *found->second;
        // An integer key in thousandths pairs call and put without comparing doubles: 2.75 becomes
        // 2750. Adding 0.5 rounds, so a product just below a whole number still lands on it.
        const int64_t key = static_cast<int64_t>(option.strike * 1000 + 0.5);
        StrikeSides& row = strikes[key];
        row.strike = option.strike;
        // Anything other than 1 is treated as a put.
        Side& side = option.callOrPut == 1 ? row.call : row.put;
        side = Side{true, s.bidPrice, s.askPrice, s.preClosePrice};
        // One expiry serves the whole chain; the last positive date seen wins.
        if (option.expireDate > 0) {
            expiry = option.expireDate;
        }
    }

    const int64_t now = nowSeconds32();
    // Stays 0 once the expiry has passed or when none is known, which makes putCallParityForward
    // return 0 and this function fail.
    double years = 0.0;
    if (now < expiry) {
        int64_t weekdays = 0;
        for (int64_t day = now; day < expiry; day += 86400) {
            // Day 0 of the epoch was a Thursday, hence the 4. From Friday noon to Monday 15:00 the
            // steps fall on Friday, Saturday, Sunday and Monday, which counts 2 weekdays and gives
            // 2 / 252, about 0.0079 years. Holidays are not taken out.
            const int64_t weekday = (day / 86400 + 4) % 7; // 0 Sunday .. 6 Saturday
            if (weekday >= 1 && weekday <= 5) {
                ++weekdays;
            }
        }
        // At least one day is counted, so an expiry within a weekend does not give a time of 0.
        years = static_cast<double>(std::max<int64_t>(weekdays, 1)) / 252.0;
    }

    std::vector<ForwardRow> rows, previousRows;
    for (const auto& [key, row] : strikes) {
        // Parity needs both sides, so a strike with only a call or only a put is left out.
        if (!row.call.present || !row.put.present) {
            continue;
        }
        rows.push_back({row.strike, row.call.bid, row.call.ask, row.put.bid, row.put.ask});
        if (row.call.preClose > 0 && row.put.preClose > 0) {
            // The close stands in for both bid and ask, so the mid price in the parity formula is
            // the close itself.
            previousRows.push_back({row.strike, row.call.preClose, row.call.preClose, row.put.preClose, row.put.preClose});
        }
    }
    const double r = optionInterestRate(services);
    const double forward = putCallParityForward(rows.data(), rows.size(), r, years);
    if (!(forward > 0)) {
        return false;
    }
    double previous = putCallParityForward(previousRows.data(), previousRows.size(), r, years);
    // With too few usable closes the forward doubles as the previous close, which shows no change
    // instead of a false jump from 0.
    if (!(previous > 0)) {
        previous = forward;
    }
    out = MarketSnapshotRecord{};
    setSnapshotCode(out, code);
    out.lastPrice = forward;
    out.preClosePrice = previous;
    TracePrintUtf8("[合成远期] %s F=%.2f pre=%.2f (K档=%zu T=%.4fy r=%.4f)\n", code, forward, previous, rows.size(),
                  years, r);
    return true;
}

void publishSyntheticTick(const char* code, int exchangeType, const MarketSnapshotRecord& snapshot) {
    if (code == nullptr || exchangeType < 0 || exchangeType >= static_cast<int>(kTickMapKinds)) {
        return;
    }
    std::lock_guard lock(syntheticPublishMutex);
    QKTick tick;
    // Fields not set below are handed over as zero; only the last price and previous close are
    // known for a synthetic month.
    std::memset(&tick, 0, sizeof tick);
    copyFixedText(tick.instrumentId, code);
    tick.exchangeType = static_cast<uint8_t>(exchangeType);
    tick.lastPrice = snapshot.lastPrice;
    tick.preClosePrice = snapshot.preClosePrice;
    TickMap& map = frontendTickMaps[exchangeType];
    // The code must be registered before it is published; if registration fails, the tick is
    // dropped.
    if (register_contract(map, code) != nullptr) {
        map.publish(tick);
    }
}

// Posts at most one job per code within the retry interval and none while one is still in flight.
// True means that a job was accepted, not that a price exists.
bool scheduleSyntheticForward(const char* code, int exchangeType) {
    if (!isVirtualIndexFutureMonth(code, exchangeType)) {
        return false;
    }
    const std::string key(code);
    {
        std::lock_guard lock(syntheticKickMutex);
        const int64_t now = nowSeconds32();
        const auto kicked = syntheticKickTimes.find(key);
        if ((kicked != syntheticKickTimes.end() && fresh(kicked->second, now)) || syntheticInFlight.count(key) != 0) {
            return false;
        }
        // Both marks are set under the same lock as the test, so two threads asking at once cannot
        // both post a job.
        syntheticKickTimes[key] = now;
        syntheticInFlight.insert(key);
    }
    const ContractAppServices services = contractAppServices();
    // A refused job (shut-down) leaves the code marked in flight: nothing is retried while stopping.
    return services.postFrontendTask &&
           services.postFrontendTask([key, exchangeType] { runSyntheticForwardJob(key, exchangeType); });
}

void runSyntheticForwardJob(const std::string& code, int exchangeType) {
    MarketSnapshotRecord snapshot;
    const bool ok = computeSyntheticForward(code.c_str(), exchangeType, snapshot);
    if (ok) {
        publishSyntheticTick(code.c_str(), exchangeType, snapshot);
    }
    ContractClientProxy* proxy = contractClientProxy();
    if (!ok && proxy != nullptr) {
        bool first;
        {
            std::lock_guard lock(syntheticWarnedMutex);
            // insert reports whether the code was new, which limits the notice to one per code
            // until the caches are reset.
            first = syntheticWarned.insert(code).second;
        }
        if (first && proxy->hasWindow()) {
            auto notice = std::make_unique<UiNotice>();
            notice->time = nowSeconds32();
            notice->level = kSyntheticNoticeLevel;
            char text[1024];
            std::snprintf(text, sizeof text,
                          "[合成远期] %s 合成失败(期权链快照不足或有效档<3), 标的价暂无, 随窗口刷新自动重试(仅提示一次)",
                          code.c_str());
            const std::string gbkText = platform::os::utf8ToGbk(text);
            char bounded[256];
            copyFixedText(bounded, gbkText.c_str()); // at most 255 bytes
            copyFixedText(notice->text, bounded);
            proxy->postNotice(std::move(notice));
        }
    }
    TracePrintUtf8("[合成远期] kick %s ok=%d px=%.2f\n", code.c_str(), ok ? 1 : 0, ok ? snapshot.lastPrice : 0.0);
    std::lock_guard lock(syntheticKickMutex);
    // Removed last, after publishing, so that no second job for this code can be scheduled while
    // this one is still working.
    syntheticInFlight.erase(code);
}

// ---------------------------------------------------------------------------------- chart data

void ZRContract::downloadUnderlyingSeries(const char* code, int32_t period, uint8_t refresh) {
    // A virtual month is not a listed contract and has no bar history to request.
    if (isVirtualIndexFutureMonth(code, static_cast<int>(exchange_type))) {
        TracePrintUtf8("[图表下载] %s 虚拟股指标的(差集月份)无历史数据, 序列下载跳过\n", code);
        return;
    }
    loadSeries(contractAppServices(), code, kContractFuture, *this, period, refresh);
}

void ZRContract::downloadChartData(int32_t period, uint8_t refresh) {
    const ContractAppServices services = contractAppServices();
    switch (contractType) {
    case kContractStock:
        loadSeries(services, contract, kContractStock, *this, period, refresh);
        break;
    case kContractStockOption:
        if (underlying[0] != '\0') {
            loadSeries(services, underlying, kContractStock, *this, period, refresh, true);
        }
        // Only a single contract has bars of its own; a combination's curve comes from the legs
        // loaded below.
        if (!isMultiLeg) {
            loadSeries(services, contract, kContractStockOption, *this, period, refresh);
        }
        break;
    // Contract and underlying are each loaded if named, and each passes the virtual-month check on
    // its own.
    case kContractFuture:
        if (contract[0] != '\0') {
            downloadUnderlyingSeries(contract, period, refresh);
        }
        if (underlying[0] != '\0') {
            downloadUnderlyingSeries(underlying, period, refresh);
        }
        break;
    case kContractFutureOption:
        if (underlying[0] != '\0') {
            downloadUnderlyingSeries(underlying, period, refresh);
        }
        if (!isMultiLeg) {
            loadSeries(services, contract, kContractFutureOption, *this, period, refresh);
        }
        break;
    case kContractKind6:
        loadSeries(services, contract, kContractKind6, *this, period, refresh);
        break;
    default:
        break;
    }

    if (legList.empty()) {
        TracePrintUtf8("[图表下载] [!] contract=%s 腿列表为空 —— 不下载任何腿, 组合曲线必然无数据\n", contract);
    }
    int number = 0;
    for (const auto& leg : legList) {
        ++number;
        // The switch above has already dealt with these codes, so loading them again would repeat
        // the request. Skipped legs still count in the printed number.
        if (std::strcmp(leg->contract, underlying) == 0 || std::strcmp(leg->contract, contract) == 0) {
            TracePrintUtf8("[图表下载] 腿%d %s 跳过(与标的/组合同码)\n", number, leg->contract);
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        // The leg's own type chooses the kind of series, which may differ from the combination's;
        // the exchange type comes from the combination.
        ZRContract series(leg->contract, static_cast<uint32_t>(leg->contractType));
        series.exchange_type = exchange_type;
        if (services.loadKlineSeries) {
            services.loadKlineSeries(series, period, refresh);
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        TracePrintUtf8("[图表下载] 腿%d %s type=%d period=%d 耗时=%ums\n", number, leg->contract, leg->contractType,
                      period, static_cast<unsigned>(elapsed));
    }
}

} // namespace tillerbay
