#pragma once
// Where the front end's market data comes from: bars of a contract, snapshots of many contracts and
// recorded bid/ask ticks. Every caller (the chart engine's K-line cache refresh, the auto-trade series,
// the pattern libraries, contract selection, the option views and the client proxy's quote cache) goes
// through fetchKlineBars, fetchMarketSnapshots and fetchBacktestTicks (md_http_client.h), which ask the
// one installed source.
//
// The program's wiring chooses the source once: a configured data host gives the HTTP client of the
// maker's service (falling back to the local service, with one notice, when that host cannot be
// reached); no host gives the local service, which answers from the data on this machine. Until a
// source is installed the HTTP client answers, and it sends nothing while no host is configured.
//
// Threads: install at start-up; the calls run on any worker thread and the source handles them
// reentrantly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/backtest_tick.h"
#include "app/kline_bar_series.h"
#include "contract/frontend_services.h"

class MarketDataSource {
public:
    virtual ~MarketDataSource() = default;
    // What the start-up trace line names ("HTTP 行情服务 <host>", "本地行情服务 ...").
    virtual std::string describe() const = 0;
    // The semantics of the data service's three requests (see md_http_client.h).
    virtual std::optional<KlineBarSeries> fetchKlineBars(const std::string& contract, int periodCode,
                                                         std::int64_t begin, int exchangeKind) = 0;
    virtual bool fetchMarketSnapshots(const std::vector<std::string>& codes,
                                      std::vector<tillerbay::MarketSnapshotRecord>& out) = 0;
    virtual bool fetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set) = 0;
    // Whether its bars of the paper exchange end where the replay stands (the local service): a chart
    // then keeps them whole instead of cutting them at the replay's start.
    virtual bool servesThePlayedReplayOnly() const { return false; }
};

// The requests of every caller, answered by the installed source.
std::optional<KlineBarSeries> fetchKlineBars(const std::string& contract, int periodCode, std::int64_t begin,
                                             int exchangeKind = 0);
bool fetchMarketSnapshots(const std::vector<std::string>& codes, std::vector<tillerbay::MarketSnapshotRecord>& out);
bool fetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set);

// Whether the installed source's next answer is the local service's (servesThePlayedReplayOnly).
bool marketDataServesThePlayedReplayOnly();

// Installs the source every request goes to (null: the HTTP client again); returns the previous one.
std::shared_ptr<MarketDataSource> installMarketDataSource(std::shared_ptr<MarketDataSource> source);
// The installed source, the HTTP client when none is.
std::shared_ptr<MarketDataSource> marketDataSource();

// The maker's data service over HTTP (DATA_HOST_URL, else API_HOST_URL).
std::shared_ptr<MarketDataSource> httpMarketDataSource();

// The HTTP client while its host answers; from the first request that cannot reach the host on, the
// local source, after one `notice` to the user.
std::shared_ptr<MarketDataSource> makeFallbackMarketDataSource(std::shared_ptr<MarketDataSource> http,
                                                               std::shared_ptr<MarketDataSource> local,
                                                               std::function<void(const std::string&)> notice);

// The program's choice: with a data host configured the HTTP client falling back to the local source,
// without one the local source itself; `makeLocal` builds the local source when it is first needed.
// Installs a source that makes the choice once, at decideMarketDataSource() (the start-up calls it as
// soon as conf/config.json is read) or at the first request before that, and then writes the one
// trace line naming the source that serves market data ("[行情来源] ...").
void installProgramMarketDataSource(std::function<std::shared_ptr<MarketDataSource>()> makeLocal,
                                    std::function<void(const std::string&)> notice);
// Makes the program source's choice now (nothing when another source is installed or it is made).
void decideMarketDataSource();

// Whether a libcurl result code says the host could not be reached (no name, no connection, time-out,
// TLS failure), as opposed to an answer that was not usable.
bool isUnreachableHostCode(int code) noexcept;
// The code of the calling thread's last HTTP request to the data service (0 when it got an answer).
int lastDataServiceTransportCode() noexcept;
void setLastDataServiceTransportCode(int code) noexcept;
