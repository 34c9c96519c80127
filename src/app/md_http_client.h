#pragma once
// The maker's market-data HTTP API: bars of a contract (/api/v1/kline), snapshots of many contracts
// (/api/v1/hqmarket) and recorded bid/ask ticks for back-tests (/api/v1/btk/tick), each answered with a
// compact little-endian binary frame, and the refresh of the K-line disk cache from the bars.
//
// Every function blocks and runs on the calling worker thread (a front-end job); it stops at the HTTP
// layer's stop probe (before and during a transfer), every 1024 bar records, before every snapshot
// batch and before the cache is written. The base is dataServiceBase(), the bearer token
// currentWebToken() (empty before the sign-in). Every value put into a URL is URL-encoded. With no
// base configured the http* requests send nothing and give no answer.
//
// fetchKlineBars, fetchMarketSnapshots and fetchBacktestTicks ask the installed market-data source
// (market_data_source.h), which is this client or the local service; the http* forms are this client.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/backtest_tick.h"
#include "app/kline_bar_series.h"
#include "app/market_data_source.h"
#include "contract/frontend_services.h"

class HttpBuffer;

inline constexpr std::uint32_t kMarketFrameTag = 0x012968B9;
inline constexpr std::uint32_t kBacktestFrameMagic = 0x544B5442;  // "BTKT"
inline constexpr std::size_t kBarRecordBytes = 28;
inline constexpr std::size_t kBacktestTickBytes = 20;
inline constexpr std::size_t kSnapshotBatch = 500;
inline constexpr std::size_t kSnapshotGetLimit = 20;  // longer lists go by POST

using tillerbay::MarketSnapshotRecord;

// The service's base series for a period code: "sec5" (2-4), "min" (6-15), "day" (16-20), or null.
const char* servicePeriodName(int periodCode) noexcept;

// TracePrint of the URL, then a POST of `body` (when given) or a GET with the bearer token. False (buffer
// released) for a failed GET, a reply under 8 bytes, a stop or an empty reply (logged with `tag`).
bool requestDataService(const std::string& url, HttpBuffer& reply, const char* tag, const std::string* body = nullptr);

// Bars of `contract` from `begin` (seconds since 1970; 0 or -300 ask for everything), resampled to the
// period code when the service's base series is shorter. None for a code the service does not serve, a
// failed or stopped request, a frame that is not a whole bar frame, or a bar time out of range.
// `exchangeKind` 7 gives bars in UTC (zone offset 0), every other kind China time.
std::optional<KlineBarSeries> httpFetchKlineBars(const std::string& contract, int periodCode, std::int64_t begin,
                                                 int exchangeKind = 0);

// Decodes a whole bar frame (tag, count >= 1, every record present, every time in 0..INT32_MAX).
std::optional<KlineBarSeries> parseBarFrame(const char* bytes, std::size_t size, const std::string& contract,
                                            int periodCode, std::int64_t zoneOffset);

// The begin time of a refresh: `last` is the cached last record time of the base file (0 when none).
std::int64_t klineBeginTime(int periodCode, bool full, std::int64_t last, std::int64_t now);

// 64-bit FNV-style digest of a series' count and bars; 0 for no series.
std::uint64_t barSeriesHash(const KlineBarSeries* series);

// What the refresh needs of a contract descriptor.
struct KlineContractRef {
    std::string code;
    int contractKind = 0;  // 0 stock or ETF, 1 stock option, 2 future, 3 future option, ...
    int exchangeKind = 0;
};

// The K-line disk cache as the refresh uses it (the contract's kind chooses its market folder).
class KlineCacheStore {
public:
    virtual ~KlineCacheStore() = default;
    virtual std::optional<KlineBarSeries> loadSeries(const KlineContractRef& contract, int periodCode) = 0;
    virtual std::int64_t readLastRecordTime(const KlineContractRef& contract, int periodCode) = 0;
    // Rewrites the contract's cache file of that period from the series.
    virtual void appendLastRecordToDisk(const KlineContractRef& contract, int periodCode, const KlineBarSeries& series) = 0;
};

// Downloads from the begin time of klineBeginTime and returns the bars (none as fetchKlineBars).
std::optional<KlineBarSeries> updateKlineCacheFromService(KlineCacheStore& store, const KlineContractRef& contract,
                                                          int periodCode, bool full);

// Refreshes the disk cache of a contract and period: downloads what the contract kind and period call
// for, merges it into the cached series (or replaces it with `full`) and writes the result only when
// it changed. Only a complete, parsed answer for the contract and period asked reaches the cache.
void refreshKlineCache(KlineCacheStore& store, const KlineContractRef& contract, int periodCode, bool full);

// True for codes ending in ".ss" or ".sz".
bool hasStockExchangeSuffix(const std::string& code) noexcept;

// Snapshots of the contracts (batches of 500; a list under 21 codes goes as a GET, longer ones as POST
// bodies). True when some batch parsed and the output is not empty.
bool httpFetchMarketSnapshots(const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out);
bool parseSnapshotFrame(const char* bytes, std::size_t size, std::vector<MarketSnapshotRecord>& out,
                        std::string& error);

// Back-test ticks of a contract between two trading days (0 or less: the whole history).
bool httpFetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set);
bool parseBacktestTickFrame(const char* bytes, std::size_t size, BacktestTickSet& set);
