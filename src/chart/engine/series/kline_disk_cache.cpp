/*
 * Maps a contract and period to one cache file, decodes its bars into a series and resamples them
 * when the period is coarser than the file. Loads look in the LRU memory first and then on disk;
 * writes and removals drop the memory entries built from the same file before touching it. The
 * overloads for contract descriptors and for references share the same locked functions, which
 * refuse unusable codes before building a path.
 */
#include "chart/engine/series/kline_disk_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "core/file_system.h"
#include "core/trace_print.h"
#include "platform/os/files.h"

namespace tillerbay {
namespace {

constexpr std::size_t kHeaderBytes = 8;
// Six 4-byte fields per bar. The read offsets in seriesOfFile and the order of the putBytes calls
// in writeSeriesOf must both agree with this layout.
constexpr std::size_t kRecordBytes = 24;

// Changes only ASCII letters, whatever the locale, so "IF2406" and "if2406" share one file and one
// memory key.
std::string lowerCased(const std::string& code) {
    std::string out = code;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Covers the periods served by one file, so a single prefix drop clears them together: IF2406 of
// kind 2 in the 1-minute file gives "if2406|2|2|". The closing bar ends the file kind, and the
// period follows it in the full key.
std::string keyPrefixOf(const KlineContractRef& contract, int fileKind) {
    return lowerCased(contract.code) + "|" + std::to_string(contract.contractKind) + "|" + std::to_string(fileKind) +
           "|";
}

// Bars of exchange kind 7 are keyed in UTC, the others at UTC+8 (8 * 3600 = 28800 seconds).
std::int32_t zoneOffsetOf(const KlineContractRef& contract) { return contract.exchangeKind == 7 ? 0 : 28800; }

std::int32_t readInt32(const unsigned char* p) {
    std::uint32_t v = 0;
    // Copied rather than cast, because a pointer into the byte buffer need not be aligned for a
    // 4-byte read.
    std::memcpy(&v, p, 4);
    return static_cast<std::int32_t>(v);
}

float readFloat(const unsigned char* p) {
    float v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

void putBytes(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }

// The whole file, or none when it cannot be opened.
std::optional<std::vector<unsigned char>> readWholeFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Opening at the end lets tellg give the size; the seek back to 0 must come before the read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // An empty file yields an empty vector, not none; seriesOfFile then turns it down for lacking
    // a header.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

void refuseCode(const char* operation, const std::string& code) {
    TracePrint("[KlineDiskCache] %s: refused contract code \"%s\"\n", operation, code.c_str());
}

}  // namespace

// Coarser bars come from the finer file: a 30-minute load (11) reads 1-minute bars and a weekly
// one (17) reads daily bars.
int klineFileKindOf(int period) noexcept {
    if (period >= 6 && period <= 15) return kKlineFileMinute;
    if (period >= 2 && period <= 5) return kKlineFileSecond5;
    if (period == 0) return kKlineFileSecond1;
    return kKlineFileDay;
}

const char* klineFileKindText(int fileKind) noexcept {
    switch (fileKind) {
    case kKlineFileMinute: return "m1";
    case kKlineFileSecond5: return "s5";
    case kKlineFileSecond1: return "s1";
    default: return "day";
    }
}

const char* klineMarketFolder(int contractKind) noexcept {
    switch (contractKind) {
    case 0: return "/china_stock";
    case 1: return "/china_stock_option";
    case 2: return "/china_future";
    case 3: return "/china_future_option";
    case 6: return "/us_stock";
    default: return nullptr;
    }
}

// No path separator is accepted, so a code adds just one component below its market folder.
bool isSafeKlineCode(const std::string& code) noexcept {
    if (code.empty() || code.size() > 64 || code.find("..") != std::string::npos) return false;
    for (const char c : code) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && c != '.' && c != '-' && c != '_' && c != '&' && c != ' ') return false;
    }
    return true;
}

// Codes 0, 2, 6 and 16 are absent because their bars are what the files store; they load without
// resampling and may be written back.
bool isResampledKlinePeriod(int period) noexcept {
    return (period >= 3 && period <= 5) || (period >= 7 && period <= 15) || period == 17 || period == 18 ||
           period == 20;
}

KlineContractRef klineContractRefOf(const ZRContract& contract) {
    return KlineContractRef{contract.contract, static_cast<int>(contract.contractType),
                            static_cast<int>(contract.exchange_type)};
}

KlineDiskCache& KlineDiskCache::instance() {
    // A local static is constructed once even when several threads make the first call together.
    static KlineDiskCache cache;
    return cache;
}

KlineDiskCache::KlineDiskCache() = default;
KlineDiskCache::~KlineDiskCache() = default;

// Must run before the first load or write, since paths are built from basePath_ at the time of
// each call.
void KlineDiskCache::setRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(mutex_);
    basePath_ = root + "/data/kline";
    makeDirectories(basePath_);
}

std::string KlineDiskCache::basePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return basePath_;
}

// Call with mutex_ held: it reads basePath_ and takes no lock itself. IF2406 of kind 2 with the
// 1-minute file kind gives <base>/china_future/if2406/ds_if2406_m1.data. An empty result means
// that there is no file to use.
std::string KlineDiskCache::pathOf(const KlineContractRef& contract, int fileKind, bool makeFolder) {
    const char* folder = klineMarketFolder(contract.contractKind);
    if (folder == nullptr || !isSafeKlineCode(contract.code)) return {};
    const std::string code = lowerCased(contract.code);
    const std::string dir = basePath_ + folder + "/" + code;
    std::string path = dir + "/ds_" + code + "_" + klineFileKindText(fileKind) + ".data";
    // An overlong path is turned down before its folder is made.
    if (path.size() > 1023) return {};
    if (makeFolder && !std::filesystem::is_directory(dir)) makeDirectories(dir);
    return path;
}

std::string KlineDiskCache::klineCachePath(const KlineContractRef& contract, int fileKind) {
    std::lock_guard<std::mutex> lock(mutex_);
    return pathOf(contract, fileKind, true);
}

std::int32_t KlineDiskCache::readLastRecordTimeOf(const KlineContractRef& contract, int period) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isSafeKlineCode(contract.code)) {
        refuseCode("readLastRecordTime", contract.code);
        return 0;
    }
    // The refresh continues after the time returned here, so it is the time of the last bar a load
    // gives: never a header's claim the records do not bear out, or bars would be skipped for good.
    const std::string path = pathOf(contract, klineFileKindOf(period), true);
    // An empty path fails to open too, so a kind without a market folder ends in 0 like a missing
    // file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return 0;
    const std::streamoff size = in.tellg();
    unsigned char header[kHeaderBytes] = {};
    if (size < static_cast<std::streamoff>(kHeaderBytes) || !in.seekg(0) ||
        !in.read(reinterpret_cast<char*>(header), sizeof(header)))
        return 0;
    const std::int32_t claimed = readInt32(header);
    const std::int32_t headerTime = readInt32(header + 4);
    const std::uint64_t body = static_cast<std::uint64_t>(size) - kHeaderBytes;
    // Integer division counts whole records only: a 60-byte file has 52 bytes after the header,
    // which is 2 records and 4 bytes over, so a header claiming 3 is cut to 2.
    const std::int64_t present = static_cast<std::int64_t>(body / kRecordBytes);
    const std::int64_t count = claimed < 0 ? 0 : std::min<std::int64_t>(claimed, present);
    std::int32_t last = 0;
    if (count > 0) {
        unsigned char record[kRecordBytes] = {};
        // Only the last counted record is read; with a count of 2 it starts at 8 + 24 = 32.
        in.seekg(static_cast<std::streamoff>(kHeaderBytes + kRecordBytes * static_cast<std::uint64_t>(count - 1)));
        if (!in || !in.read(reinterpret_cast<char*>(record), sizeof(record))) return 0;
        last = readInt32(record);
    }
    // The checks from here on only log; the time to return is already settled from the records.
    if (body % kRecordBytes != 0)
        TracePrint("[KlineDiskCache] readLastRecordTime: %s is cut mid-record (%llu bytes after %lld records)\n",
                   path.c_str(), static_cast<unsigned long long>(body % kRecordBytes), static_cast<long long>(present));
    if (claimed > present)
        TracePrint("[KlineDiskCache] readLastRecordTime: %s claims %d records, %lld present\n", path.c_str(), claimed,
                   static_cast<long long>(present));
    if (headerTime != last)
        TracePrint("[KlineDiskCache] readLastRecordTime: %s header time %d is not its last record's %d\n",
                   path.c_str(), headerTime, last);
    return last;
}

namespace {

// The memory entry of a cold load until it is asked for again: the file's bytes, widened into a
// series at that first reuse, so a load that is never reused costs no copy of its series.
class UnwidenedKlines final : public ZROHLCDataSerial {
public:
    // The base series is an empty placeholder with no code and period 0. loadSeriesOf has to
    // recognise this type before treating an entry as a finished series.
    explicit UnwidenedKlines(std::vector<unsigned char> fileBytes) : ZROHLCDataSerial("", 0, 0), bytes(std::move(fileBytes)) {}
    const std::vector<unsigned char> bytes;
};

}  // namespace

// Serves both a fresh file read and the first reuse of a memory entry, so the two give the same
// bars. It touches no member state and needs no lock of its own.
std::unique_ptr<ZROHLCDataSerial> KlineDiskCache::seriesOfFile(const std::vector<unsigned char>& bytes,
                                                               const KlineContractRef& contract, int period) {
    if (bytes.size() < kHeaderBytes) return nullptr;
    // The header's count is a claim: the records present bound it.
    std::int64_t count = readInt32(bytes.data());
    const std::int64_t present = static_cast<std::int64_t>((bytes.size() - kHeaderBytes) / kRecordBytes);
    if (count < 0) count = 0;
    if (count > present) count = present;
    auto series = std::make_unique<ZROHLCDataSerial>(contract.code.c_str(), period, 0);
    // The columns must be sized before the loop writes to them by index; a failure gives null
    // instead of a partly filled series.
    if (!series->prepareForFill(static_cast<std::int32_t>(count))) return nullptr;
    series->timeZoneOffset = zoneOffsetOf(contract);
    // The series is not shared yet: its columns are filled directly.
    for (std::int32_t j = 0; j < series->count(); ++j) {
        const unsigned char* r = bytes.data() + kHeaderBytes + kRecordBytes * static_cast<std::size_t>(j);
        series->times[j] = readInt32(r);
        series->opens[j] = readFloat(r + 4);
        series->highs[j] = readFloat(r + 8);
        series->lows[j] = readFloat(r + 12);
        series->closes[j] = readFloat(r + 16);
        series->volumes[j] = readInt32(r + 20);
    }
    // The loop wrote to the columns directly rather than through setBar, so the change is reported
    // by hand.
    series->markChanged();
    // Cuts the bars before the first valid one: with 10 bars and a first valid index of 3, rows 3
    // to 9 remain. An empty series takes this branch as well. The copy is made before reset frees
    // the series it is made from.
    if (const std::int32_t first = series->firstValidIndex(); first > 0 || series->count() == 0) {
        series.reset(series->cloneRange(first, series->count() - 1));
    } else {
        series->updateRange();  // as the range copy would
    }
    // Set after the cut, so that the flag lands on the series that is kept, and before resampling
    // works on it.
    series->derivativeMarket = contract.contractKind >= 1 && contract.contractKind <= 3;
    if (isResampledKlinePeriod(period)) series.reset(series->resampleToPeriod(period));
    // Set last because the resampling above may have replaced the object.
    series->period = period;
    return series;
}

// The first load leaves the file's raw bytes in memory, the second decodes them and swaps in a
// finished series, and later loads clone that. An entry dropped in between sends the next load
// back to the disk.
std::unique_ptr<ZROHLCDataSerial> KlineDiskCache::loadSeriesOf(const KlineContractRef& contract, int period) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isSafeKlineCode(contract.code)) {
        refuseCode("loadSeries", contract.code);
        return nullptr;
    }
    const int fileKind = klineFileKindOf(period);
    // Periods sharing a file still get separate entries: 5-minute and 15-minute bars both come
    // from the 1-minute file, but their keys end in 8 and 10.
    const std::string key = keyPrefixOf(contract, fileKind) + std::to_string(period);
    if (KlineSeriesLru::Value cached = memory_.get(key)) {
        if (const auto* unwidened = dynamic_cast<const UnwidenedKlines*>(cached.get())) {
            std::unique_ptr<ZROHLCDataSerial> series = seriesOfFile(unwidened->bytes, contract, period);
            // The entry gets its own clone because the caller owns the returned series and may
            // change it. If decoding fails, the raw entry stays and the caller gets null.
            if (series) memory_.put(key, KlineSeriesLru::Value(series->clone()));
            return series;
        }
        std::unique_ptr<ZROHLCDataSerial> copy(cached->clone());
        // The exchange kind is not part of the key, so the offset is taken from the contract of
        // this call.
        copy->timeZoneOffset = zoneOffsetOf(contract);
        return copy;
    }
    const std::string path = pathOf(contract, fileKind, true);
    std::optional<std::vector<unsigned char>> bytes = readWholeFile(path);
    // Nothing is remembered for a missing file, so a later load finds it once it has been written.
    if (!bytes) return nullptr;
    std::unique_ptr<ZROHLCDataSerial> series = seriesOfFile(*bytes, contract, period);
    if (!series) return nullptr;
    // A negative first time marks the file as unusable. It is deleted so that the next load finds
    // none; a failed removal is ignored, since this load returns null either way.
    if (series->count() > 0 && series->times[0] < 0) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return nullptr;
    }
    // The bytes are moved only here, after the series has been built from them.
    memory_.put(key, std::make_shared<UnwidenedKlines>(std::move(*bytes)));
    return series;
}

int KlineDiskCache::writeSeriesOf(const KlineContractRef& contract, int period, const ZROHLCDataSerial& series) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isSafeKlineCode(contract.code)) {
        refuseCode("appendLastRecordToDisk", contract.code);
        return -1;
    }
    const int fileKind = klineFileKindOf(period);
    // Comes before the checks and the write, so entries are dropped even when nothing is written.
    // Saving 1-minute bars (6) also drops the 5-minute entry (8) made from the same file.
    memory_.dropPrefix(keyPrefixOf(contract, fileKind));
    if (isResampledKlinePeriod(period)) {
        TracePrint("[KlineDiskCache] appendLastRecordToDisk: period %d is made by resampling, %s not written\n",
                   period, contract.code.c_str());
        return -1;
    }
    const std::string path = pathOf(contract, fileKind, true);
    const std::int32_t n = series.count();
    std::string data;
    data.reserve(kHeaderBytes + kRecordBytes * static_cast<std::size_t>(n));
    // The header repeats the last bar's time, or 0 for an empty series, which is what
    // readLastRecordTimeOf compares it with.
    const std::int32_t last = n > 0 ? series.times[n - 1] : 0;
    putBytes(data, &n, 4);
    putBytes(data, &last, 4);
    for (std::int32_t i = 0; i < n; ++i) {
        // Prices are converted to the file's 32-bit floats, so a reload gives them at that
        // precision.
        const float prices[4] = {static_cast<float>(series.opens[i]), static_cast<float>(series.highs[i]),
                                 static_cast<float>(series.lows[i]), static_cast<float>(series.closes[i])};
        putBytes(data, &series.times[i], 4);
        putBytes(data, prices, sizeof(prices));
        putBytes(data, &series.volumes[i], 4);
    }
    // The complete contents are built first and handed over in one replacement. An empty path, as
    // for a kind without a market folder, is reported like a failed write.
    if (path.empty() || !platform::os::replaceFileContents(path, data)) {
        TracePrint("error: appendLastRecordToDisk %s\n", path.c_str());
        return -1;
    }
    return 0;
}

void KlineDiskCache::removeCacheFileOf(const KlineContractRef& contract, int period) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isSafeKlineCode(contract.code)) {
        refuseCode("removeCacheFile", contract.code);
        return;
    }
    const int fileKind = klineFileKindOf(period);
    memory_.dropPrefix(keyPrefixOf(contract, fileKind));
    // A removal makes no folder, and a file that is already absent is not an error.
    const std::string path = pathOf(contract, fileKind, false);
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
}

// The descriptor overloads take no lock, because the functions they call lock mutex_ and a
// std::mutex cannot be locked twice by one thread.
std::int32_t KlineDiskCache::readLastRecordTime(const ZRContract& contract, int period) {
    return readLastRecordTimeOf(klineContractRefOf(contract), period);
}
std::unique_ptr<ZROHLCDataSerial> KlineDiskCache::loadSeries(const ZRContract& contract, int period) {
    return loadSeriesOf(klineContractRefOf(contract), period);
}
// Replaces the whole file, so the series must hold the full history and not just the newest bar.
int KlineDiskCache::appendLastRecordToDisk(const ZRContract& contract, int period, const ZROHLCDataSerial& series) {
    return writeSeriesOf(klineContractRefOf(contract), period, series);
}
void KlineDiskCache::removeCacheFile(const ZRContract& contract, int period) {
    removeCacheFileOf(klineContractRefOf(contract), period);
}

// Copies the series into the plain bars the refresh works with. The lock is already released
// during the copy, which is fine because this call owns the series.
std::optional<KlineBarSeries> KlineDiskCache::loadSeries(const KlineContractRef& contract, int periodCode) {
    std::unique_ptr<ZROHLCDataSerial> series = loadSeriesOf(contract, periodCode);
    if (!series) return std::nullopt;
    KlineBarSeries out;
    out.name = series->name;
    out.periodCode = series->period;
    out.zoneOffset = series->timeZoneOffset;
    out.bars.reserve(static_cast<std::size_t>(series->count()));
    for (std::int32_t i = 0; i < series->count(); ++i) {
        out.bars.push_back(KlineBar{series->times[i], series->opens[i], series->highs[i], series->lows[i],
                                    series->closes[i], series->volumes[i]});
    }
    return out;
}

std::int64_t KlineDiskCache::readLastRecordTime(const KlineContractRef& contract, int periodCode) {
    return readLastRecordTimeOf(contract, periodCode);
}

// Like the descriptor overload, this rewrites the file from the bars given, so they must be the
// complete set. The interface returns nothing, so a refused or failed write shows only in the
// trace log.
void KlineDiskCache::appendLastRecordToDisk(const KlineContractRef& contract, int periodCode,
                                            const KlineBarSeries& bars) {
    ZROHLCDataSerial series(bars.name.c_str(), periodCode, static_cast<std::int32_t>(bars.size()));
    for (std::int32_t i = 0; i < series.count(); ++i) {
        const KlineBar& b = bars.bars[static_cast<std::size_t>(i)];
        // The time is narrowed to 32 bits, the width of the file's time key.
        series.setBar(i, static_cast<std::int32_t>(b.time), b.open, b.high, b.low, b.close, b.volume);
    }
    writeSeriesOf(contract, periodCode, series);
}

}  // namespace tillerbay
