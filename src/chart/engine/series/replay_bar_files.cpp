#include "chart/engine/series/replay_bar_files.h"

#include <cctype>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app/http_client.h"
#include "app/market_data_source.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "contract/zr_contract.h"
#include "paperctp/sample_calendar.h"

namespace tillerbay {

namespace {

// The files written wholly since one start of the replay; a later start forgets them all.
struct ReplayFileRecord {
    std::mutex mutex;
    std::uint64_t start = 0;                // guarded by mutex
    std::set<std::string> own;              // guarded by mutex; the files of `start`
};

ReplayFileRecord& record() {
    static ReplayFileRecord r;
    return r;
}

// The file's identity: the cache's folder, the market folder, the code as the path has it, the kind.
std::optional<std::string> fileKey(const std::string& base, const KlineContractRef& contract, int period) {
    const char* folder = klineMarketFolder(contract.contractKind);
    if (folder == nullptr || !isSafeKlineCode(contract.code)) return std::nullopt;
    std::string code = contract.code;
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return base + folder + "/" + code + "/" + klineFileKindText(klineFileKindOf(period));
}

bool isOwn(const std::string& key, std::uint64_t start) {
    ReplayFileRecord& r = record();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.start == start && r.own.count(key) != 0;
}

void markOwn(const std::string& key, std::uint64_t start) {
    ReplayFileRecord& r = record();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.start != start) {
        r.own.clear();
        r.start = start;
    }
    r.own.insert(key);
}

// The cache as a refresh sees it while a file is not the replay's own: none of its bars, so that the
// refresh asks for everything and writes the answer alone.
class ReplayCacheView final : public KlineCacheStore {
public:
    ReplayCacheView(KlineDiskCache& cache, std::uint64_t start) : cache_(cache), base_(cache.basePath()), start_(start) {}

    std::optional<KlineBarSeries> loadSeries(const KlineContractRef& contract, int periodCode) override {
        if (!own(contract, periodCode)) return std::nullopt;
        return cache_.loadSeries(contract, periodCode);
    }
    std::int64_t readLastRecordTime(const KlineContractRef& contract, int periodCode) override {
        askedPeriod_ = periodCode;
        if (!own(contract, periodCode)) return 0;
        return cache_.readLastRecordTime(contract, periodCode);
    }
    void appendLastRecordToDisk(const KlineContractRef& contract, int periodCode, const KlineBarSeries& series) override {
        cache_.appendLastRecordToDisk(contract, periodCode, series);
        if (const auto key = fileKey(base_, contract, periodCode)) markOwn(*key, start_);
        written_ = true;
    }

    // After the refresh: a file that was not the replay's own and got no answer to write holds only
    // an earlier run's bars, and goes.
    void dropWhatTheReplayDidNotWrite(const KlineContractRef& contract) {
        if (written_ || askedPeriod_ < 0 || own(contract, askedPeriod_)) return;
        const auto key = fileKey(base_, contract, askedPeriod_);
        if (!key) return;
        cache_.removeCacheFileOf(contract, askedPeriod_);
        markOwn(*key, start_);
    }

private:
    bool own(const KlineContractRef& contract, int periodCode) const {
        const auto key = fileKey(base_, contract, periodCode);
        return key && isOwn(*key, start_);
    }

    KlineDiskCache& cache_;
    const std::string base_;
    const std::uint64_t start_;
    int askedPeriod_ = -1;
    bool written_ = false;
};

}  // namespace

std::uint64_t currentReplayStart() {
    std::uint64_t start = 0;
    paperCTP::replayFiles(&start);
    return start;
}

bool isBarFileOfTheReplay(const KlineContractRef& contract, int period) {
    const auto key = fileKey(KlineDiskCache::instance().basePath(), contract, period);
    return key && isOwn(*key, currentReplayStart());
}

bool isBarFileOfTheReplay(const ZRContract& contract, int period) {
    return isBarFileOfTheReplay(klineContractRefOf(contract), period);
}

void refreshReplayBarFile(KlineDiskCache& cache, const KlineContractRef& contract, int period, bool full) {
    if (!marketDataServesThePlayedReplayOnly()) {
        refreshKlineCache(cache, contract, period, full);
        return;
    }
    // The start is taken first: an answer that may be of an earlier run is never taken for a later one's.
    ReplayCacheView view(cache, currentReplayStart());
    refreshKlineCache(view, contract, period, full);
    if (!httpStopRequested()) view.dropWhatTheReplayDidNotWrite(contract);
}

}  // namespace tillerbay
