/*
 * Answers requests for bars, snapshots and back-test ticks from the sample store and the live tick
 * maps. Bars go through one path: minute history and played ticks are keyed by barKey, merged into
 * a base series, cut at the begin time and, for a longer period, resampled. Snapshots start from
 * the sample's latest quote and take a tick map's prices over it when those are recent enough.
 * Nothing is cached here; each request asks the store again, which first catches up with the
 * replay, so two calls in a row may see different positions.
 */
#include "chart/engine/series/local_market_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "broker/tick_map.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/frontend_contract_tables.h"
#include "core/trading_session.h"

namespace tillerbay {

namespace {

constexpr int kChinaOffset = 28800;

// The base series the data service serves a period code from: 2 (5 s), 6 (1 min), 16 (day), 0 none.
int basePeriodOf(int periodCode) {
    // Code 3 is built from 5-second bars and code 8 from minute bars; 5, 19 and anything outside
    // the listed ranges give 0, which fetchKlineBars answers with no series.
    if (periodCode >= 2 && periodCode <= 4) return PERIOD_S5;
    if (periodCode >= 6 && periodCode <= 15) return PERIOD_M1;
    if (periodCode >= 16 && periodCode <= 20 && periodCode != 19) return PERIOD_DAY;
    return 0;
}

// Intraday bars by the bar-time rule with the session rules, as a chart keys its live ticks; a day bar
// is its trading day (its night session included), keyed at that day's midnight, China time.
std::int32_t barKey(std::int64_t time, int tradingDay, int period, const SessionRules& rules) {
    // For trading day 20240102 the key is 1704124800, midnight in China and 16:00 UTC on the day
    // before. Night and day ticks of one trading day therefore merge into one bar.
    if (period == PERIOD_DAY) return static_cast<std::int32_t>(paperCTP::chinaToUtcSeconds(tradingDay, 0));
    return computeBarTime(time, period, true, true, rules.cffex, rules.dayClose, rules.nightClose, kChinaOffset);
}

KlineBarSeries toBarSeries(const ZROHLCDataSerial& series, std::int64_t begin, std::int64_t zoneOffset) {
    KlineBarSeries out;
    out.name = series.name;
    out.periodCode = series.period;
    out.zoneOffset = zoneOffset;
    for (std::int32_t i = 0; i < series.count(); ++i) {
        // Bars exactly at begin are kept; passing the lowest 64-bit value keeps them all.
        if (series.times[i] < begin) continue;
        out.bars.push_back(KlineBar{series.times[i], series.opens[i], series.highs[i], series.lows[i],
                                    series.closes[i], series.volumes[i]});
    }
    return out;
}

// The CTP marks an empty price level with the largest double: no price.
double priceOf(double value) { return value > 0 && value < 1e300 ? value : 0.0; }

// Reads at most 31 characters and always ends the result with a zero, so a longer code is cut.
void copyCode(char (&to)[32], const char* from) { std::snprintf(to, sizeof to, "%.*s", 31, from); }

MarketSnapshotRecord snapshotOf(const SampleQuote& quote) {
    const CThostFtdcDepthMarketDataField& t = quote.tick;
    MarketSnapshotRecord r;
    copyCode(r.code, t.InstrumentID);
    int h = 0, m = 0, s = 0;
    // Seconds since midnight: 09:30:15 gives 34215. A text that does not parse leaves the record's
    // default.
    if (std::sscanf(t.UpdateTime, "%d:%d:%d", &h, &m, &s) == 3) r.timeOfDay = h * 3600 + m * 60 + s;
    r.lastPrice = t.LastPrice;
    r.open = t.OpenPrice;
    r.high = t.HighestPrice;
    r.low = t.LowestPrice;
    r.preClosePrice = t.PreClosePrice;
    r.preSettlementPrice = t.PreSettlementPrice;
    r.furtherPrice = priceOf(t.SettlementPrice);
    r.upperLimitPrice = t.UpperLimitPrice;
    r.lowerLimitPrice = t.LowerLimitPrice;
    r.furtherQuantity = t.PreOpenInterest;
    r.openInterest = t.OpenInterest;
    r.turnover = t.Turnover;
    r.furtherValue = t.AveragePrice;
    r.volume = t.Volume;
    r.bidPrice = t.BidPrice1;
    r.askPrice = t.AskPrice1;
    const double bids[4] = {t.BidPrice2, t.BidPrice3, t.BidPrice4, t.BidPrice5};
    const double asks[4] = {t.AskPrice2, t.AskPrice3, t.AskPrice4, t.AskPrice5};
    const int bidVolumes[5] = {t.BidVolume1, t.BidVolume2, t.BidVolume3, t.BidVolume4, t.BidVolume5};
    const int askVolumes[5] = {t.AskVolume1, t.AskVolume2, t.AskVolume3, t.AskVolume4, t.AskVolume5};
    for (int i = 0; i < 4; ++i) {
        r.bidPrices2To5[i] = priceOf(bids[i]);
        r.askPrices2To5[i] = priceOf(asks[i]);
    }
    for (int i = 0; i < 5; ++i) {
        r.bidVolumes[i] = bidVolumes[i];
        r.askVolumes[i] = askVolumes[i];
    }
    return r;
}

// The latest tick of a contract in the front end's or the back end's tick maps.
bool latestMapTick(const char* code, QKTick& out) {
    // The first map holding the code wins, front end before back end and lower kinds first;
    // receive times are not compared between maps.
    for (TickMap* maps : {frontendTickMaps, backendTickMaps})
        for (int kind = 0; kind < 8; ++kind)
            if (maps[kind].read(code, out)) return true;
    return false;
}

// The tick map's newer prices over the sample's record; the day's open stays the sample's, its high
// and low take the newer last price in.
void applyMapTick(MarketSnapshotRecord& r, const QKTick& t) {
    r.lastPrice = t.lastPrice;
    r.bidPrice = t.bidPrice1;
    r.askPrice = t.askPrice1;
    r.bidVolumes[0] = t.bidVolume1;
    r.askVolumes[0] = t.askVolume1;
    // The tick's arrays begin at the second price level, so volume index i lands at i + 1 behind
    // the best level set above.
    for (int i = 0; i < 4; ++i) {
        r.bidPrices2To5[i] = t.bidPrice[i];
        r.askPrices2To5[i] = t.askPrice[i];
        r.bidVolumes[i + 1] = t.bidVolume[i];
        r.askVolumes[i + 1] = t.askVolume[i];
    }
    // A limit or previous close that is not positive counts as not supplied, and the sample's
    // value stays.
    if (t.upperLimitPrice > 0) r.upperLimitPrice = t.upperLimitPrice;
    if (t.lowerLimitPrice > 0) r.lowerLimitPrice = t.lowerLimitPrice;
    if (t.preClosePrice > 0) r.preClosePrice = t.preClosePrice;
    r.volume = t.volume;
    r.openInterest = t.openInterest;
    r.turnover = t.turnover;
    // updateTime is packed as HHMMSS: 93015 splits into 9, 30 and 15 and gives 34215 seconds.
    if (t.updateTime > 0) r.timeOfDay = t.updateTime / 10000 * 3600 + t.updateTime / 100 % 100 * 60 + t.updateTime % 100;
    if (t.lastPrice > 0) {
        // A record without a sample quote has no day range yet, so the last price starts it;
        // otherwise it can only widen the range.
        if (r.open <= 0) r.open = t.lastPrice;
        if (r.high <= 0 || t.lastPrice > r.high) r.high = t.lastPrice;
        if (r.low <= 0 || t.lastPrice < r.low) r.low = t.lastPrice;
    }
}

// Clamps instead of wrapping: 70000 becomes 65535 and a negative volume becomes 0.
std::uint16_t volume16(std::int32_t v) {
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, std::numeric_limits<std::uint16_t>::max()));
}

}  // namespace

// Tables are tried in kind order and the first real entry decides. A contract found in none gets
// the default rules, with both closes unknown.
SessionRules contractTableSessionRules(const std::string& code) {
    SessionRules rules;
    for (int kind = 0; kind < 8; ++kind) {
        const std::shared_ptr<ContractTable> table = frontendContractTable(kind);
        if (!table) continue;
        // The lock is held while info is read, since info points into the table's own data; the
        // shared pointer keeps the table itself alive.
        std::lock_guard<std::mutex> lock(frontendContractTablesMutex());
        const ContractTradeInfo* info = table->find(code.c_str());
        if (info == nullptr || info->isPlaceholder) continue;
        rules.cffex = std::strcmp(info->exchange, "CFFEX") == 0;
        rules.dayClose = info->dayClose;
        rules.nightClose = info->nightClose;
        break;
    }
    return rules;
}

LocalMarketData::LocalMarketData(std::string sampleFolder, SessionRulesLookup sessions)
    : store_(std::move(sampleFolder)), sessions_(std::move(sessions)) {}

std::string LocalMarketData::describe() const { return "本地行情服务(样本 " + store_.folder() + ")"; }

std::optional<KlineBarSeries> LocalMarketData::fetchKlineBars(const std::string& contract, int periodCode,
                                                              std::int64_t begin, int exchangeKind) {
    const int base = basePeriodOf(periodCode);
    if (base == 0 || contract.empty()) return std::nullopt;
    // An empty lookup function would throw when called, so default rules stand in for it.
    const SessionRules rules = sessions_ ? sessions_(contract) : SessionRules{};
    ZROHLCDataSerial series(contract.c_str(), base, 0);
    if (base != PERIOD_S5) {
        // A minute bar goes in as a tick in the middle of its minute, which keys it as that minute's ticks.
        for (const SampleMinuteBar& b : store_.historyBars(contract))
            series.mergeBarAtKey(barKey(b.utcStart + 30, b.tradingDay, base, rules), b.open, b.high, b.low, b.close, b.volume);
    }
    // Ticks come after the history, so that where both fall under one key the tick prices are
    // merged in later and set the close.
    for (const SampleTick& t : store_.playedTicks(contract)) {
        const std::int64_t seconds = t.utcMs / 1000;
        // Ticks without a trade price would pull a bar's low to zero, so they are left out along
        // with those outside the sessions.
        if (t.last <= 0 ||
            isOutsideTradingSession(seconds, rules.cffex, rules.dayClose, rules.nightClose, kChinaOffset))
            continue;
        // One tick is a bar with four equal prices; its volume is the amount since the previous
        // tick, not the day's running total, so merged volumes add up.
        series.mergeBarAtKey(barKey(seconds, t.tradingDay, base, rules), t.last, t.last, t.last, t.last, t.volume);
    }
    KlineBarSeries bars = toBarSeries(series, begin, exchangeKind == 7 ? 0 : kChinaOffset);
    if (bars.bars.empty()) return std::nullopt;
    if (periodCode == base) return bars;
    // Resampling works on the engine's series type, so the bars that passed the begin time are
    // copied back into one of exactly that size.
    ZROHLCDataSerial served(contract.c_str(), base, static_cast<std::int32_t>(bars.size()));
    for (std::int32_t i = 0; i < served.count(); ++i) {
        const KlineBar& b = bars.bars[static_cast<std::size_t>(i)];
        served.setBar(i, static_cast<std::int32_t>(b.time), b.open, b.high, b.low, b.close, b.volume);
    }
    served.timeZoneOffset = static_cast<std::int32_t>(bars.zoneOffset);
    const std::unique_ptr<ZROHLCDataSerial> resampled(served.resampleToPeriod(periodCode));
    // The begin time was already applied to the base bars. Filtering again could drop a longer bar
    // whose own time lies before it.
    return toBarSeries(*resampled, std::numeric_limits<std::int64_t>::min(), bars.zoneOffset);
}

bool LocalMarketData::fetchMarketSnapshots(const std::vector<std::string>& codes,
                                           std::vector<MarketSnapshotRecord>& out) {
    out.clear();
    std::vector<std::string> asked;
    // Empty codes are dropped here; a request left with nothing fails before the store is asked.
    for (const std::string& code : codes)
        if (!code.empty()) asked.push_back(code);
    if (asked.empty()) return false;
    const std::vector<SampleQuote> quotes = store_.latestQuotes(asked);
    for (const std::string& code : asked) {
        // Quotes are matched by code rather than by position, because latestQuotes leaves out
        // codes it has no tick for.
        const auto quote = std::find_if(quotes.begin(), quotes.end(),
                                        [&](const SampleQuote& q) { return code == q.tick.InstrumentID; });
        QKTick tick{};
        const bool mapped = latestMapTick(code.c_str(), tick) && tick.lastPrice > 0;
        // A code known to neither source gets no record, so the answer can be shorter than the
        // request and callers must match by code.
        if (quote == quotes.end() && !mapped) continue;
        MarketSnapshotRecord r;
        if (quote != quotes.end()) {
            // The allowance of 999 ms below covers the map's whole seconds. For a quote at
            // 10000500 ms, a map tick of second 10000 passes (10000000 >= 9999501), while second
            // 9999 does not.
            r = snapshotOf(*quote);
            // The map's tick counts when it is not older than the sample's latest played one.
            if (mapped && tick.receiveTimeSec * 1000 >= quote->utcMs - 999) applyMapTick(r, tick);
        } else {
            copyCode(r.code, code.c_str());
            applyMapTick(r, tick);
        }
        out.push_back(r);
    }
    return !out.empty();
}

bool LocalMarketData::fetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set) {
    // Clears the caller's set first, so a failed call leaves no ticks of an earlier request
    // behind.
    set = BacktestTickSet();
    if (contract.empty()) return false;
    // A day that is not positive leaves that end open; given days are inclusive.
    const int from = beginDay > 0 ? beginDay : 0;
    const int to = endDay > 0 ? endDay : 99'999'999;
    // Tells an unreadable sample, which fails, from a contract without played ticks, which
    // succeeds with an empty list.
    if (!store_.available()) return false;
    for (const SampleTick& t : store_.playedTicks(contract)) {
        if (t.tradingDay < from || t.tradingDay > to) continue;
        set.ticks.push_back(BacktestTick{t.tradingDay, t.timeOfDay, static_cast<float>(t.bid), static_cast<float>(t.ask),
                                         volume16(t.bidVolume), volume16(t.askVolume)});
    }
    set.ok = true;
    return true;
}

}  // namespace tillerbay
