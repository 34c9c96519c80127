/*
 * Merges the legs' ticks in trading order, keeps the latest chosen price of each leg and folds the
 * resulting spread values into 5-second bars. buildSpreadBacktestSeries first checks the input and
 * collects the trading days, then repeatedly takes the smallest key among the leg cursors. Each
 * leg must already be in key order, since only its next tick is compared. tickUnixTime dates a
 * value and floorTo5 picks its bucket.
 */
#include "app/spread_backtest_series.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "app/civil_date.h"

namespace {

constexpr int kNightStart = 200'000'000;  // 20:00:00.000
constexpr int kEarlyEnd = 30'000'000;     // 03:00:00.000

// The sort key of a tick: its trading day and its time, night times moved before the day session.
struct Key {
    int day;
    int time;
    bool operator<(const Key& o) const { return day != o.day ? day < o.day : time < o.time; }
    bool operator==(const Key& o) const { return day == o.day && time == o.time; }
};

// 21:00 becomes 210000000 - 240000000 = -30000000, so it sorts before 00:30 (3000000) and 09:00 of
// the same trading day.
Key keyOf(const BacktestTick& t) { return {t.tradingDay, t.time >= kNightStart ? t.time - 240'000'000 : t.time}; }

// Division truncates toward zero, so negatives need the extra step down: -3 gives 0 - 5 = -5,
// while 7 gives 5.
std::int64_t floorTo5(std::int64_t t) { return t / 5 * 5 - ((t % 5 != 0 && t < 0) ? 5 : 0); }

}  // namespace

std::int64_t tickUnixTime(int tradingDay, int previousTradingDay, int hhmmssmmm, std::int64_t zoneOffset) {
    int calendarDay = tradingDay;
    if (hhmmssmmm >= kNightStart || hhmmssmmm < kEarlyEnd) {
        // For a Monday trading day that follows a Friday one, 21:00 is dated Friday and 01:00
        // Saturday.
        const int before = previousTradingDay != 0 ? previousTradingDay : previousWeekday(tradingDay);
        calendarDay = hhmmssmmm >= kNightStart ? before : addDaysYmd(before, 1);
    }
    const int hms = hhmmssmmm / 1000;
    const std::int64_t seconds = hms / 10000 * 3600 + hms / 100 % 100 * 60 + hms % 100;
    return daysFromYmd(calendarDay) * 86400 + seconds - zoneOffset;
}

std::optional<KlineBarSeries> buildSpreadBacktestSeries(const std::vector<std::vector<BacktestTick>>& legs,
                                                        const std::vector<SpreadLegSpec>& specs, double factor,
                                                        const char* name, std::int64_t zoneOffset) {
    if (legs.empty() || specs.size() != legs.size() || !(factor > 0)) return std::nullopt;
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const SpreadLegSpec& spec = specs[i];
        if ((spec.priceMode != 1 && spec.priceMode != 2) || (spec.direction != 1 && spec.direction != -1) || spec.ratio < 1 ||
            !(spec.multiplier > 0) || legs[i].empty())
            return std::nullopt;
    }

    std::set<int> days;
    for (const auto& leg : legs)
        for (const BacktestTick& t : leg) days.insert(t.tradingDay);
    std::map<int, int> previousDay;
    // The first day maps to 0, which makes tickUnixTime fall back to the previous weekday.
    int last = 0;
    for (int d : days) {
        previousDay[d] = last;
        last = d;
    }

    const std::size_t n = legs.size();
    std::vector<std::size_t> cursor(n, 0);
    // NaN marks a leg with no quote yet; no value is formed until every leg has one.
    std::vector<double> price(n, std::numeric_limits<double>::quiet_NaN());
    std::map<std::int64_t, KlineBar> buckets;
    for (;;) {
        bool any = false;
        Key next{0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            if (cursor[i] >= legs[i].size()) continue;
            const Key k = keyOf(legs[i][cursor[i]]);
            if (!any || k < next) next = k;
            any = true;
        }
        if (!any) break;
        int tickTime = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Every tick sharing the key is applied before valuing, so legs that tick together
            // give one value and the last duplicate within a leg wins.
            while (cursor[i] < legs[i].size() && keyOf(legs[i][cursor[i]]) == next) {
                const BacktestTick& t = legs[i][cursor[i]++];
                price[i] = specs[i].priceMode == 1 ? t.bid : t.ask;
                // The real clock time is kept because next.time may have been shifted below zero.
                tickTime = t.time;
            }
        }
        bool priced = true;
        for (double p : price) priced = priced && !std::isnan(p);
        if (!priced) continue;
        double value = 0;
        // With factor 10 and multipliers of 10, +1 at price 100, ratio 1, and -1 at price 40,
        // ratio 2, give 100 - 80 = 20.
        for (std::size_t i = 0; i < n; ++i)
            value += specs[i].direction * price[i] * specs[i].ratio * specs[i].multiplier / factor;
        const std::int64_t time = floorTo5(tickUnixTime(next.day, previousDay[next.day], tickTime, zoneOffset));
        auto [it, fresh] = buckets.try_emplace(time);
        KlineBar& bar = it->second;
        if (fresh) {
            bar = {time, value, value, value, value, 0};
        } else {
            bar.high = std::max(bar.high, value);
            bar.low = std::min(bar.low, value);
            bar.close = value;
        }
    }
    if (buckets.empty()) return std::nullopt;
    KlineBarSeries series;
    series.name = name != nullptr ? name : kDefaultSpreadSeriesName;
    series.periodCode = 2;
    series.zoneOffset = zoneOffset;
    series.bars.reserve(buckets.size());
    for (const auto& [time, bar] : buckets) series.bars.push_back(bar);
    return series;
}
