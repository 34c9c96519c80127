#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/trading_session.h"
#include "series_fixture.h"

using namespace tillerbay;
using chart_test::barsOf;
using chart_test::cst;

namespace {

struct BarTimeCase {
    const char* what;
    std::int32_t time;
    std::int32_t period;
    bool tickMode, sessionMode, cffex;
    std::int32_t dayClose, nightClose;
    std::int32_t expected;
};

}  // namespace

TEST(BarPeriodsBarTime, KeysFollowThePeriodAndSessionRules) {
    const BarTimeCase cases[] = {
        // 1-minute bars of live ticks without the session rules
        {"open minute", cst(9, 0, 0), 6, true, false, false, -1, -1, cst(9, 1)},
        {"late in the open minute", cst(9, 0, 59), 6, true, false, false, -1, -1, cst(9, 1)},
        {"on the minute", cst(9, 1, 0), 6, true, false, false, -1, -1, cst(9, 1)},
        {"a second past", cst(9, 1, 1), 6, true, false, false, -1, -1, cst(9, 2)},
        {"lunch close", cst(11, 30, 0), 6, true, false, false, -1, -1, cst(11, 30)},
        {"inside the lunch close", cst(11, 30, 45), 6, true, false, false, -1, -1, cst(11, 30)},
        {"10:15 break", cst(10, 15, 30), 6, true, false, false, -1, -1, cst(10, 15)},
        {"no 10:15 break on CFFEX", cst(10, 15, 30), 6, true, false, true, -1, -1, cst(10, 16)},
        {"day close", cst(15, 0, 20), 6, true, false, false, -1, -1, cst(15, 0)},
        {"re-bucketed bar", cst(9, 1, 30), 6, false, false, false, -1, -1, cst(9, 1)},
        // with the session rules
        {"pre-open fold", cst(8, 59, 10), 6, true, true, false, 1500, 2300, cst(9, 1)},
        {"CFFEX auction fold", cst(9, 27, 0), 6, true, true, true, 1500, -1, cst(9, 31)},
        {"night auction fold", cst(20, 59, 30), 6, true, true, false, 1500, 2300, cst(21, 1)},
        {"afternoon fold", cst(12, 58, 30), 6, true, true, false, 1500, 2300, cst(13, 1)},
        {"night close after midnight", cst(2, 30, 40), 6, true, true, false, 1500, 230, cst(2, 30)},
        {"midnight exactly", cst(0, 0, 0), 6, true, true, false, 1500, 230, cst(0, 0)},
        {"given day close", cst(14, 59, 59), 6, true, true, false, 1500, 2300, cst(15, 0)},
        {"CFFEX close", cst(15, 0, 30), 6, true, true, true, -1, -1, cst(15, 0)},
        // seconds
        {"5 s", cst(9, 30, 3), 2, true, false, false, -1, -1, cst(9, 30, 5)},
        {"5 s on a multiple", cst(9, 30, 5), 2, true, false, false, -1, -1, cst(9, 30, 10)},
        {"5 s in a closing minute", cst(11, 30, 0), 2, true, false, false, -1, -1, cst(11, 30, 0)},
        {"5 s session close", cst(11, 30, 2), 2, true, true, false, 1500, 2300, cst(11, 30, 5)},
        {"5 s carries into the minute", cst(9, 30, 59), 2, true, false, false, -1, -1, cst(9, 31, 0)},
        {"10 s", cst(9, 30, 10), 3, false, false, false, -1, -1, cst(9, 30, 20)},
        {"15 s re-bucketed on a quarter", cst(9, 30, 15), 4, false, false, false, -1, -1, cst(9, 30, 15)},
        {"15 s tick on a quarter", cst(9, 30, 15), 4, true, false, false, -1, -1, cst(9, 30, 30)},
        {"15 s session tick on a quarter", cst(9, 30, 15), 4, true, true, false, 1500, 2300, cst(9, 30, 15)},
        {"30 s", cst(9, 30, 29), 5, true, false, false, -1, -1, cst(9, 30, 30)},
        // minutes and hours
        {"5 min re-bucketed on the mark", cst(9, 5, 0), 8, false, false, false, -1, -1, cst(9, 5)},
        {"5 min re-bucketed past the mark", cst(9, 6, 0), 8, false, false, false, -1, -1, cst(9, 10)},
        {"3 min tick", cst(9, 3, 0), 7, true, false, false, -1, -1, cst(9, 6)},
        {"30 min in the lunch close", cst(11, 30, 10), 11, true, false, false, -1, -1, cst(11, 30)},
        {"1 h with session rules", cst(10, 20), 12, true, true, false, 1500, 2300, cst(10, 0)},
        {"1 h without", cst(10, 20), 12, true, false, false, -1, -1, cst(11, 0)},
        {"2 h block", cst(13, 45), 13, true, false, false, -1, -1, cst(12, 0)},
        {"4 h block", cst(23, 59), 15, false, false, false, -1, -1, cst(20, 0)},
        // calendar periods
        {"day", cst(21, 15), 16, true, false, false, -1, -1, cst(0, 0)},
        {"week from Sunday", cst(10, 0, 0, 12), 17, false, false, false, -1, -1, cst(0, 0, 0, 6)},
        {"week from Monday", cst(10, 0, 0, 6), 17, false, false, false, -1, -1, cst(0, 0, 0, 6)},
        {"month", cst(10, 0, 0, 12), 18, false, false, false, -1, -1, cst(0, 0, 0, 1)},
        {"year", cst(10, 0, 0, 12), 20, false, false, false, -1, -1,
         static_cast<std::int32_t>(makeTimeAtZone(2024, 1, 1, 0, 0, 0, 28800))},
        // codes without buckets keep the time
        {"tick", cst(9, 30, 7), 0, true, false, false, -1, -1, cst(9, 30, 7)},
        {"unused code", cst(9, 30, 7), 19, true, false, false, -1, -1, cst(9, 30, 7)},
        {"tick folded", cst(8, 58, 7), 0, true, true, false, 1500, 2300, cst(9, 0, 0)},
    };
    for (const BarTimeCase& c : cases) {
        EXPECT_EQ(computeBarTime(c.time, c.period, c.tickMode, c.sessionMode, c.cffex, c.dayClose, c.nightClose, 28800),
                  c.expected)
            << c.what;
    }
    // Binance contracts read the key as UTC.
    EXPECT_EQ(computeBarTime(3600 * 5 + 30, 6, false, false, false, -1, -1, 0), 3600 * 5);
}

TEST(BarPeriodsSessions, OutsideTheTradingHours) {
    struct Case {
        int h, m;
        bool cffex;
        int dayClose, nightClose;
        bool outside;
    };
    const Case cases[] = {
        {15, 0, false, 1500, 2300, false}, {15, 1, false, 1500, 2300, true},  {20, 54, false, 1500, 2300, true},
        {20, 55, false, 1500, 2300, false}, {20, 55, false, 1500, 0, true},    {8, 57, false, 1500, 2300, true},
        {8, 58, false, 1500, 2300, false},  {9, 24, true, 1500, 0, true},      {9, 25, true, 1500, 0, false},
        {23, 1, false, 1500, 2300, true},   {23, 0, false, 1500, 2300, false}, {2, 31, false, 1500, 230, true},
        {2, 30, false, 1500, 230, false},   {10, 20, false, 1500, 2300, false}, {12, 0, false, -1, 2300, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOutsideTradingSession(cst(c.h, c.m, 30), c.cffex, c.dayClose, c.nightClose, 28800), c.outside)
            << c.h << ":" << c.m << " night " << c.nightClose;
    }
}

TEST(BarPeriodsTickMerge, TicksFoldIntoBarsAndLateTicksUpdateTheLastBar) {
    ZROHLCDataSerial bars("rb2405", 6, 0);
    bars.mergeBar(cst(9, 0, 5), 100, 100, 100, 100, 3);
    bars.mergeBar(cst(9, 0, 30), 104, 104, 104, 104, 0);
    bars.mergeBar(cst(9, 0, 50), 98, 98, 98, 98, 2);
    bars.mergeBar(cst(9, 1, 10), 101, 101, 101, 101, 1);
    ASSERT_EQ(bars.count(), 2);
    EXPECT_EQ(bars.times[0], cst(9, 1));
    EXPECT_EQ(bars.opens[0], 100);
    EXPECT_EQ(bars.highs[0], 104);
    EXPECT_EQ(bars.lows[0], 98);
    EXPECT_EQ(bars.closes[0], 98);
    EXPECT_EQ(bars.volumes[0], 5);
    EXPECT_EQ(bars.times[1], cst(9, 2));
    // a late tick of an earlier bucket goes to the last bar
    bars.mergeBar(cst(9, 0, 55), 110, 110, 110, 110, 4);
    ASSERT_EQ(bars.count(), 2);
    EXPECT_EQ(bars.highs[1], 110);
    EXPECT_EQ(bars.closes[1], 110);
    EXPECT_EQ(bars.volumes[1], 5);
    EXPECT_EQ(bars.times[1], cst(9, 2));
    EXPECT_EQ(bars.volumes[0], 5);
    EXPECT_EQ(bars.maxVolume, 5);
    EXPECT_EQ(bars.maxVolumeIndex, 0);
    EXPECT_EQ(bars.maxValue, 110);  // only the close widens the tracked range

    // growth past one block keeps every bar
    ZROHLCDataSerial many("m", 3, 0);
    for (int i = 0; i < 2000; ++i) many.mergeBar(cst(9, 0) + 10 * i, i, i, i, i, 1);
    EXPECT_EQ(many.count(), 2000);
    EXPECT_EQ(many.capacity, 2048);
    EXPECT_EQ(many.closes[1999], 1999);
}

TEST(BarPeriodsResample, BucketsMatchAPlainAggregation) {
    // 1-minute bars 09:01 .. 09:12 resampled to 5 minutes: buckets 09:05, 09:10, 09:15.
    auto minutes = std::make_unique<ZROHLCDataSerial>("rb2405", 6, 12);
    for (int i = 0; i < 12; ++i) {
        const double p = 100 + (i * 7) % 5;
        minutes->setBar(i, cst(9, 1 + i), p, p + 2, p - 1, p + 1, i + 1);
    }
    minutes->timeZoneOffset = 0;  // resampling buckets at China time anyway
    std::unique_ptr<ZROHLCDataSerial> five(minutes->resampleToPeriod(8));
    ASSERT_EQ(five->count(), 3);
    EXPECT_EQ(five->period, 8);
    EXPECT_EQ(five->timeZoneOffset, 0);
    const int firstOf[] = {0, 5, 10};
    const int lastOf[] = {4, 9, 11};
    for (int b = 0; b < 3; ++b) {
        double high = -1e9, low = 1e9;
        int volume = 0;
        for (int i = firstOf[b]; i <= lastOf[b]; ++i) {
            high = std::max(high, minutes->highs[i]);
            low = std::min(low, minutes->lows[i]);
            volume += minutes->volumes[i];
        }
        EXPECT_EQ(five->times[b], cst(9, 5 * (b + 1)));
        EXPECT_EQ(five->opens[b], minutes->opens[firstOf[b]]);
        EXPECT_EQ(five->closes[b], minutes->closes[lastOf[b]]);
        EXPECT_EQ(five->highs[b], high);
        EXPECT_EQ(five->lows[b], low);
        EXPECT_EQ(five->volumes[b], volume);
    }
    EXPECT_EQ(five->maxVolume, 6 + 7 + 8 + 9 + 10);  // the range is computed

    ZROHLCDataSerial empty("e", 6, 0);
    std::unique_ptr<ZROHLCDataSerial> none(empty.resampleToPeriod(17));
    EXPECT_EQ(none->count(), 0);
    EXPECT_EQ(none->period, 17);

    auto days = barsOf({{cst(0, 0, 0, 6), 1, 2, 1, 2, 1}, {cst(0, 0, 0, 10), 2, 5, 0, 3, 1}, {cst(0, 0, 0, 13), 3, 3, 3, 3, 1}},
                       16);
    std::unique_ptr<ZROHLCDataSerial> weeks(days->resampleToPeriod(17));
    ASSERT_EQ(weeks->count(), 2);
    EXPECT_EQ(weeks->times[1], cst(0, 0, 0, 13));
    EXPECT_EQ(weeks->highs[0], 5);
    EXPECT_EQ(weeks->lows[0], 0);
}
