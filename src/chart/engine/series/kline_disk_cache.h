#pragma once
// KlineDiskCache: bars downloaded from the market-data service, kept on disk per contract in one
// small binary file per file kind (daily, 1-minute, 5-second and 1-second bars) under
// <root>/data/kline, and the series built from them held in a 32-entry LRU memory map. One
// process-wide object (instance()); a load serves any period by reading the file that serves it and
// resampling. Every operation holds the cache mutex, so a file is never read while it is rewritten.
//
// File (little-endian, no padding): int32 count, int32 lastTime, then count records of 24 bytes:
// int32 time key, float32 open, high, low, close, int32 volume. The path is
// <base>/<market folder>/<code>/ds_<code>_<kind>.data with the code lower-cased.
//
// No file is trusted: a count beyond the records present (or below 0) loads the records present; a
// rewrite goes to a temporary file renamed over the old one, so a reader never sees half a file.
// Contract codes become paths only when they hold letters, digits and the marks real codes use
// (". - _ & space"); a code with "/", "\", "..", NUL or another byte is refused.
//
// Callers receive private copies of the cached series and may use them on any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>
#include <string>

#include "app/md_http_client.h"
#include "chart/engine/series/kline_series_lru.h"

namespace tillerbay {

class ZRContract;
class ZROHLCDataSerial;

enum KlineFileKind : int { kKlineFileDay = 1, kKlineFileMinute = 2, kKlineFileSecond5 = 3, kKlineFileSecond1 = 4 };

// The file kind serving a period: 2 for 6-15, 3 for 2-5, 4 for 0, 1 for every other code.
int klineFileKindOf(int period) noexcept;
// "day", "m1", "s5" or "s1".
const char* klineFileKindText(int fileKind) noexcept;
// The market folder of a contract kind ("/china_future" ...), or null for kinds without a cache (4, 5).
const char* klineMarketFolder(int contractKind) noexcept;
// Whether a code may become a path: not empty, no "..", only letters, digits and ". - _ & space".
bool isSafeKlineCode(const std::string& code) noexcept;
// Periods whose series are made by resampling a file's bars on load (3-5, 7-15, 17, 18, 20).
bool isResampledKlinePeriod(int period) noexcept;

class KlineDiskCache : public KlineCacheStore {
public:
    static constexpr std::uint64_t kMemoryEntries = 32;

    // The process-wide cache, built on first use and destroyed at exit.
    static KlineDiskCache& instance();

    KlineDiskCache();
    ~KlineDiskCache() override;

    // "<root>/data/kline", created with its parents; the start-up calls it with the program's root.
    void setRoot(const std::string& root);
    std::string basePath() const;

    // The file of a contract and file kind, its folder created; empty for kinds without a cache or a
    // refused code (no folder is made then).
    std::string klineCachePath(const KlineContractRef& contract, int fileKind);
    // The time of the last record a load of the file serving the period gives (the header's count
    // bounded by the whole records present), 0 when there is none; a cut file, a count beyond the
    // records or a header time that is not that record's is logged.
    std::int32_t readLastRecordTime(const ZRContract& contract, int period);
    // A new series of the period (owned by the caller), or null for a missing or unusable file.
    std::unique_ptr<ZROHLCDataSerial> loadSeries(const ZRContract& contract, int period);
    // Rewrites the file serving the period from the series: 0 when written, -1 when the file cannot
    // be written, the code is refused or the period's series is made by resampling (it would replace
    // the file's finer bars).
    int appendLastRecordToDisk(const ZRContract& contract, int period, const ZROHLCDataSerial& series);
    // Drops the memory entries of the contract's file kind and deletes the file.
    void removeCacheFile(const ZRContract& contract, int period);

    // The same operations by contract reference.
    std::int32_t readLastRecordTimeOf(const KlineContractRef& contract, int period);
    std::unique_ptr<ZROHLCDataSerial> loadSeriesOf(const KlineContractRef& contract, int period);
    int writeSeriesOf(const KlineContractRef& contract, int period, const ZROHLCDataSerial& series);
    void removeCacheFileOf(const KlineContractRef& contract, int period);

    // KlineCacheStore, as the market-data service's refresh uses it.
    std::optional<KlineBarSeries> loadSeries(const KlineContractRef& contract, int periodCode) override;
    std::int64_t readLastRecordTime(const KlineContractRef& contract, int periodCode) override;
    void appendLastRecordToDisk(const KlineContractRef& contract, int periodCode, const KlineBarSeries& series) override;

    KlineSeriesLru& memory() noexcept { return memory_; }

private:
    std::string pathOf(const KlineContractRef& contract, int fileKind, bool makeFolder);
    // The series of a cache file's bytes for the period (resampled when the period is made so); null
    // when the bytes hold no header or the series cannot be made.
    static std::unique_ptr<ZROHLCDataSerial> seriesOfFile(const std::vector<unsigned char>& bytes,
                                                          const KlineContractRef& contract, int period);

    mutable std::mutex mutex_;
    KlineSeriesLru memory_{kMemoryEntries};
    std::string basePath_;  // guarded by mutex_
};

// The reference of a contract descriptor (code, kind, exchange kind).
KlineContractRef klineContractRefOf(const ZRContract& contract);

}  // namespace tillerbay
