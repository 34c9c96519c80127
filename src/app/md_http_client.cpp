/*
 * Downloads bars, snapshots and bid/ask ticks from the HTTP data service, parses its binary frames
 * and keeps the K-line cache up to date. Each fetch builds a URL, records the transport code for
 * the calling thread and passes the reply to a parser that checks sizes before it reads.
 * refreshKlineCache works one level higher: it asks the installed source, which need not be HTTP,
 * then merges the answer with the stored series and writes only when the bars changed. The code is
 * recorded before a reply is judged, because the fallback source reads it after a failure.
 */
#include "app/md_http_client.h"

#include <bit>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

#include "app/http_client.h"
#include "app/web_service_context.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"

// readAt copies the bytes without swapping them, so a big-endian build would read wrong numbers.
static_assert(std::endian::native == std::endian::little, "the service's frames are read in place");

namespace {

class HttpMarketDataSource final : public MarketDataSource {
public:
    std::string describe() const override { return "HTTP 行情服务 " + dataServiceBase(); }
    std::optional<KlineBarSeries> fetchKlineBars(const std::string& contract, int periodCode, std::int64_t begin,
                                                 int exchangeKind) override {
        return httpFetchKlineBars(contract, periodCode, begin, exchangeKind);
    }
    bool fetchMarketSnapshots(const std::vector<std::string>& codes,
                              std::vector<tillerbay::MarketSnapshotRecord>& out) override {
        return httpFetchMarketSnapshots(codes, out);
    }
    bool fetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set) override {
        return httpFetchBacktestTicks(contract, beginDay, endDay, set);
    }
};



// Copies through memcpy because a field may lie at an address not aligned for T. It checks no
// bounds: the caller must have made sure that offset plus sizeof(T) lies inside the buffer.
template <typename T>
T readAt(const char* bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

// The period code of the bars that actually arrive, to be resampled from: 3 gives 2, 13 gives 6
// and 18 gives 16. It must agree with servicePeriodName, which picks what is requested.
int downloadedPeriodCode(int periodCode) { return periodCode >= 16 ? 16 : periodCode >= 6 ? 6 : 2; }

}  // namespace

// Null means that the service is not asked for this period. That includes code 5, which lies
// between the seconds and the minute ranges.
const char* servicePeriodName(int periodCode) noexcept {
    if (periodCode >= 2 && periodCode <= 4) return "sec5";
    if (periodCode >= 6 && periodCode <= 15) return "min";
    if (periodCode >= 16 && periodCode <= 20) return "day";
    return nullptr;
}

// Sends a POST when body is given, otherwise a GET. A GET needs a good result, at least 8 bytes
// and no stop request; a POST is judged here only by whether bytes came back, and the frame parser
// checks the rest.
bool requestDataService(const std::string& url, HttpBuffer& reply, const char* tag, const std::string* body) {
    TracePrint("%s\n", url.c_str());
    const std::string token = currentWebToken();
    const HttpClient client(token);
    if (body != nullptr) {
        setLastDataServiceTransportCode(client.post(url, *body, reply).code);
    } else {
        const HttpResult r = client.get(url, reply);
        setLastDataServiceTransportCode(r.code);
        if (!r.ok() || reply.size() < 8 || httpStopRequested()) {
            // Drops a partial or late body, so that the caller does not find bytes in a reply
            // reported as failed.
            reply.release();
            return false;
        }
    }
    if (reply.empty()) {
        TracePrintUtf8("[%s] [!!] 空响应 url=%s 字节=%zu token长度=%zu\n", tag, url.c_str(), reply.size(), token.size());
        return false;
    }
    return true;
}

// Reads a frame of a tag at 0, a record count at 4 and the records from byte 8. The result is the
// whole series or nothing: one bad time rejects the frame. The caller's period code is stamped on
// as given, so httpFetchKlineBars corrects it afterwards.
std::optional<KlineBarSeries> parseBarFrame(const char* bytes, std::size_t size, const std::string& contract,
                                            int periodCode, std::int64_t zoneOffset) {
    if (size < 8 || readAt<std::uint32_t>(bytes, 0) != kMarketFrameTag) return std::nullopt;
    const std::int32_t count = readAt<std::int32_t>(bytes, 4);
    // Divides the bytes present instead of multiplying the count, which cannot overflow, and so
    // bounds the resize below by the real reply size. A bare 8-byte frame has room for 0 records,
    // so a count of 1 fails. Surplus bytes at the end are ignored.
    if (count < 1 || static_cast<std::size_t>(count) > (size - 8) / kBarRecordBytes) return std::nullopt;
    KlineBarSeries series;
    series.name = contract;
    series.periodCode = periodCode;
    series.zoneOffset = zoneOffset;
    series.bars.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < series.bars.size(); ++i) {
        // Polled at records 0, 1024, 2048 and so on, so a long frame does not hold up a shut-down.
        if (i % 1024 == 0 && httpStopRequested()) return std::nullopt;
        const char* r = bytes + 8 + i * kBarRecordBytes;
        KlineBar& bar = series.bars[i];
        bar.time = readAt<std::int64_t>(r, 0);
        // barSeriesHash cuts times to 32 bits; within this range nothing is lost by that.
        if (bar.time < 0 || bar.time > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        bar.open = readAt<float>(r, 8);
        bar.high = readAt<float>(r, 12);
        bar.low = readAt<float>(r, 16);
        bar.close = readAt<float>(r, 20);
        bar.volume = readAt<std::int32_t>(r, 24);
    }
    return series;
}

std::optional<KlineBarSeries> httpFetchKlineBars(const std::string& contract, int periodCode, std::int64_t begin,
                                                 int exchangeKind) {
    const char* period = servicePeriodName(periodCode);
    if (period == nullptr) return std::nullopt;
    const std::string host = dataServiceBase();
    if (serviceAddressMissing(host, "行情数据")) {
        // Recorded although nothing was sent, so the thread's last code belongs to this request
        // and not to an earlier one.
        setLastDataServiceTransportCode(kHttpNoHost);
        return std::nullopt;
    }
    const std::string url = host + "/api/v1/kline?contract=" + urlEncode(contract) + "&period=" + period +
                            "&begin=" + std::to_string(begin) + "&format=bin";
    TracePrint("%s\n", url.c_str());
    const std::string token = currentWebToken();
    HttpBuffer reply;
    const HttpResult r = HttpClient(token).get(url, reply);
    setLastDataServiceTransportCode(r.code);
    // A stop request also discards an answer that arrived complete. The size test must come before
    // the tag is read.
    if (!r.ok() || reply.size() < 8 || httpStopRequested()) return std::nullopt;
    const std::uint32_t tag = readAt<std::uint32_t>(reply.data(), 0);
    // parseBarFrame tests the tag too; testing it here first lets the mismatch be logged with its
    // details.
    if (tag != kMarketFrameTag) {
        // Reply bodies stay out of the log: the sizes, the tag and the token's length tell the story.
        TracePrintUtf8("[K线下载] [!!] 帧头不符 contract=%s period=%s 字节=%zu tag=0x%08X 期望=0x%08X token长度=%zu http=%ld\n",
                       contract.c_str(), period, reply.size(), tag, kMarketFrameTag, token.size(), r.status);
        return std::nullopt;
    }
    // Only a whole answer is used: an error status with a frame-shaped body counts as no answer.
    if (!r.succeeded()) return std::nullopt;
    // Exchange kind 7 keeps its bars on UTC, the others on a clock 28,800 seconds (8 hours) ahead.
    // The offset decides where day, week and month buckets begin when the bars are resampled.
    auto series = parseBarFrame(reply.data(), reply.size(), contract, periodCode, exchangeKind == 7 ? 0 : 28'800);
    if (!series) return std::nullopt;
    // The code must be set to the downloaded period before resampling; with the requested code
    // still in place resampleToPeriod would see equal codes and return the bars unchanged. For 13,
    // minute bars get code 6 and are gathered into 7,200-second buckets. For 16 both codes are
    // equal and the bars stay as they are.
    series->periodCode = downloadedPeriodCode(periodCode);
    if (periodCode > series->periodCode) *series = resampleToPeriod(*series, periodCode);
    return series;
}

// Gives the time from which bars are requested. A full download ignores `last`, and a `last` of 0
// means that nothing is cached; both go to the switch, while any other value continues from there.
std::int64_t klineBeginTime(int periodCode, bool full, std::int64_t last, std::int64_t now) {
    const std::int64_t start = full ? 0 : last;
    // Intraday codes other than 5 step back 300 seconds, so the answer overlaps the cache and
    // mergeSeries can replace the newest bars: for code 6 a last time of 999,960 gives 999,660.
    // Day and longer periods start at `last` itself.
    if (start != 0) return (periodCode >= 2 && periodCode <= 15 && periodCode != 5) ? start - 300 : start;
    switch (periodCode) {
        // 432,000 seconds are 5 days; 518,700 are 6 days plus the same 300-second margin.
        case 2: return full ? now - 432'000 : now - 518'700;
        case 3:
        // -300 is a start of 0 less the margin, which sets no lower limit for bars dated from 1970
        // on.
        case 4: return full ? now - 432'000 : -300;
        // 100 days plus 300 seconds, whether the download is full or not.
        case 6: return now - 8'640'300;
        // 1,095 days, or three years of 365.
        case 16: return now - 94'608'000;
        default: return periodCode >= 7 && periodCode <= 15 ? -300 : 0;
    }
}

// Tells refreshKlineCache whether a merge changed anything. It covers the bar count and the bars
// in order, but not the name, period code or zone offset, so a change in those alone does not
// cause a write. No series gives 0; an empty one gives a nonzero value, as both constants are odd
// and so is their product.
std::uint64_t barSeriesHash(const KlineBarSeries* series) {
    if (series == nullptr) return 0;
    constexpr std::uint64_t P = 0x100000001B3ULL;
    std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::int64_t>(series->size())) ^ 0x14650FB0739D0383ULL) * P;
    for (const KlineBar& b : series->bars) {
        h = (h ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(b.time)))) * P;
        // Prices are hashed by bit pattern, so even the smallest difference in a double counts as
        // a change.
        for (double v : {b.open, b.high, b.low, b.close}) h = (h ^ std::bit_cast<std::uint64_t>(v)) * P;
        h = (h ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.volume))) * P;
    }
    return h;
}

// Compares the last three characters in lower case only: "600000.ss" matches, "600000.SS" does
// not.
bool hasStockExchangeSuffix(const std::string& code) noexcept {
    if (code.size() < 3) return false;
    const std::string tail = code.substr(code.size() - 3);
    return tail == ".ss" || tail == ".sz";
}

// Only fetches; merging and storing are left to refreshKlineCache. The request goes through
// fetchKlineBars and so to the installed source, which lets the local source answer as well.
std::optional<KlineBarSeries> updateKlineCacheFromService(KlineCacheStore& store, const KlineContractRef& contract,
                                                          int periodCode, bool full) {
    const std::int64_t last = store.readLastRecordTime(contract, periodCode);
    const std::int64_t begin = klineBeginTime(periodCode, full, last, static_cast<std::int64_t>(std::time(nullptr)));
    return fetchKlineBars(contract.code, periodCode, begin, contract.exchangeKind);
}

// Fetches what the contract kind allows, merges it with the cache and stores the result. A
// combination that no branch covers leaves `fresh` empty and the store untouched.
void refreshKlineCache(KlineCacheStore& store, const KlineContractRef& contract, int periodCode, bool full) {
    const int kind = contract.contractKind;
    // Contracts of kind 1 are served only without a stock exchange suffix; those ending in .ss or
    // .sz are skipped.
    const bool stockOptionServed = kind == 1 && !hasStockExchangeSuffix(contract.code);
    // A seconds chart of a kind-0 contract is served minute bars: they are cached as minute bars only,
    // never under the seconds period (whose cache would otherwise hold bars of another period).
    int cachePeriod = periodCode;
    std::optional<KlineBarSeries> fresh;
    if (periodCode >= 6 && periodCode <= 20) {
        if (kind == 0 || kind == 2 || kind == 3 || stockOptionServed)
            fresh = updateKlineCacheFromService(store, contract, periodCode, full);
    } else if (periodCode >= 2 && periodCode <= 5) {
        if (kind == 0) {
            cachePeriod = 6;
            // Asks for period 6 to match cachePeriod, so the last record time is looked up in the
            // same cache that is written below.
            fresh = updateKlineCacheFromService(store, contract, 6, full);
        } else if (kind == 2 || kind == 3 || stockOptionServed) {
            fresh = updateKlineCacheFromService(store, contract, periodCode, full);
        }
    }
    // A failed download or a stop request ends here, before the store is written, so the cached
    // bars remain.
    if (httpStopRequested() || !fresh) return;
    std::optional<KlineBarSeries> cached = store.loadSeries(contract, cachePeriod);
    // Must be taken before the merge, which moves the bars out of `cached`.
    const std::uint64_t before = barSeriesHash(cached ? &*cached : nullptr);
    KlineBarSeries result;
    // A full refresh replaces the cached bars instead of merging, so old bars missing from the new
    // answer disappear.
    if (!full && cached) {
        result = std::move(*cached);
        mergeSeries(result, *fresh);
    } else {
        result = std::move(*fresh);
    }
    // Equal hashes mean equal bars here, and the disk write is saved.
    if (barSeriesHash(&result) != before) store.appendLastRecordToDisk(contract, cachePeriod, result);
}

// Appends the frame's records to `out`, which may already hold earlier batches. On failure `fail`
// cuts it back to its size at entry, so a damaged batch adds nothing and costs the others nothing.
// A count of 0 is a valid frame without records.
bool parseSnapshotFrame(const char* bytes, std::size_t size, std::vector<MarketSnapshotRecord>& out,
                        std::string& error) {
    const std::size_t start = out.size();
    auto fail = [&](const char* text) {
        out.resize(start);
        error = text;
        return false;
    };
    if (size < 8) return fail("响应过短(帧头至少 8 字节)");
    if (readAt<std::uint32_t>(bytes, 0) != kMarketFrameTag) return fail("帧头 tag 不符(多半是服务端回了 JSON 错误体)");
    const std::int32_t count = readAt<std::int32_t>(bytes, 4);
    if (count < 0) return fail("count 为负, 帧损坏");
    std::size_t at = 8;
    for (std::int32_t i = 0; i < count; ++i) {
        // `at` never passes `size`, because each step forward is checked first; without that the
        // unsigned subtraction would wrap to a huge number.
        if (size - at < 4) return fail("记录头被截断");
        const std::int32_t recSize = readAt<std::int32_t>(bytes, at);
        at += 4;
        // Comes before the cast below, since a negative length would turn into a huge unsigned
        // one. A longer record is accepted: with 8 extra bytes the known part is copied and the 8
        // are skipped by the step at the end of the loop.
        if (recSize < static_cast<std::int32_t>(sizeof(MarketSnapshotRecord)))
            return fail("recSize 小于本地记录长度(服务端版本更旧, 缺字段无从补)");
        if (static_cast<std::size_t>(recSize) > size - at) return fail("recSize 越界(记录被截断)");
        MarketSnapshotRecord record;
        std::memcpy(&record, bytes + at, sizeof(record));
        // Ends the code inside its field even when the service filled it completely.
        record.code[31] = '\0';
        out.push_back(record);
        at += static_cast<std::size_t>(recSize);
    }
    return true;
}

// Collects the snapshots batch by batch. A batch that fails is passed over and the rest still
// count, so true can mean a partial result.
bool httpFetchMarketSnapshots(const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out) {
    out.clear();
    if (codes.empty()) return false;
    const std::string host = dataServiceBase();
    if (serviceAddressMissing(host, "行情数据")) {
        setLastDataServiceTransportCode(kHttpNoHost);
        return false;
    }
    // Decided once by the total number of codes, so the batches of one call all use the same
    // method.
    const bool byGet = codes.size() <= kSnapshotGetLimit;
    const std::string base = host + "/api/v1/hqmarket?format=bin";
    bool parsedSome = false;
    for (std::size_t from = 0; from < codes.size(); from += kSnapshotBatch) {
        // Batches parsed before the stop stay in `out` and can still make the result true.
        if (httpStopRequested()) break;
        std::string joined;
        std::size_t inBatch = 0;
        for (std::size_t i = from; i < std::min(codes.size(), from + kSnapshotBatch); ++i) {
            // Empty codes are left out, and the comma depends on the codes taken so far, not on
            // the index: "a", "", "b" becomes "a,b".
            if (codes[i].empty()) continue;
            if (inBatch++ > 0) joined += ',';
            // Escaped only where the list becomes part of the URL; the POST body carries the codes
            // as they are.
            joined += byGet ? urlEncode(codes[i]) : codes[i];
        }
        if (inBatch == 0) continue;
        const std::string url = byGet ? base + "&contract=" + joined : base;
        HttpBuffer reply;
        if (!requestDataService(url, reply, "快照下载", byGet ? nullptr : &joined)) continue;
        std::string error;
        if (parseSnapshotFrame(reply.data(), reply.size(), out, error)) {
            parsedSome = true;
        } else {
            TracePrintUtf8("[快照下载] [!!] %s 字节=%zu url=%s(批 %zu 个)\n", error.c_str(), reply.size(), url.c_str(),
                           inBatch);
        }
    }
    // A valid frame with no records is not enough: the caller gets true only with at least one
    // snapshot.
    return parsedSome && !out.empty();
}

// Reads a 24-byte header with the record size at 6, headerValue at 8 and a 64-bit count at 16,
// then the ticks. The set is reset first and `ok` raised last, so old ticks do not survive a
// failure.
bool parseBacktestTickFrame(const char* bytes, std::size_t size, BacktestTickSet& set) {
    set = BacktestTickSet();
    if (size < 24 || readAt<std::uint32_t>(bytes, 0) != kBacktestFrameMagic ||
        readAt<std::uint16_t>(bytes, 6) != kBacktestTickBytes)
        return false;
    const std::int64_t count = readAt<std::int64_t>(bytes, 16);
    // Must precede the cast to an unsigned size, where a negative count would pass as a very large
    // one.
    if (count < 0) return false;
    set.headerValue = readAt<std::int32_t>(bytes, 8);
    // Unlike parseBarFrame, this keeps what a short reply holds: with 10 ticks declared and room
    // for 7, the set gets 7 and is still marked ok.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), (size - 24) / kBacktestTickBytes);
    set.ticks.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char* r = bytes + 24 + i * kBacktestTickBytes;
        BacktestTick& t = set.ticks[i];
        t.tradingDay = readAt<std::int32_t>(r, 0);
        t.time = readAt<std::int32_t>(r, 4);
        t.bid = readAt<float>(r, 8);
        t.ask = readAt<float>(r, 12);
        t.bidVolume = readAt<std::uint16_t>(r, 16);
        t.askVolume = readAt<std::uint16_t>(r, 18);
    }
    set.ok = true;
    return true;
}

// Fetches the recorded ticks of one contract in a single GET. An empty contract returns at once
// and leaves the thread's transport code as it was.
bool httpFetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set) {
    set = BacktestTickSet();
    if (contract.empty()) return false;
    const std::string host = dataServiceBase();
    if (serviceAddressMissing(host, "行情数据")) {
        setLastDataServiceTransportCode(kHttpNoHost);
        return false;
    }
    const std::string url = host + "/api/v1/btk/tick?contract=" + urlEncode(contract) +
                            "&beginDate=" + std::to_string(beginDay > 0 ? beginDay : 0) +
                            "&endDate=" + std::to_string(endDay > 0 ? endDay : 99'999'999) + "&format=bin";
    HttpBuffer reply;
    if (!requestDataService(url, reply, "btk下载")) return false;
    return parseBacktestTickFrame(reply.data(), reply.size(), set);
}

// One shared object for the whole process; it has no members, so several threads can use it at
// once, directly or behind the fallback source.
std::shared_ptr<MarketDataSource> httpMarketDataSource() {
    static const std::shared_ptr<MarketDataSource> http = std::make_shared<HttpMarketDataSource>();
    return http;
}
