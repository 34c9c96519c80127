#pragma once
// The local market-data service: the answers of the maker's data service (bars of a contract,
// snapshots, recorded bid/ask ticks) made from the data on this machine, the paper CTP's sample market.
//
// Bars: the three base series the service serves ("sec5" for period codes 2-4, "min" for 6-15, "day"
// for 16-20; other codes get none), built by the chart engine's own bar builder (the bar-time rule with
// the contract's session rules, as a chart keys its live ticks) from the contract's earlier minute bars
// (minute and day series) and its played ticks (all three), ticks outside the trading sessions left
// out; a day bar is a trading day, its night session included; bars before the begin time are not served, and a longer period is the chart engine's
// resampling of the base series. Only played ticks count: the replay's future is never served.
// Snapshots: the latest tick of each contract in the tick maps, with the open, high, low, settlement
// and limits of its latest played tick in the sample (that tick alone when no tick map has one).
// Back-test ticks: the played ticks' best bid and ask, by replay trading day.
//
// Threads: every call may run on any worker thread; the sample store serialises its reads.

#include <functional>
#include <memory>
#include <string>

#include "app/market_data_source.h"
#include "chart/engine/series/sample_tick_store.h"

namespace tillerbay {

// A contract's session rules as the bar-time rule takes them.
struct SessionRules {
    bool cffex = false;
    int dayClose = -1;    // HHMM, -1 when unknown
    int nightClose = -1;  // HHMM, -1 when unknown or none
};
using SessionRulesLookup = std::function<SessionRules(const std::string& code)>;

// The rules of a contract in the front end's contract tables (unknown while no table lists it).
SessionRules contractTableSessionRules(const std::string& code);
// The client proxy's replay clock (0 without a proxy or a replay).
std::int64_t proxyReplayClock();

class LocalMarketData final : public MarketDataSource {
public:
    // `sampleFolder`: the paper CTP's sample folder (holding sample.json); `replayClock` where a replay
    // that publishes no position stands (the client proxy's replay clock by default).
    explicit LocalMarketData(std::string sampleFolder, SessionRulesLookup sessions = contractTableSessionRules,
                             SampleTickStore::ReplayClock replayClock = proxyReplayClock);

    std::string describe() const override;
    bool servesThePlayedReplayOnly() const override { return true; }
    std::optional<KlineBarSeries> fetchKlineBars(const std::string& contract, int periodCode, std::int64_t begin,
                                                 int exchangeKind) override;
    bool fetchMarketSnapshots(const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out) override;
    bool fetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set) override;

private:
    SampleTickStore store_;
    SessionRulesLookup sessions_;
};

}  // namespace tillerbay
