/*
 * Runs the pane's computation and passes the result to its window. runRrgJob calls
 * computeRrgResult, which gives collectRrgItems refreshRrgDayBars as its bar source, so cache and
 * network work happens per candidate contract. Ownership stays with a unique_ptr until the message
 * is posted.
 */
#include "formula/quadrant/rotation_job.h"

#include <vector>

#include "app/md_http_client.h"
#include "backend/favorite_commands.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "platform/ui/message_loop.h"
#include "transport/proxy/client_proxy.h"

namespace tillerbay {

namespace {

constexpr int kDayPeriod = 16;
constexpr std::uint32_t kFuturesKind = 2;

void releaseResult(platform::ui::WPARAM, platform::ui::LPARAM payload) { delete reinterpret_cast<RrgResult*>(payload); }

}  // namespace

std::optional<KlineBarSeries> refreshRrgDayBars(const std::string& code) {
    const ZRContract contract(code.c_str(), kFuturesKind);
    const KlineContractRef ref = klineContractRefOf(contract);
    KlineDiskCache& cache = KlineDiskCache::instance();
    std::int64_t begin = cache.readLastRecordTime(contract, kDayPeriod);
    // A time of 0 is treated as no record; the download then reaches back 94,608,000 seconds,
    // which is 1095 days of 86,400.
    if (begin == 0) {
        LocalTimeOfDay now{};
        getLocalTimeOfDay(&now);
        begin = now.seconds - kRrgLookbackSeconds;
    }
    std::optional<KlineBarSeries> fetched = fetchKlineBars(ref.code, kDayPeriod, begin, ref.exchangeKind);
    if (!fetched) return std::nullopt;
    std::optional<KlineBarSeries> cached = cache.loadSeries(ref, kDayPeriod);
    // With nothing cached the download is the whole series; an empty one is returned but not
    // written.
    if (!cached || cached->bars.empty()) {
        if (!fetched->bars.empty()) cache.appendLastRecordToDisk(ref, kDayPeriod, *fetched);
        return fetched;
    }
    // The merge goes into the cached series, so the write and the return value both hold old and
    // new bars.
    mergeSeries(*cached, *fetched);
    cache.appendLastRecordToDisk(ref, kDayPeriod, *cached);
    return cached;
}

std::unique_ptr<RrgResult> computeRrgResult(const std::string& userId) {
    QKClientProxy* proxy = clientProxy();
    std::vector<QKFavoriteContract> favourites;
    if (proxy == nullptr || proxy->queryFavoriteContracts(userId.c_str(), favourites) != 0) {
        auto failed = std::make_unique<RrgResult>();
        failed->message = kRrgQueryFailedText;
        return failed;
    }
    return std::make_unique<RrgResult>(collectRrgItems(favourites, &refreshRrgDayBars));
}

void runRrgJob(platform::ui::HWND paneWindow, const std::string& userId) {
    std::unique_ptr<RrgResult> result = computeRrgResult(userId);
    // Ownership is given up only after a successful post; otherwise the unique_ptr frees the
    // result here.
    if (platform::ui::PostMessage(paneWindow, kRrgResultMessage, 0, reinterpret_cast<platform::ui::LPARAM>(result.get())))
        result.release();
}

void registerRrgResultReleaser() { platform::ui::SetPostedPayloadReleaser(kRrgResultMessage, &releaseResult); }

}  // namespace tillerbay
