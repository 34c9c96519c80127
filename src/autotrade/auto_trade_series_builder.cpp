/*
 * Loads a contract's cached bars through the installed series source and trims them in two steps,
 * first at the replay start and then to the requested time range. The order matters, because the
 * range is turned into bar indexes that must fit the series as it stands after the replay cut.
 * Where there is no source, no cached series or no usable copy, an empty series takes its place,
 * so callers need no null check. The replay start and the clock are read in the outer function and
 * passed down, which leaves the inner one working from its arguments and the source.
 */
#include "autotrade/auto_trade_series_builder.h"

#include <ctime>

#include "broker/md_links.h"
#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "paperctp/qk_paper_md_api.h"
#include "shared/autotrade_model/auto_trade_series_source.h"

namespace tillerbay {

namespace {

// The series when no bar store is installed: no bars, and ticks are not kept.
class NoBarsSeries final : public AutoTradeBarSeries {
public:
    std::int32_t barCount() const override { return 0; }
    void mergeBar(std::int64_t, double, double, double, double, double) override {}
    void mergeBarWithSession(std::int64_t, double, double, double, double, double, bool, int, int, int) override {}
};

// Days since 1970-01-01 of a civil date.
std::int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year.
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the March-based year: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 = 306.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 on this count, so that date comes out as 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

std::unique_ptr<AutoTradeBarSeries> emptySeries(AutoTradeSeriesSource* source, const char* code, int period) {
    std::unique_ptr<AutoTradeBarSeries> s = source ? source->makeEmptySeries(code, period) : nullptr;
    if (!s) s = std::make_unique<NoBarsSeries>();
    return s;
}

}  // namespace

int seriesContractKind(int exchangeKind) noexcept {
    switch (exchangeKind) {
    case 0: case 1: case 2: case 4: return 2;
    case 3: return 1;
    default: return 0;
    }
}

std::int64_t replayCutoff(int ymd, int hms) noexcept {
    // Midnight is a valid start, so only a negative hms means unset, while a ymd of 0 does.
    if (ymd <= 0 || hms < 0) return 0;
    const std::int64_t seconds = hms / 10000 * 3600 + hms / 100 % 100 * 60 + hms % 100;
    // China time is 28800 seconds ahead of UTC. 20240102 and 93000 give day 19724 and 34200
    // seconds, hence 1704159000, which is 01:30 UTC.
    return daysFromCivil(ymd / 10000, ymd / 100 % 100, ymd % 100) * 86400 + seconds - 28800;
}

std::unique_ptr<AutoTradeBarSeries> buildAutoTradeSeriesAt(const char* code, int period, int exchangeKind,
                                                           std::int32_t a, std::int32_t b, int replayYmd,
                                                           int replayHms, std::int64_t now) {
    const std::shared_ptr<AutoTradeSeriesSource> source = autoTradeSeriesSource();
    const int contractKind = seriesContractKind(exchangeKind);
    std::unique_ptr<AutoTradeBarSeries> loaded;
    // Exchange kinds without a contract kind never reach the cache and take the empty series
    // below.
    if (source && contractKind != 0) loaded = source->loadCachedSeries(code, contractKind, period);
    const int zone = exchangeKind == 7 ? 0 : 28800;
    if (!loaded) {
        std::unique_ptr<AutoTradeBarSeries> empty = emptySeries(source.get(), code, period);
        empty->setBarZoneOffset(zone);
        return empty;
    }
    loaded->setBarZoneOffset(zone);
    if (exchangeKind == 4) {
        const std::int64_t cutoff = replayCutoff(replayYmd, replayHms);
        if (cutoff > 0) {
            const std::int32_t dropped = loaded->truncateBarsFrom(static_cast<std::int32_t>(cutoff));
            if (dropped > 0)
                TracePrintUtf8("[回放K线] autotrade %s 截掉回放起始点(x>=%ld)之后历史 bar %d 根\n", code,
                               static_cast<long>(cutoff), dropped);
        }
    }
    // An open begin gets a default start for periods below 6; stock options (kind 3) keep theirs
    // open.
    if (a == 0 && exchangeKind != 3 && exchangeKind != 5 && exchangeKind != 6 && exchangeKind != 7 && period < 6)
        a = static_cast<std::int32_t>(fourWeeksBackMondayAt(now, zone));
    const std::int32_t n = loaded->barCount();
    std::int32_t d = 0;
    if (a >= 1) {
        const std::int32_t at = loaded->indexOfBarTime(a);
        d = at >= 0 ? at : loaded->barInsertionIndex(a);
    }
    std::int32_t e = n - 1;
    if (b > 0) {
        const std::int32_t at = loaded->indexOfBarTime(b);
        // The end is inclusive: a bar at exactly that time is kept, otherwise the range stops at
        // the bar before its insertion point.
        e = at >= 0 ? at : loaded->barInsertionIndex(b) - 1;
        if (e < 0) e = n - 1;
    }
    std::unique_ptr<AutoTradeBarSeries> cut = a > 0 || b > 0 ? loaded->cloneBarRange(d, e) : loaded->copyBars();
    std::unique_ptr<AutoTradeBarSeries> result = cut ? cut->copyBars() : nullptr;
    if (!result) result = emptySeries(source.get(), code, period);
    // The result is a different object from the loaded series, and the empty fallback has had no
    // offset set yet.
    result->setBarZoneOffset(zone);
    return result;
}

std::unique_ptr<AutoTradeBarSeries> buildAutoTradeSeries(const char* code, int period, int exchangeKind,
                                                         std::int32_t beginTime, std::int32_t endTime) {
    // These values mean no replay: replayCutoff turns them into 0 and nothing is cut, as also
    // happens when the link is not the paper one.
    int ymd = 0, hms = -1;
    if (exchangeKind == 4) {
        if (auto md = std::dynamic_pointer_cast<paperCTP::QKPaperMdApi>(marketDataLink(4))) {
            ymd = md->start_ymd.load();
            hms = md->start_hms.load();
        }
    }
    return buildAutoTradeSeriesAt(code, period, exchangeKind, beginTime, endTime, ymd, hms,
                                  static_cast<std::int64_t>(std::time(nullptr)));
}

}  // namespace tillerbay
