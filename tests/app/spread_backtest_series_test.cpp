#include "app/spread_backtest_series.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/civil_date.h"

namespace {

constexpr std::int64_t kChina = 28'800;

// Seconds since 1970 of a China wall-clock time.
std::int64_t china(int ymd, int hh, int mm, int ss) { return daysFromYmd(ymd) * 86400 + hh * 3600 + mm * 60 + ss - kChina; }

BacktestTick tick(int day, int time, float bid, float ask) { return {day, time, bid, ask, 1, 1}; }

const SpreadLegSpec kBuyBid{1, +1, 1, 10.0};
const SpreadLegSpec kSellAsk{2, -1, 1, 10.0};

TEST(SpreadBacktestSeries, RefusesBadInput) {
    const std::vector<std::vector<BacktestTick>> two = {{tick(20240108, 90000000, 100, 101)},
                                                        {tick(20240108, 90000000, 50, 51)}};
    EXPECT_FALSE(buildSpreadBacktestSeries({}, {}, 1, nullptr, kChina));
    EXPECT_FALSE(buildSpreadBacktestSeries(two, {kBuyBid}, 1, nullptr, kChina));
    EXPECT_FALSE(buildSpreadBacktestSeries(two, {kBuyBid, kSellAsk}, 0, nullptr, kChina));
    EXPECT_FALSE(buildSpreadBacktestSeries(two, {kBuyBid, {0, -1, 1, 10}}, 1, nullptr, kChina));
    // A leg without a direction, a quantity or a multiplier would add nothing: a spread of the other
    // legs alone (or flat at 0) is refused.
    for (const SpreadLegSpec& nothing : {SpreadLegSpec{2, 0, 1, 10}, SpreadLegSpec{2, -1, 0, 10}, SpreadLegSpec{2, -1, 1, 0}}) {
        EXPECT_FALSE(buildSpreadBacktestSeries(two, {kBuyBid, nothing}, 1, nullptr, kChina))
            << nothing.direction << " " << nothing.ratio << " " << nothing.multiplier;
    }
    EXPECT_FALSE(buildSpreadBacktestSeries({two[0], {}}, {kBuyBid, kSellAsk}, 1, nullptr, kChina));
    // A leg whose ticks never carry a price gives no value at all.
    const float nan = std::nanf("");
    EXPECT_FALSE(buildSpreadBacktestSeries({two[0], {tick(20240108, 90000000, nan, nan)}}, {kBuyBid, kSellAsk}, 1,
                                           nullptr, kChina));
    EXPECT_TRUE(buildSpreadBacktestSeries(two, {kBuyBid, kSellAsk}, 1, nullptr, kChina));
}

TEST(SpreadBacktestSeries, NightTimesAreDatedOnTheCalendar) {
    // Monday 2024-01-08 without an earlier day in the data: the night falls on Friday and Saturday.
    EXPECT_EQ(tickUnixTime(20240108, 0, 210500000, kChina), china(20240105, 21, 5, 0));
    EXPECT_EQ(tickUnixTime(20240108, 0, 13000000, kChina), china(20240106, 1, 30, 0));
    EXPECT_EQ(tickUnixTime(20240108, 0, 93000123, kChina), china(20240108, 9, 30, 0));
    // Wednesday 2024-01-10 a holiday: Thursday's night session follows Tuesday, the day before in the data.
    EXPECT_EQ(tickUnixTime(20240111, 20240109, 210000000, kChina), china(20240109, 21, 0, 0));
    EXPECT_EQ(tickUnixTime(20240111, 20240109, 23000000, kChina), china(20240110, 2, 30, 0));
    EXPECT_EQ(tickUnixTime(20240108, 0, 90000000, 0), daysFromYmd(20240108) * 86400 + 9 * 3600);
    EXPECT_EQ(previousWeekday(20240108), 20240105);
    EXPECT_EQ(addDaysYmd(20240229, 1), 20240301);
    EXPECT_EQ(addDaysYmd(20240301, -1), 20240229);
}

TEST(SpreadBacktestSeries, MergesTheLegsInTradingTimeWithTheNightFirst) {
    // Trading days Tue 2024-01-09 and Thu 2024-01-11 (Wednesday a holiday). Leg A has a night tick of
    // Thursday's trading day, which must come after Tuesday's day session and before Thursday's.
    const std::vector<BacktestTick> a = {
        tick(20240109, 90000000, 100, 101),   // Tue 09:00:00
        tick(20240109, 90002000, 102, 103),   // Tue 09:00:02 (same bucket)
        tick(20240111, 210000000, 110, 111),  // Thu's night: Tue 21:00
        tick(20240111, 90000000, 120, 121),   // Thu 09:00
    };
    const std::vector<BacktestTick> b = {
        tick(20240109, 90000000, 50, 51),
        tick(20240111, 210001000, 60, 61),  // Tue 21:00:01: only this leg moves
    };
    auto series = buildSpreadBacktestSeries({a, b}, {kBuyBid, kSellAsk}, 10.0, "ab", kChina);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->name, "ab");
    EXPECT_EQ(series->periodCode, 2);
    EXPECT_EQ(series->zoneOffset, kChina);
    ASSERT_EQ(series->size(), 3u);
    // Value = (bid A × 10 − ask B × 10) / 10 = bid A − ask B.
    const KlineBar& first = series->bars[0];
    EXPECT_EQ(first.time, china(20240109, 9, 0, 0));
    EXPECT_DOUBLE_EQ(first.open, 100 - 51);
    EXPECT_DOUBLE_EQ(first.close, 102 - 51);
    EXPECT_DOUBLE_EQ(first.high, 102 - 51);
    EXPECT_DOUBLE_EQ(first.low, 100 - 51);
    EXPECT_EQ(first.volume, 0);
    const KlineBar& night = series->bars[1];
    EXPECT_EQ(night.time, china(20240109, 21, 0, 0));
    EXPECT_DOUBLE_EQ(night.open, 110 - 51);
    EXPECT_DOUBLE_EQ(night.close, 110 - 61);
    const KlineBar& thursday = series->bars[2];
    EXPECT_EQ(thursday.time, china(20240111, 9, 0, 0));
    EXPECT_DOUBLE_EQ(thursday.close, 120 - 61);
    EXPECT_EQ(buildSpreadBacktestSeries({a, b}, {kBuyBid, kSellAsk}, 10.0, nullptr, kChina)->name, "btk_spread");
}

TEST(SpreadBacktestSeries, ValuesBeforeEveryLegHasAPriceAreSkipped) {
    const std::vector<BacktestTick> a = {tick(20240108, 90000000, 100, 101), tick(20240108, 90010000, 104, 105)};
    const std::vector<BacktestTick> b = {tick(20240108, 90010000, 50, 51)};
    auto series = buildSpreadBacktestSeries({a, b}, {{1, +1, 2, 1.0}, {2, -1, 3, 1.0}}, 1.0, nullptr, kChina);
    ASSERT_TRUE(series);
    ASSERT_EQ(series->size(), 1u);
    EXPECT_EQ(series->bars[0].time, china(20240108, 9, 0, 10));
    EXPECT_DOUBLE_EQ(series->bars[0].open, 104 * 2 - 51 * 3);
}

}  // namespace
