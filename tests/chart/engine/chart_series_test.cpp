/*
 * Exercises the chart's series of bars, of single values and of points with a double x: how they
 * store, search, change and copy data. Slots come in steps of 1024 and a separate count says how
 * many are in use, so several tests look past the count to see that spare slots are empty. Ranges
 * and peaks are stored fields, and the tests pin down which calls refresh them. Rows given to
 * barsOf hold time, open, high, low, close and volume.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "platform/os/debug_output.h"
#include "series_fixture.h"

using namespace tillerbay;
using chart_test::barsOf;

namespace {

// Marks a missing value. It is unequal to itself, so results are checked with std::isnan and not
// with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// reserve sets the count along with the space. It goes to the step above the request, so
// reserve(1024) on an empty series gives 2048, whereas the constructor keeps 1024 bars in exactly
// 1024 slots.
TEST(ChartSeriesBars, CapacityGrowsInStepsOf1024AndKeepsBars) {
    ZROHLCDataSerial empty("a", 6, 0);
    EXPECT_EQ(empty.capacity, 0);
    // A series built for no bars has no block yet, so its arrays must not be read before bars are
    // added.
    EXPECT_EQ(empty.times, nullptr);
    ASSERT_TRUE(empty.reserve(1));
    EXPECT_EQ(empty.capacity, 1024);
    EXPECT_EQ(empty.count(), 1);
    EXPECT_TRUE(std::isnan(empty.closes[0]));
    empty.setBar(0, 100, 1, 2, 0.5, 1.5, 7);
    ASSERT_TRUE(empty.reserve(1025));
    EXPECT_EQ(empty.capacity, 2048);
    EXPECT_EQ(empty.times[0], 100);
    EXPECT_EQ(empty.closes[0], 1.5);
    EXPECT_EQ(empty.volumes[0], 7);
    // Slot 1500 came with the growth and starts with time 0 and NaN prices, while bar 0 kept its
    // values.
    EXPECT_EQ(empty.times[1500], 0);
    EXPECT_TRUE(std::isnan(empty.highs[1500]));
    ASSERT_TRUE(empty.reserve(3));  // shrinking the count keeps the slots
    EXPECT_EQ(empty.count(), 3);
    EXPECT_EQ(empty.capacity, 2048);

    ZROHLCDataSerial full("b", 6, 1024);
    EXPECT_EQ(full.capacity, 1024);
    ZROHLCDataSerial grown("c", 6, 0);
    ASSERT_TRUE(grown.reserve(1024));
    EXPECT_EQ(grown.capacity, 2048);
    ZROHLCDataSerial odd("d", 6, 1023);
    EXPECT_EQ(odd.capacity, 1024);

    ZROHLCDataSerial copy("e", 7, 5);
    copy.timeZoneOffset = 0;
    // Name, period and bars are taken from the source. Its 1024 bars end in 2048 slots here,
    // although the target already had room for 1024.
    copy.copyFrom(full);
    EXPECT_EQ(copy.capacity, 2048);
    EXPECT_EQ(copy.count(), 1024);
    EXPECT_EQ(copy.period, 6);
    EXPECT_STREQ(copy.name, "b");
    EXPECT_EQ(copy.timeZoneOffset, 0);  // its own offset stays
}

// Bars appended one at a time across many steps of 1024 (past 8192, some grown where the block
// lies, the others into a new block) keep each column's values apart, new slots come empty, and the copies see the
// same bars.
TEST(ChartSeriesBars, AppendedBarsSurviveEveryGrowthAndCopy) {
    ZROHLCDataSerial bars("a", 6, 0);
    constexpr std::int32_t kBars = 20000;
    std::int32_t lastCapacity = 0;
    for (std::int32_t i = 0; i < kBars; ++i) {
        // Each key is 60 above the one before, so each call opens a bar. The four prices differ by
        // fractions that are exact in binary: a column written over another would show, and == can
        // be used on them.
        bars.mergeBarAtKey(1000 + 60 * i, i + 0.25, i + 0.5, i - 0.5, i + 0.125, 3);
        // The new slots are scanned when the capacity has changed. Slot i has just been filled and
        // is left out: the first bar brings 1024 slots, and the scan runs from 1 to 1023.
        if (bars.capacity != lastCapacity) {
            // The slots the growth added are empty, whatever the memory held before.
            for (std::int32_t k = std::max(lastCapacity, i + 1); k < bars.capacity; ++k) {
                ASSERT_EQ(bars.times[k], 0) << k;
                ASSERT_TRUE(std::isnan(bars.opens[k]) && std::isnan(bars.highs[k]) && std::isnan(bars.lows[k]) &&
                            std::isnan(bars.closes[k]))
                    << k;
                ASSERT_EQ(bars.volumes[k], 0) << k;
            }
            EXPECT_EQ(bars.capacity % 1024, 0);
            lastCapacity = bars.capacity;
        }
    }
    ASSERT_EQ(bars.count(), kBars);
    // 20000 bars need a little over 19.5 steps, so 20 of them: 20 * 1024 = 20480.
    EXPECT_EQ(bars.capacity, 20480);
    // Compares slot i of s with the values that bar from + i was built from. For the range cloned
    // from 19000 on, slot 0 must hold the key 1000 + 60 * 19000 = 1141000.
    auto same = [](const ZROHLCDataSerial& s, std::int32_t i, std::int32_t from) {
        const std::int32_t k = from + i;
        return s.times[i] == 1000 + 60 * k && s.opens[i] == k + 0.25 && s.highs[i] == k + 0.5 && s.lows[i] == k - 0.5 &&
               s.closes[i] == k + 0.125 && s.volumes[i] == 3;
    };
    for (std::int32_t i = 0; i < kBars; ++i) ASSERT_TRUE(same(bars, i, 0)) << i;

    std::unique_ptr<ZROHLCDataSerial> clone(bars.clone());
    ZROHLCDataSerial copy("b", 6, 10);
    copy.copyFrom(bars);
    // Both ends belong to the range, so 19000 to 19999 gives 1000 bars.
    std::unique_ptr<ZROHLCDataSerial> range(bars.cloneRange(19000, 19999));
    ASSERT_EQ(clone->count(), kBars);
    ASSERT_EQ(copy.count(), kBars);
    ASSERT_EQ(range->count(), 1000);
    for (std::int32_t i = 0; i < kBars; ++i) ASSERT_TRUE(same(*clone, i, 0) && same(copy, i, 0)) << i;
    for (std::int32_t i = 0; i < 1000; ++i) ASSERT_TRUE(same(*range, i, 19000)) << i;
    // Slot 20400 is past the count of 20000 but within the capacity; the clone's spare slots have
    // to be empty as well.
    EXPECT_TRUE(std::isnan(clone->closes[20400]));

    // A shrunk count keeps its slots; growing past the capacity again empties only the new ones.
    ASSERT_TRUE(bars.reserve(10));
    ASSERT_TRUE(bars.reserve(20481));
    EXPECT_EQ(bars.capacity, 21504);
    // This bar lay beyond the count while that was 10, and it comes back with its values.
    EXPECT_TRUE(same(bars, 19999, 0));
    // Slot 20500 belongs to the step from 20480 to 21503 that this growth added.
    EXPECT_TRUE(std::isnan(bars.closes[20500]));
    EXPECT_EQ(bars.times[21503], 0);
}

// Both texts stop after 64 characters and stay terminated. Two names that differ only after the
// 64th therefore become the same name.
TEST(ChartSeriesBars, NamesAndLabelsAreCutAt64) {
    const std::string longName(80, 'x');
    ZROHLCDataSerial s(longName.c_str(), 6, 0);
    EXPECT_EQ(std::string(s.name), std::string(64, 'x'));
    s.setLabel(longName.c_str());
    EXPECT_EQ(std::string(s.label).size(), 64u);
    // Eight hours in seconds is the offset a new series starts with, until a caller sets another.
    EXPECT_EQ(s.timeZoneOffset, 28800);
    EXPECT_EQ(s.maxRatio, 0);
}

TEST(ChartSeriesBars, ExactSearchAndLowerBoundTolerances) {
    auto s = barsOf({{100, 1, 1, 1, 1, 1}, {200, 1, 1, 1, 1, 1}, {300, 1, 1, 1, 1, 1}});
    struct Case {
        double t;
        std::int32_t first, last;
        std::int32_t expected;
    };
    // An exact match allows a few billionths: 4e-9 off still finds the bar, 1e-8 does not. Limits
    // are not clamped, so a range that leaves the bars, such as 0 to 3 with three bars, or one
    // that runs backwards gives -1 even when the time is present.
    const Case exact[] = {
        {200, 0, 2, 1},         {200 + 4e-9, 0, 2, 1}, {200 - 4e-9, 0, 2, 1}, {200 + 1e-8, 0, 2, -1},
        {150, 0, 2, -1},        {300, 0, 3, -1},       {100, -1, 2, -1},       {200, 2, 1, -1},
        {100, 0, 0, 0},         {300, 1, 2, 2},
    };
    for (const Case& c : exact) EXPECT_EQ(s->indexOf(c.t, c.first, c.last), c.expected) << c.t << " " << c.first;
    EXPECT_EQ(s->indexOf(300.0), 2);
    ZROHLCDataSerial empty("e", 6, 0);
    EXPECT_EQ(empty.indexOf(0.0), -1);
    EXPECT_EQ(empty.lowerBound(0), -1);

    // The result is the first bar at or after the time, and a time slightly past a bar still
    // counts as on it: 200 + 4e-8 gives index 1, 200 + 4e-7 gives 2. The limit lies between 4e-8
    // and 6e-8, as the last two rows show; beyond the last bar the answer is -1.
    const std::pair<double, std::int32_t> lower[] = {
        {50, 0}, {100, 0}, {150, 1}, {200, 1}, {200 + 4e-8, 1}, {200 + 4e-7, 2}, {300 + 4e-8, 2}, {300 + 6e-8, -1}};
    for (const auto& [t, expected] : lower) EXPECT_EQ(s->lowerBound(t), expected) << t;
}

TEST(ChartSeriesBars, RangeStatisticsFollowTheFirstOccurrenceAndFallBackWithoutPrices) {
    // The first bar lacks its open but still takes part with its low of 9. The base is then the
    // second bar's open, 10, which gives the ratios 9 / 10 - 1 = -0.1 and 14 / 10 - 1 = 0.4.
    auto s = barsOf({{1, kNaN, 12, 9, 11, 5}, {2, 10, 14, 9, 13, 8}, {3, 11, 13, 10, 12, 8}});
    s->updateRange();
    EXPECT_EQ(s->minValue, 9);
    EXPECT_EQ(s->minIndex, 0);  // equal lows: the earlier wins
    EXPECT_EQ(s->maxValue, 14);
    EXPECT_EQ(s->maxIndex, 1);
    EXPECT_EQ(s->maxVolume, 8);
    // The second and third bars both have a volume of 8, and the earlier one keeps the index.
    EXPECT_EQ(s->maxVolumeIndex, 1);
    EXPECT_DOUBLE_EQ(s->minRatio, 9.0 / 10 - 1);  // base is the first open that is not NaN
    EXPECT_DOUBLE_EQ(s->maxRatio, 14.0 / 10 - 1);
    EXPECT_EQ(s->firstKey, 1);
    EXPECT_EQ(s->lastKey, 3);

    s->updateRange(5, 9);  // clamped to the last bar
    EXPECT_EQ(s->firstKey, 3);
    EXPECT_EQ(s->minValue, 10);

    auto noLows = barsOf({{1, 1, 2, kNaN, 1, 3}, {2, 1, 2, kNaN, 1, 4}});
    // Put there to show that the index is reset too. Without a low, the price range falls back to
    // 0 and 1 although a high is known, and both indexes go to bar 1, the one bar of the range.
    // The volume peak is still found.
    noLows->minIndex = 7;
    noLows->updateRange(1, 1);
    EXPECT_EQ(noLows->minValue, 0);
    EXPECT_EQ(noLows->maxValue, 1);
    EXPECT_EQ(noLows->minRatio, 0);
    EXPECT_EQ(noLows->maxRatio, 1);
    EXPECT_EQ(noLows->minIndex, 1);
    EXPECT_EQ(noLows->maxIndex, 1);
    EXPECT_EQ(noLows->maxVolume, 4);

    ZROHLCDataSerial empty("e", 6, 0);
    empty.updateRange();
    // Without bars, the upper ends of the key range and the price range are both set to 1.
    EXPECT_EQ(empty.lastKey, 1);
    EXPECT_EQ(empty.maxValue, 1);

    auto closes = barsOf({{1, kNaN, 9, 1, kNaN, 1}, {2, 5, 9, 1, 4, 1}, {3, 5, 9, 1, 6, 1}});
    // Only closes count here, so the highs of 9 are ignored, and the bar at index 2 is included.
    // The base is again the first open present, 5, giving 6 / 5 - 1 = 0.2.
    closes->updateCloseRange(2);
    EXPECT_EQ(closes->minValue, 4);
    EXPECT_EQ(closes->minIndex, 1);
    EXPECT_EQ(closes->maxValue, 6);
    EXPECT_DOUBLE_EQ(closes->maxRatio, 6.0 / 5 - 1);
}

TEST(ChartSeriesBars, FirstValidIndexSkipsMissingCloses) {
    auto s = barsOf({{1, 1, 1, 1, kNaN, 0}, {2, 1, 1, 1, kNaN, 0}});
    // Without a valid close the answer is the count, not -1, so a loop from there up to count()
    // does not run at all.
    EXPECT_EQ(s->firstValidIndex(), 2);
    s->setBar(1, 2, 1, 1, 1, 3, 0);
    EXPECT_EQ(s->firstValidIndex(), 1);
}

TEST(ChartSeriesBars, SetBarOutOfRangeThrowsAndReleasesTheLock) {
    auto s = barsOf({{1, 1, 1, 1, 1, 1}});
    // -1 lies just below the bars and 1 equals the count, the two nearest indexes that have no
    // bar.
    for (std::int32_t i : {-1, 1}) {
        try {
            s->setBar(i, 5, 1, 1, 1, 1, 1);
            FAIL() << "no error for " << i;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "非法越界 ZROHLCDataSerial index.");
        }
    }
    EXPECT_EQ(s->lastTime(), 1);  // the lock was released
}

TEST(ChartSeriesBars, RelockByTheHoldingThreadThrowsInsteadOfHanging) {
    auto s = barsOf({{1, 1, 1, 1, 1, 1}});
    // The test holds the mutex itself, so the lock inside lastTime is a second one by the same
    // thread. Code that holds the mutex must therefore keep away from the methods that lock it.
    std::lock_guard<SeriesMutex> hold(s->mutex);
    try {
        s->lastTime();
        FAIL() << "relock did not throw";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_deadlock_would_occur);
    }
    EXPECT_EQ(s->count(), 1);  // unlocked operations still work
}

TEST(ChartSeriesBars, CloneCarriesStatisticsButNotVolumePeakAndIsIndependent) {
    auto s = barsOf({{1, 1, 3, 0.5, 2, 9}, {2, 2, 4, 1, 3, 4}});
    s->timeZoneOffset = 0;
    s->setLabel("label");
    s->derivativeMarket = true;
    s->updateRange();
    std::unique_ptr<ZROHLCDataSerial> copy(s->clone());
    EXPECT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->capacity, s->capacity);
    EXPECT_EQ(copy->maxValue, 4);
    EXPECT_EQ(copy->minIndex, 0);
    // The price range came along but the volume peak did not, nor did derivativeMarket. A caller
    // that needs them on the copy has to run updateRange there and set the flag again.
    EXPECT_EQ(copy->maxVolume, 0);
    EXPECT_FALSE(copy->derivativeMarket);
    EXPECT_EQ(copy->timeZoneOffset, 0);
    EXPECT_STREQ(copy->label, "label");
    // Writing 99 as the copy's first close must not reach the source, whose close stays 2.
    copy->setBar(0, 1, 0, 0, 0, 99, 0);
    EXPECT_EQ(s->closes[0], 2);
}

TEST(ChartSeriesBars, CopyFromItselfChangesNothing) {
    auto s = barsOf({{1, 1, 3, 0.5, 2, 9}, {2, 2, 4, 1, 3, 4}});
    // The same address afterwards shows that the block was not replaced. Source and target are one
    // object here, so giving up the target's arrays first would lose the bars to be copied.
    double* before = s->closes;
    EXPECT_EQ(s->copyFrom(*s), s.get());
    EXPECT_EQ(s->closes, before);
    EXPECT_EQ(s->count(), 2);
    EXPECT_EQ(s->closes[1], 3);
}

TEST(ChartSeriesBars, MergeSeriesInterleavesByTimeAndTheOtherBarWins) {
    auto mine = barsOf({{10, 1, 1, 1, 1, 1}, {20, 2, 2, 2, 2, 2}, {40, 4, 4, 4, 4, 4}});
    auto other = barsOf({{5, 0, 0, 0, 0, 9}, {20, 7, 7, 7, 7, 7}, {30, 3, 3, 3, 3, 3}, {50, 5, 5, 5, 5, 5}});
    // Both series have a bar at 20, and the other's close of 7 replaces 2. That leaves 3 + 4 - 1 =
    // 6 bars.
    ASSERT_TRUE(mine->mergeSeries(*other));
    ASSERT_EQ(mine->count(), 6);
    const std::int32_t keys[] = {5, 10, 20, 30, 40, 50};
    const double closes[] = {0, 1, 7, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mine->times[i], keys[i]);
        EXPECT_EQ(mine->closes[i], closes[i]);
    }
    // The merge refreshes the range fields as well; the peak of 9 comes from the other series' bar
    // at 5.
    EXPECT_EQ(mine->maxVolume, 9);
    EXPECT_EQ(mine->maxValue, 7);
    EXPECT_TRUE(std::isnan(mine->closes[6]));
    EXPECT_EQ(mine->capacity, 1024);
}

TEST(ChartSeriesBars, AlignToCloneRangeAndTruncate) {
    auto mine = barsOf({{10, 1, 1, 1, 1, 1}, {20, 2, 2, 2, 2, 2}, {30, 3, 3, 3, 3, 3}});
    auto keys = barsOf({{5, 0, 0, 0, 0, 0}, {20, 0, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0}});
    // The result takes its times from the argument. Time 5 has no bar in mine and comes out with
    // NaN prices and volume 0, while mine's bar at 10 is left out because no key asks for it.
    std::unique_ptr<ZROHLCDataSerial> aligned(mine->alignTo(*keys));
    ASSERT_EQ(aligned->count(), 3);
    EXPECT_EQ(aligned->times[0], 5);
    EXPECT_TRUE(std::isnan(aligned->closes[0]));
    EXPECT_EQ(aligned->volumes[0], 0);
    EXPECT_EQ(aligned->closes[1], 2);
    EXPECT_EQ(aligned->closes[2], 3);

    std::unique_ptr<ZROHLCDataSerial> middle(mine->cloneRange(1, 2));
    ASSERT_EQ(middle->count(), 2);
    EXPECT_EQ(middle->times[0], 20);
    EXPECT_EQ(middle->maxValue, 3);  // its range is computed
    // An end before the start gives an empty series and no error.
    std::unique_ptr<ZROHLCDataSerial> none(mine->cloneRange(1, 0));
    EXPECT_EQ(none->count(), 0);

    // Drops the bars from the given time on and returns how many went. The peak is then that of
    // the bars left, 2.
    EXPECT_EQ(mine->truncateFrom(25), 1);
    EXPECT_EQ(mine->count(), 2);
    EXPECT_EQ(mine->maxVolume, 2);
    EXPECT_EQ(mine->truncateFrom(100), 0);
    EXPECT_EQ(mine->truncateFrom(0), 2);
    EXPECT_EQ(mine->count(), 0);
    EXPECT_EQ(mine->maxVolume, 0);
    EXPECT_EQ(mine->lastTime(), 0);
}

// Every change to the bars raises the change mark, so a reader that kept the mark sees it; reading
// and copying out leave it as it was, and a copy is a series of its own (another serial number).
TEST(ChartSeriesBars, EveryChangeRaisesTheChangeMarkAndReadsLeaveIt) {
    using Change = void (*)(ZROHLCDataSerial&);
    // The mark follows writes, not values: setting a bar to what it already holds raises it, while
    // a truncation that drops nothing does not. The arrays can also be written directly, which no
    // method sees, so such a writer has to call markChanged itself.
    const struct {
        const char* what;
        Change change;
        bool raises;
    } cases[] = {
        {"setBar of the same values", [](ZROHLCDataSerial& b) { b.setBar(1, 20, 2, 2, 2, 2, 2); }, true},
        {"reserve of more bars", [](ZROHLCDataSerial& b) { b.reserve(b.count() + 1); }, true},
        {"reserve past the block", [](ZROHLCDataSerial& b) { b.reserve(5000); }, true},
        {"reserve of fewer bars", [](ZROHLCDataSerial& b) { b.reserve(1); }, true},
        {"truncation", [](ZROHLCDataSerial& b) { b.truncateFrom(25); }, true},
        {"a tick into the last bar", [](ZROHLCDataSerial& b) { b.mergeBarAtKey(30, 3, 9, 3, 9, 1); }, true},
        {"a tick opening a bar", [](ZROHLCDataSerial& b) { b.mergeBarAtKey(90, 3, 9, 3, 9, 1); }, true},
        {"a merge", [](ZROHLCDataSerial& b) { b.mergeSeries(*chart_test::barsOf({{15, 1, 1, 1, 1, 1}})); }, true},
        {"a copy in", [](ZROHLCDataSerial& b) { b.copyFrom(*chart_test::barsOf({{10, 1, 1, 1, 1, 1}})); }, true},
        {"the arrays written, then marked", [](ZROHLCDataSerial& b) { b.times[0] = 11, b.markChanged(); }, true},
        {"a truncation that drops nothing", [](ZROHLCDataSerial& b) { b.truncateFrom(100); }, false},
        {"copying onto itself", [](ZROHLCDataSerial& b) { b.copyFrom(b); }, false},
        {"reads and range statistics", [](ZROHLCDataSerial& b) { b.updateRange(), (void)b.lastTime(), (void)b.timeAt(1); },
         false},
        {"copies out", [](ZROHLCDataSerial& b) { delete b.clone(), delete b.cloneRange(0, 1), delete b.resampleToPeriod(7); },
         false},
    };
    for (const auto& c : cases) {
        // New bars for each case, since many of the changes would alter what the next one starts
        // from.
        auto bars = barsOf({{10, 1, 1, 1, 1, 1}, {20, 2, 2, 2, 2, 2}, {30, 3, 3, 3, 3, 3}});
        const std::uint64_t mark = bars->changeMark();
        c.change(*bars);
        // Asks only whether the mark moved; by how much is left open.
        EXPECT_EQ(bars->changeMark() != mark, c.raises) << c.what;
    }
    auto bars = barsOf({{10, 1, 1, 1, 1, 1}});
    std::unique_ptr<ZROHLCDataSerial> copy(bars->clone());
    EXPECT_NE(copy->serialNumber, bars->serialNumber);
}

TEST(ChartSeriesBars, ServesAsTheAutoTradeBarSeries) {
    ZROHLCDataSerial bars("rb2405", 6, 0);
    // Calls through the base reference reach the same arrays. 09:00:10 and 09:00:40 share a bar,
    // with volume 2 + 3 = 5, and 09:01:05 opens the next one by the session rule.
    AutoTradeBarSeries& series = bars;
    series.mergeBar(chart_test::cst(9, 0, 10), 3500, 3500, 3500, 3500, 2);
    series.mergeBar(chart_test::cst(9, 0, 40), 3502, 3502, 3502, 3502, 3);
    EXPECT_EQ(series.barCount(), 1);
    series.mergeBarWithSession(chart_test::cst(9, 1, 5), 3499, 3499, 3499, 3499, 1, false, 1500, 2300, 28800);
    EXPECT_EQ(series.barCount(), 2);
    EXPECT_EQ(bars.volumes[0], 5);
    EXPECT_EQ(bars.highs[0], 3502);
    EXPECT_EQ(bars.closes[0], 3502);
}

TEST(ChartSeriesXY, CapacitiesConstructorsAndGrowth) {
    ZRXYDataSeries byPeriod(16);
    EXPECT_EQ(byPeriod.capacity, 1024);
    EXPECT_EQ(byPeriod.count(), 0);
    EXPECT_STREQ(byPeriod.name, "");
    // 3000 values take three steps, 3072 slots. No value is given, so the slots up to the last one
    // asked for hold NaN.
    ZRXYDataSeries big("v", 6, 3000);
    EXPECT_EQ(big.capacity, 3072);
    EXPECT_TRUE(std::isnan(big.values[2999]));
    ZRXYDataSeries filled("v", 6, 3, 2.5);
    EXPECT_EQ(filled.values[2], 2.5);
    // The fill value covers the three points asked for; slot 3 is a spare one and stays NaN.
    EXPECT_TRUE(std::isnan(filled.values[3]));
    const std::int32_t keys[] = {1, 2, 3};
    const double values[] = {4, 5, 6};
    ZRXYDataSeries copied("v", 6, 3, keys, values);
    EXPECT_EQ(copied.times[2], 3);
    EXPECT_EQ(copied.values[1], 5);
    ZRXYDataSeries keyed("v", 6, 3, keys, 1.0);
    EXPECT_EQ(keyed.values[0], 1.0);

    ZRXYDataSeries grow("g", 6, 1024);
    // A request equal to the capacity changes nothing, and one more adds a step.
    ASSERT_TRUE(grow.reserve(1024));
    EXPECT_EQ(grow.capacity, 1024);
    ASSERT_TRUE(grow.reserve(1025));
    EXPECT_EQ(grow.capacity, 2048);
    EXPECT_EQ(grow.times[1500], 0);
    EXPECT_TRUE(std::isnan(grow.values[1500]));

    ZRXYDataSeries target("t", 7, 1);
    target.copyFrom(copied);
    EXPECT_EQ(target.count(), 3);
    EXPECT_EQ(target.values[2], 6);
    // The target keeps its own period of 7, unlike the bar series, which takes the period of its
    // source.
    EXPECT_EQ(target.period, 7);
    target.copyFrom(target);
    EXPECT_EQ(target.count(), 3);

    std::unique_ptr<ZRXYDataSeries> clone(copied.clone());
    EXPECT_EQ(clone->values[2], 6);
    EXPECT_EQ(clone->count(), 3);
}

TEST(ChartSeriesXY, RangeValidCountMeanAndSelect) {
    const std::int32_t keys[] = {1, 2, 3, 4, 5};
    const double allNaN[] = {kNaN, kNaN, kNaN, kNaN, kNaN};
    ZRXYDataSeries nan("n", 6, 5, keys, allNaN);
    nan.updateRange();
    // With nothing but NaN to look at, the minimum ends far above the maximum. Code that scales by
    // these fields has to expect that order.
    EXPECT_EQ(nan.minValue, 999999999999.0);
    EXPECT_EQ(nan.maxValue, -999999999999.0);
    nan.updateRange(0, -3);  // nothing to range over
    EXPECT_EQ(nan.maxValue, 1);
    nan.updateValidCount();
    EXPECT_EQ(nan.count(), 0);

    const double gaps[] = {1, kNaN, 2, kNaN, kNaN};
    ZRXYDataSeries valid("v", 6, 5, keys, gaps);
    valid.updateRange();
    EXPECT_EQ(valid.minValue, 1);
    EXPECT_EQ(valid.maxIndex, 2);
    // The count is cut after the last value present, at index 2, which leaves 3. The gap at index
    // 1 stays inside.
    valid.updateValidCount();
    EXPECT_EQ(valid.count(), 3);

    struct MeanCase {
        std::vector<double> values;
        double mean;
    };
    // Gaps are not skipped: a single NaN makes the mean NaN, and so does an empty series.
    const MeanCase means[] = {{{}, kNaN}, {{1, 2, kNaN}, kNaN}, {{1, 2, 3}, 2}};
    for (const MeanCase& c : means) {
        ZRXYDataSeries s("m", 6, static_cast<std::int32_t>(c.values.size()), keys, c.values.data());
        if (std::isnan(c.mean)) EXPECT_TRUE(std::isnan(s.mean()));
        else EXPECT_EQ(s.mean(), c.mean);
    }

    const double cond[] = {1, 0, kNaN, -1};
    const double a[] = {10, 11, 12, 13};
    const double b[] = {20, 21, 22, 23};
    ZRXYDataSeries c("c", 6, 4, keys, cond), sa("a", 6, 4, keys, a), sb("b", 6, 4, keys, b);
    // A condition of 1 takes the value of the first series; 0, NaN and -1 take that of the second.
    std::unique_ptr<ZRXYDataSeries> chosen(c.select(sa, &sb));
    EXPECT_EQ(chosen->values[0], 10);
    EXPECT_EQ(chosen->values[1], 21);
    EXPECT_EQ(chosen->values[2], 22);
    EXPECT_EQ(chosen->values[3], 23);
    EXPECT_EQ(chosen->times[3], 4);
    // Without a second series the first one's value is used even where the condition is 0, as at
    // index 1.
    std::unique_ptr<ZRXYDataSeries> onlyA(c.select(sa, nullptr));
    EXPECT_EQ(onlyA->values[1], 11);

    // Overwrites the condition series, so it has to come after both selections. (10 + 20) / 2 = 15
    // and (13 + 23) / 2 = 18.
    c.assignAverage(sa, sb);
    EXPECT_EQ(c.values[0], 15);
    EXPECT_EQ(c.values[3], 18);
}

TEST(ChartSeriesXY, LowerBoundToleranceIsWiderThanTheBarSeries) {
    const std::int32_t keys[] = {100, 200};
    ZRXYDataSeries xy("x", 6, 2, keys, 1.0);
    auto bars = barsOf({{100, 1, 1, 1, 1, 1}, {200, 1, 1, 1, 1, 1}});
    // The same 4e-7 past the key still counts as on it here but as after it in the bar series.
    // Close to a key, an index found in one series may therefore be off by one in the other.
    EXPECT_EQ(xy.lowerBound(100 + 4e-7), 0);
    EXPECT_EQ(bars->lowerBound(100 + 4e-7), 1);
    EXPECT_EQ(xy.indexOf(200.0), 1);
}

TEST(ChartSeriesDoubleXY, RangeRefusalNearestIndexAndAccessors) {
    ZRDoubleXYDataSeries curve("skew", 16, 4);
    for (int i = 0; i < 4; ++i) curve.setAt(i, i * 10.0, 1.0 + i);
    // Has to exist before the first refusal so that it catches the report. As that comes once per
    // process, the count of 1 below also needs that no earlier test in the same process caused
    // one.
    platform::os::DebugCapture trace;
    curve.updateRange(0, 0);  // a one-point range is refused
    // Refused as well: the range runs past the four points and is not clamped as in the bar
    // series. The fields then hold the plain range 0 to 1.
    curve.updateRange(2, 9);
    int refusals = 0;
    for (const std::string& text : trace.texts()) refusals += text.find("[XYDS-RANGE]") != std::string::npos;
    EXPECT_EQ(refusals, 1);  // reported once per process
    EXPECT_EQ(curve.firstKey, 0);
    EXPECT_EQ(curve.lastKey, 1);
    EXPECT_EQ(curve.minValue, 0);
    EXPECT_EQ(curve.maxValue, 1);
    curve.updateRange();
    EXPECT_EQ(curve.firstKey, 0);
    EXPECT_EQ(curve.lastKey, 30);
    EXPECT_EQ(curve.minValue, 1);
    EXPECT_EQ(curve.maxValue, 4);

    // A point halfway has no fixed side: 15 goes down to index 1 and 25 up to index 3. Beyond the
    // ends the nearest end point is given.
    const std::pair<double, std::int32_t> nearest[] = {{-5, 0}, {15, 1}, {25, 3}, {35, 3}, {20, 2}};
    for (const auto& [x, expected] : nearest) EXPECT_EQ(curve.nearestIndex(x), expected) << x;
    ZRDoubleXYDataSeries empty("e", 16, 0);
    EXPECT_EQ(empty.nearestIndex(1), -1);
    EXPECT_EQ(empty.count(), 0);

    // timeAt cuts the x to a whole number, 12, so the exact place has to be read with xAt. An
    // index without a point gives 0 from timeAt and valueAt and does not throw.
    curve.setAt(1, 12.9, 2);
    EXPECT_EQ(curve.timeAt(1), 12);
    EXPECT_EQ(curve.timeAt(9), 0);
    EXPECT_EQ(curve.valueAt(-1), 0);
    EXPECT_EQ(curve.xAt(1), 12.9);
    EXPECT_EQ(curve.indexOf(30.0), 3);
    EXPECT_EQ(curve.firstValidIndex(), 0);
    std::unique_ptr<ZRDoubleXYDataSeries> copy(curve.clone());
    EXPECT_EQ(copy->count(), 4);
    EXPECT_EQ(copy->valueAt(3), 4);
    EXPECT_STREQ(copy->ownName, "skew");
    EXPECT_STREQ(copy->name, "");
}

// The series dumps are diagnostics: they reach the debug output (and the diagnostic log) and never
// standard output, which the program keeps quiet in normal use.
TEST(ChartSeriesDumps, TraderReadsNothingOnStandardOutput) {
    ZRDoubleXYDataSeries curve("ATM", 16, 2);
    auto bars = barsOf({{100, 1, 2, 0.5, 1.5, 10}, {200, 1, 2, 0.5, 1.5, 10}});
    ZRXYDataSeries line("kama", 16, 2);
    platform::os::DebugCapture trace;
    ::testing::internal::CaptureStdout();
    curve.dump();
    bars->dump();
    line.dump();
    // Ends the capture, so it comes after the last dump; text written later would not be part of
    // it.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_TRUE(trace.contains("DataSerial: ATM 16")) << trace.joined();
    // The curve was built with two points that were not set, so the dump shows NaN for x and
    // value.
    EXPECT_TRUE(trace.contains("1/2 nan, nan")) << trace.joined();
    EXPECT_TRUE(trace.contains("1/2 ")) << trace.joined();
}
