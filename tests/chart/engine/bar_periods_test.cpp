/*
 * Checks how a time becomes a bar key, and then what merging and resampling make of those keys.
 * One table of times goes through computeBarTime and a second through isOutsideTradingSession. The
 * merge tests show when a tick joins the last bar and when it opens a new one, and the resampling
 * tests show which source bars share a bucket. Times come from cst as seconds for a China wall
 * clock, so 28800, eight hours in seconds, goes with them where a zone offset is asked for.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/trading_session.h"
#include "series_fixture.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"

using namespace tillerbay;
using chart_test::barsOf;
using chart_test::cst;

namespace {

// One row of the key table. The closes are clock times written as hour times 100 plus minute, so
// 1500 is 15:00 and 230 is 02:30; -1 marks a row that gives no close.
struct BarTimeCase {
    const char* what;
    std::int32_t time;
    std::int32_t period;
    // tickMode separates a live tick, rounded up to the end of its minute, from a bar that is
    // bucketed again and keeps the minute it carries: 09:01:01 gives 09:02 by the first rule,
    // 09:01:30 gives 09:01 by the second.
    bool tickMode, sessionMode, cffex;
    std::int32_t dayClose, nightClose;
    std::int32_t expected;
};

}  // namespace

// A tick's key names the end of its minute, so 09:01:00 still belongs to 09:01. The opening minute
// is an exception, as 09:00:00 has no bar of its own and goes to 09:01. Closing minutes go the
// other way: 11:30:45 stays at 11:30, since rounding up would put a bar at 11:31, after the close.
TEST(BarPeriodsBarTime, KeysFollowThePeriodAndSessionRules) {
    // Rounding depends on the period as well. A 5-second tick exactly on 09:30:05 moves on to
    // 09:30:10, while a 15-second one on 09:30:15 stays there if it is re-bucketed or under the
    // session rules. One-hour keys take 10:20 down to 10:00 with the session rules and up to 11:00
    // without. The longer blocks carry their start: 13:45 gives 12:00 for two hours.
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
        {"a plain minute", cst(9, 29, 30), 6, true, true, false, 1500, 2300, cst(9, 30)},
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
        // A failed EXPECT_EQ lets the loop go on, so one run reports each wrong row by its text.
        EXPECT_EQ(computeBarTime(c.time, c.period, c.tickMode, c.sessionMode, c.cffex, c.dayClose, c.nightClose, 28800),
                  c.expected)
            << c.what;
    }
    // Binance contracts read the key as UTC.
    EXPECT_EQ(computeBarTime(3600 * 5 + 30, 6, false, false, false, -1, -1, 0), 3600 * 5);
}

// The rows step over the edges of the sessions. The closing minute still counts as inside, 15:00
// but not 15:01, and trading begins shortly before the open: from 08:58, from 20:55 at night, and
// from 09:25 with cffex set. A night close of 0 puts 20:55 outside, where 2300 puts it inside.
TEST(BarPeriodsSessions, OutsideTheTradingHours) {
    struct Case {
        int h, m;
        bool cffex;
        int dayClose, nightClose;
        bool outside;
    };
    // A night close such as 230 belongs to the early morning: 02:30 is inside and 02:31 is not.
    // The morning break at 10:20 counts as inside too.
    const Case cases[] = {
        {15, 0, false, 1500, 2300, false}, {15, 1, false, 1500, 2300, true},  {20, 54, false, 1500, 2300, true},
        {20, 55, false, 1500, 2300, false}, {20, 55, false, 1500, 0, true},    {8, 57, false, 1500, 2300, true},
        {8, 58, false, 1500, 2300, false},  {9, 24, true, 1500, 0, true},      {9, 25, true, 1500, 0, false},
        {23, 1, false, 1500, 2300, true},   {23, 0, false, 1500, 2300, false}, {2, 31, false, 1500, 230, true},
        {2, 30, false, 1500, 230, false},   {10, 20, false, 1500, 2300, false}, {12, 0, false, -1, 2300, false},
    };
    for (const Case& c : cases) {
        // Each time gets 30 seconds, so the row for 15:00 really asks about 15:00:30. It is still
        // inside, which shows that the close is compared by the minute.
        EXPECT_EQ(isOutsideTradingSession(cst(c.h, c.m, 30), c.cffex, c.dayClose, c.nightClose, 28800), c.outside)
            << c.h << ":" << c.m << " night " << c.nightClose;
    }
}

// A tick passes its one price as open, high, low and close. The first three ticks share the key
// 09:01; the fourth, at 09:01:10, gets 09:02 and opens the second bar.
TEST(BarPeriodsTickMerge, TicksFoldIntoBarsAndLateTicksUpdateTheLastBar) {
    ZROHLCDataSerial bars("rb2405", 6, 0);
    bars.mergeBar(cst(9, 0, 5), 100, 100, 100, 100, 3);
    // A tick without volume still counts for the price: 104 becomes the bar's high.
    bars.mergeBar(cst(9, 0, 30), 104, 104, 104, 104, 0);
    bars.mergeBar(cst(9, 0, 50), 98, 98, 98, 98, 2);
    bars.mergeBar(cst(9, 1, 10), 101, 101, 101, 101, 1);
    ASSERT_EQ(bars.count(), 2);
    EXPECT_EQ(bars.times[0], cst(9, 1));
    EXPECT_EQ(bars.opens[0], 100);
    EXPECT_EQ(bars.highs[0], 104);
    EXPECT_EQ(bars.lows[0], 98);
    // The close is that of the last tick to arrive, while the volumes add up: 3 + 0 + 2 = 5.
    EXPECT_EQ(bars.closes[0], 98);
    EXPECT_EQ(bars.volumes[0], 5);
    EXPECT_EQ(bars.times[1], cst(9, 2));
    // a late tick of an earlier bucket goes to the last bar
    bars.mergeBar(cst(9, 0, 55), 110, 110, 110, 110, 4);
    // The late tick's own key is 09:01, below the last key 09:02. The last bar takes its price and
    // its volume, 1 + 4 = 5, so the keys stay in ascending order and the finished bar is left as
    // it was.
    ASSERT_EQ(bars.count(), 2);
    EXPECT_EQ(bars.highs[1], 110);
    EXPECT_EQ(bars.closes[1], 110);
    EXPECT_EQ(bars.volumes[1], 5);
    EXPECT_EQ(bars.times[1], cst(9, 2));
    EXPECT_EQ(bars.volumes[0], 5);
    EXPECT_EQ(bars.maxVolume, 5);
    // Both bars now hold a volume of 5. An equal volume does not replace the peak, so the earlier
    // bar keeps the index.
    EXPECT_EQ(bars.maxVolumeIndex, 0);
    EXPECT_EQ(bars.maxValue, 110);  // only the close widens the tracked range

    // growth past one block keeps every bar
    ZROHLCDataSerial many("m", 3, 0);
    // Ticks ten seconds apart go into ten-second buckets one by one, so 2000 ticks need 2000
    // slots. In blocks of 1024 that makes two blocks, 2048.
    for (int i = 0; i < 2000; ++i) many.mergeBar(cst(9, 0) + 10 * i, i, i, i, i, 1);
    EXPECT_EQ(many.count(), 2000);
    EXPECT_EQ(many.capacity, 2048);
    EXPECT_EQ(many.closes[1999], 1999);
}

namespace {

// Another kind of auto-trade series: a bar for each minute of epoch time its ticks fall in, by
// either rule.
struct EpochMinutes : AutoTradeBarSeries {
    // The bars as time / 60, in the order they were opened.
    std::vector<std::int64_t> minutes;
    // Tells the test which of the two overrides a tick came through, as both add bars in the same
    // way.
    int sessionMerges = 0;
    std::int32_t barCount() const override { return static_cast<std::int32_t>(minutes.size()); }
    void add(std::int64_t t) {
        // Looks at the last minute alone, so a tick that went back to an earlier minute would open
        // a second bar for it. The ticks of the test come in time order.
        if (minutes.empty() || minutes.back() != t / 60) minutes.push_back(t / 60);
    }
    void mergeBar(std::int64_t t, double, double, double, double, double) override { add(t); }
    void mergeBarWithSession(std::int64_t t, double, double, double, double, double, bool, int, int, int) override {
        add(t);
        ++sessionMerges;
    }
};

// Copies the bars out column by column, so that two series can be compared with a single ==.
struct BarColumns {
    std::vector<std::int32_t> times, volumes;
    std::vector<double> opens, highs, lows, closes;
    explicit BarColumns(const ZROHLCDataSerial& s) {
        // Stops at count(), because the arrays have spare slots beyond it that are not bars.
        for (std::int32_t i = 0; i < s.count(); ++i) {
            times.push_back(s.times[i]);
            volumes.push_back(s.volumes[i]);
            opens.push_back(s.opens[i]);
            highs.push_back(s.highs[i]);
            lows.push_back(s.lows[i]);
            closes.push_back(s.closes[i]);
        }
    }
    // Prices must match exactly. NaN is unequal to itself, so this comparison suits only bars
    // without missing prices.
    bool operator==(const BarColumns&) const = default;
};

}  // namespace

// One call takes an auto-trade tick into a run of series of several periods and kinds: each ends as
// it would merged alone through the single-series calls, and each start of a bar is told.
TEST(AutoTradeSeriesMerge, OneCallMergesEverySeriesAsAloneAndTellsWhichStartedABar) {
    ZROHLCDataSerial minuteA("rb2405", PERIOD_M1, 0), five("rb2405", PERIOD_M5, 0);
    ZROHLCDataSerial minuteB("rb2405", PERIOD_M1, 0), minuteC("rb2405", PERIOD_M1, 0);
    EpochMinutes other;
    // The three one-minute series sit apart, with a five-minute series and one of another kind
    // between them. The call therefore has to change period and kind midway and still give each
    // series its own result.
    AutoTradeBarSeries* const run[] = {&minuteA, &five, &minuteB, &other, &minuteC};
    ZROHLCDataSerial aloneMinute("rb2405", PERIOD_M1, 0), aloneFive("rb2405", PERIOD_M5, 0);
    // The ticks switch between the two merge rules, even within the minute 10:14, and take in the
    // day's close and the night.
    const struct {
        int h, m, s;
        double price;
        bool sessions;
    } ticks[] = {
        {9, 0, 5, 100, true},    {9, 0, 40, 103, true},   {9, 1, 0, 99, true},    {9, 4, 59, 101, true},
        {9, 5, 10, 102, true},   {10, 14, 30, 98, false}, {10, 14, 50, 97, true}, {14, 59, 30, 104, true},
        {15, 0, 0, 105, true},   {21, 0, 10, 106, false}, {21, 0, 20, 107, false}, {21, 3, 0, 108, false},
    };
    int sessionTicks = 0;
    for (const auto& k : ticks) {
        AutoTradeBarTick tick;
        tick.time = cst(k.h, k.m, k.s);
        tick.price = k.price;
        tick.volume = 2;
        tick.sessions = k.sessions;
        tick.dayClose = 1500;
        tick.nightClose = 2300;
        tick.zoneOffset = 28800;
        sessionTicks += k.sessions ? 1 : 0;
        // The tick is first merged alone into one series of each period. Whether that series'
        // count rose is what the flags of the joint call must repeat.
        bool alone[2] = {};
        ZROHLCDataSerial* const singles[] = {&aloneMinute, &aloneFive};
        for (int i = 0; i < 2; ++i) {
            const std::int32_t before = singles[i]->count();
            if (k.sessions)
                singles[i]->mergeBarWithSession(tick.time, k.price, k.price, k.price, k.price, 2, false, 1500, 2300, 28800);
            else
                singles[i]->mergeBar(tick.time, k.price, k.price, k.price, k.price, 2);
            alone[i] = singles[i]->count() > before;
        }
        // Read before the joint call, because the expected flag of the other kind is taken from
        // the rise of its own count.
        const std::int32_t otherBefore = other.barCount();
        bool opened[5] = {};
        mergeTickIntoEach(run, tick, opened);
        // Follows the order of run: positions 0, 2 and 4 are one-minute series, 1 is the
        // five-minute one and 3 is the other kind.
        const bool expected[5] = {alone[0], alone[1], alone[0], other.barCount() > otherBefore, alone[0]};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(opened[i], expected[i]) << "series " << i << " at " << k.h << ":" << k.m;
    }
    // Makes sure the ticks tell the two periods apart, so the comparisons below mean something.
    EXPECT_GT(aloneMinute.count(), aloneFive.count());
    for (const ZROHLCDataSerial* s : {&minuteA, &minuteB, &minuteC}) EXPECT_TRUE(BarColumns(*s) == BarColumns(aloneMinute));
    EXPECT_TRUE(BarColumns(five) == BarColumns(aloneFive));
    // The minutes are 09:00, 09:01, 09:04, 09:05, 10:14, 14:59, 15:00, 21:00 and 21:03.
    EXPECT_EQ(other.barCount(), 9);
    EXPECT_EQ(other.sessionMerges, sessionTicks) << "the other kind takes each tick by the tick's rule";

    // The chart's series takes a run of its own kind only; the single call tells its new bar too.
    AutoTradeBarTick late;
    late.time = cst(21, 10, 10);
    late.price = 110;
    bool opened[5] = {};
    // The 3 counts minuteA, five and minuteB. The series at index 3 is of another kind and ends
    // the run, so whatever follows it, minuteC included, needs a further call.
    EXPECT_EQ(minuteA.mergeTickRun(run, late, opened), 3u);
    EXPECT_EQ(other.barCount(), 9) << "left to its own call";
    EXPECT_TRUE(opened[0] && opened[1] && opened[2]);
    late.time += 20;
    // 21:10:30 lies in the same minute as the tick before and joins its bar; 60 seconds later, at
    // 21:11:30, a new one opens.
    EXPECT_FALSE(minuteA.mergeTick(late));
    late.time += 60;
    EXPECT_TRUE(minuteA.mergeTick(late));
}

TEST(BarPeriodsResample, BucketsMatchAPlainAggregation) {
    // 1-minute bars 09:01 .. 09:12 resampled to 5 minutes: buckets 09:05, 09:10, 09:15.
    auto minutes = std::make_unique<ZROHLCDataSerial>("rb2405", 6, 12);
    for (int i = 0; i < 12; ++i) {
        // The base price runs 100, 102, 104, 101, 103 and repeats, so the highest bar of a full
        // bucket is its third, neither the first nor the last.
        const double p = 100 + (i * 7) % 5;
        minutes->setBar(i, cst(9, 1 + i), p, p + 2, p - 1, p + 1, i + 1);
    }
    // The call returns a new series that the caller owns, hence the unique_ptr.
    std::unique_ptr<ZROHLCDataSerial> five(minutes->resampleToPeriod(8));
    ASSERT_EQ(five->count(), 3);
    EXPECT_EQ(five->period, 8);
    // A bar on the mark closes its bucket: 09:05 at index 4 still goes to 09:05, and 09:06 at
    // index 5 starts the 09:10 bucket. The last bucket has only 09:11 and 09:12 but is keyed 09:15
    // like a full one.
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
    // The bucket volumes are 15, 40 and 23, so the peak is the second one.
    EXPECT_EQ(five->maxVolume, 6 + 7 + 8 + 9 + 10);  // the range is computed

    ZROHLCDataSerial empty("e", 6, 0);
    // Without bars the result is an empty series that already carries the new period, not a null
    // pointer.
    std::unique_ptr<ZROHLCDataSerial> none(empty.resampleToPeriod(17));
    EXPECT_EQ(none->count(), 0);
    EXPECT_EQ(none->period, 17);

    // Monday the 6th and Friday the 10th share a week, and the 13th is the next Monday. The first
    // week's high of 5 and low of 0 both come from the Friday bar.
    auto days = barsOf({{cst(0, 0, 0, 6), 1, 2, 1, 2, 1}, {cst(0, 0, 0, 10), 2, 5, 0, 3, 1}, {cst(0, 0, 0, 13), 3, 3, 3, 3, 1}},
                       16);
    std::unique_ptr<ZROHLCDataSerial> weeks(days->resampleToPeriod(17));
    ASSERT_EQ(weeks->count(), 2);
    EXPECT_EQ(weeks->times[1], cst(0, 0, 0, 13));
    EXPECT_EQ(weeks->highs[0], 5);
    EXPECT_EQ(weeks->lows[0], 0);

    // A series read as UTC (a Binance contract) buckets on its own wall clock: Monday 03:00 China time
    // is Sunday 19:00 UTC, in the week before.
    auto utc = barsOf({{cst(3, 0, 0, 6), 1, 1, 1, 1, 1}, {cst(12, 0, 0, 6), 2, 2, 2, 2, 1}}, 12);
    // Set before resampling, which reads the offset from the series. On China time both bars would
    // be Monday's and fall into one week.
    utc->timeZoneOffset = 0;
    std::unique_ptr<ZROHLCDataSerial> utcWeeks(utc->resampleToPeriod(17));
    ASSERT_EQ(utcWeeks->count(), 2);
    EXPECT_EQ(utcWeeks->times[0], makeTimeAtZone(2024, 4, 29, 0, 0, 0, 0));
    EXPECT_EQ(utcWeeks->times[1], makeTimeAtZone(2024, 5, 6, 0, 0, 0, 0));
    // The result takes over the offset, so its keys are still read on the clock they were made
    // for.
    EXPECT_EQ(utcWeeks->timeZoneOffset, 0);
}
