// The date and category axes: China-time calendar rows whatever the machine's zone, incremental
// rebinding, the slot geometry with its degenerate cases, the granularity choice and the labels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "chart/engine/axes/zr_category_axis.h"
#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"

namespace {

using namespace chart::engine;
using platform::gfx::RectF;
using tillerbay::ZROHLCDataSerial;

// Bar i gets the time start + i * step, in seconds. The sums must fit 32 bits: the longest series
// here, 4001 daily bars from 1700000000, ends at 2045600000, below the limit of 2147483647. With n
// = 0 the series is empty.
std::unique_ptr<ZROHLCDataSerial> barsEvery(int32_t start, int32_t step, int32_t n) {
  std::vector<int32_t> times(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) times[static_cast<size_t>(i)] = start + i * step;
  return std::make_unique<ZROHLCDataSerial>("t", 0, n, times.data());
}

// The machine's zone for the length of a test.
class ZoneScope {
 public:
  // The old value is copied into a string because the pointer from getenv may not survive setenv.
  // had_ tells a variable that was unset from one set to an empty string, so the destructor can
  // restore either state. The zone belongs to the process, so scopes must not overlap across
  // threads.
  explicit ZoneScope(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (had_) ::setenv("TZ", old_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

// 1700000000 is 22:13:20 UTC on Tuesday 14 November 2023. Eight hours more give 06:13:20 on
// Wednesday the 15th, so a conversion that used UTC or the local zone would miss both the day and
// the hour. Weekdays count from Sunday as 0.
TEST(ChartAxisDate, RowsAreChinaTimeWhateverTheMachineZone) {
  for (const char* tz : {"UTC", "America/New_York"}) {
    ZoneScope zone(tz);
    auto bars = barsEvery(1700000000, 60, 3);
    ZRDateAxis axis(bars.get(), 0, 2);
    ASSERT_EQ(axis.rowCount, 3) << tz;
    const DateRow& r = axis.dateRows[0];
    EXPECT_EQ(r.year, 2023) << tz;
    EXPECT_EQ(r.month, 11) << tz;
    EXPECT_EQ(r.day, 15) << tz;
    EXPECT_EQ(r.hour, 6) << tz;
    EXPECT_EQ(r.minute, 13) << tz;
    EXPECT_EQ(r.second, 20) << tz;
    EXPECT_EQ(r.weekday, 3) << tz;
  }
}

// Rows already converted are reused when the same series has only grown, which keeps the cost of a
// new bar independent of the history's length.
TEST(ChartAxisDate, RebindingAGrownSeriesConvertsOnlyItsNewBars) {
  auto bars = barsEvery(1700000000, 60, 10);
  ZRDateAxis axis(bars.get(), 0, 9);
  EXPECT_EQ(axis.rowsConvertedLastBind(), 10);
  ASSERT_TRUE(bars->reserve(11));
  bars->setBar(10, 1700000000 + 600, 1, 1, 1, 1, 1);
  // The window does not follow the series by itself: last is raised first, and bindSeries then
  // fills the entries from first to last. Bar 10 lies 600 seconds after the first, hence minute 13
  // + 10 = 23.
  axis.last = 10;
  axis.bindSeries(bars.get());
  EXPECT_EQ(axis.rowsConvertedLastBind(), 1);
  EXPECT_EQ(axis.visibleCount, 11);
  EXPECT_EQ(axis.dateRows[10].minute, 23);
  auto shorter = barsEvery(1700000000, 60, 4);
  // The window still ends at 10 when this series of four bars is bound, so bindSeries must pull
  // last back to 3.
  axis.bindSeries(shorter.get());
  EXPECT_EQ(axis.rowsConvertedLastBind(), 4) << "another series rebuilds every row";
  EXPECT_EQ(axis.last, 3) << "the window is clamped to the series";
}

// The model replaces its bars and the new series is built where the old one was (the allocator gives
// the address back): the axis takes it for another series, not for the old one grown, and converts
// all of its rows; bound again, the released one maps nothing.
TEST(ChartAxisDate, ASeriesBuiltWhereTheReleasedOneWasIsAnotherSeries) {
  // Building both series in this one block makes the reuse of the address certain instead of
  // leaving it to the allocator. Placement new requires the explicit destructor calls.
  alignas(ZROHLCDataSerial) unsigned char place[sizeof(ZROHLCDataSerial)];
  const std::vector<int32_t> before = {1700000000, 1700000060, 1700000120};
  auto* old = new (place) ZROHLCDataSerial("t", 0, 3, before.data());
  ZRDateAxis axis(old, 0, 2);
  old->~ZROHLCDataSerial();
  const RectF rect{0, 0, 300, 100};
  EXPECT_TRUE(std::isnan(axis.timeToPixel(before[1], rect))) << "a released series maps nothing";
  EXPECT_EQ(axis.pixelToTime(150, rect), -1);

  // Four bars after three look just like a series grown by one bar. An axis that compared only
  // address and length would convert a single row and keep three old ones.
  const std::vector<int32_t> after = {1710000000, 1710003600, 1710007200, 1710010800};
  auto* again = new (place) ZROHLCDataSerial("t", 0, 4, after.data());
  ASSERT_EQ(static_cast<const void*>(again), static_cast<const void*>(place));
  axis.last = 3;
  axis.bindSeries(again);
  EXPECT_EQ(axis.rowsConvertedLastBind(), 4);
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(axis.dateRows[i].time, after[i]) << i;
  EXPECT_EQ(axis.visible.front().time, after.front());
  // Looking up a time must agree with going by index, which fails if the lookup still holds the
  // released series' times.
  EXPECT_FLOAT_EQ(axis.timeToPixel(after[2], rect), axis.indexToPixelDirect(2, rect));
  again->~ZROHLCDataSerial();
}

// With 120 px for 10 bars and two blank slots, a slot is 10 px wide and one blank lies on the
// left. A bar outside the window keeps its slot position: bar 25 is the 15th after bar 10 and
// lands at 160, beyond the right edge.
TEST(ChartAxisDate, SlotsPlaceBarsAtTheirLeftEdgeAndInvert) {
  auto bars = barsEvery(1000, 60, 100);
  auto axis = createDateAxis(bars.get(), 10, 19);
  const RectF rect{0, 0, 120, 50};
  // 10 bars plus two blank slots: 10 px each, bar 10 at 10.
  EXPECT_FLOAT_EQ(axis->timeToPixel(1000 + 10 * 60, rect), 10);
  EXPECT_FLOAT_EQ(axis->indexToPixelDirect(19, rect), 100);
  // Pixel 41 falls in slot 4; less the blank slot that is the fourth bar of the window, bar 13.
  EXPECT_EQ(axis->pixelToTime(41, rect), 1000 + 13 * 60);
  EXPECT_EQ(axis->pixelToTime(-500, rect), 1000 + 10 * 60) << "clamped to the window";
  EXPECT_EQ(axis->pixelToTime(5000, rect), 1000 + 19 * 60);
  // A key outside the window goes by the series' nearest bar.
  EXPECT_FLOAT_EQ(axis->timeToPixel(1000 + 25 * 60 + 10, rect), 10 + 15 * 10);
}

TEST(ChartAxisDate, DegenerateWindowsNeverDivideByZero) {
  auto bars = barsEvery(1000, 60, 5);
  const RectF rect{0, 0, 90, 50};
  // The single bar is tried at the start, middle and end of the series, so the result cannot
  // depend on its neighbours.
  for (int32_t first : {0, 2, 4}) {
    ZRDateAxis one(bars.get(), first, first);
    // One bar between two blank slots divides 90 px by 3, which puts it at 30. Without other bars
    // to choose from, pixel 77 reads as the same bar.
    one.leftBlank = one.rightBlank = 1;
    EXPECT_FLOAT_EQ(one.timeToPixel(1000 + first * 60, rect), 30) << "one bar sits at the start, first " << first;
    EXPECT_EQ(one.pixelToTime(77, rect), 1000 + first * 60);
  }
  auto empty = barsEvery(1000, 60, 0);
  // The window asks for bars 0 to 10 of an empty series. NaN and -1 are the answers a caller must
  // check for before using a position or a time.
  ZRDateAxis none(empty.get(), 0, 10);
  EXPECT_EQ(none.visibleCount, 0);
  EXPECT_TRUE(std::isnan(none.timeToPixel(1000, rect)));
  EXPECT_EQ(none.pixelToTime(10, rect), -1);
  none.buildTickLabels(nullptr, rect);
  // Drawing an axis without bars must accept the null target and still store its rectangle.
  none.draw(nullptr, RectF{0, 0, 90, 70}, rect);
  EXPECT_FLOAT_EQ(none.axisRect.bottom, 70);
  // Left and right are both 5, so there is no width to divide by; the answer is the time of the
  // first bar.
  ZRDateAxis zeroWidth(bars.get(), 0, 4);
  EXPECT_EQ(zeroWidth.pixelToTime(3, RectF{5, 0, 5, 10}), 1000);
}

// The series spans n - 1 steps, one less than its number of bars.
struct LabelCase {
  const char* what;
  int32_t start, step, n;
  float width;
  int32_t granularity;
};

// The span is weighed first: 120 hourly bars cover 119 hours, just short of five days, and get 12.
// From five days on, the room per bar decides. Six daily bars in 800 px get 16, but 41 bars in 300
// px have about 7 px each and move up to 17.
TEST(ChartAxisDate, GranularityFollowsSpanAndRoom) {
  const int32_t day = 86400;
  const LabelCase cases[] = {
      {"ten hours", 1700000000, 3600, 11, 800, 11},
      {"4 days 23 hours", 1700000000, 3600, 4 * 24 + 24, 800, 12},
      {"5 days, room for days", 1700000000, day, 6, 800, 16},
      {"40 days in 300 px", 1700000000, day, 41, 300, 17},
      {"100 days in 300 px", 1700000000, day, 101, 300, 18},
      {"1000 days in 300 px", 1700000000, day, 1001, 300, 19},
      {"2000 days in 300 px", 1700000000, day, 2001, 300, 20},
      {"4000 days in 300 px keeps the default", 1700000000, day, 4001, 300, 16},
  };
  for (const auto& c : cases) {
    auto bars = barsEvery(c.start, c.step, c.n);
    ZRDateAxis axis(bars.get(), 0, c.n - 1);
    axis.buildTickLabels(nullptr, RectF{0, 0, c.width, 40});
    EXPECT_EQ(axis.granularity, c.granularity) << c.what;
    // The choice is held in two places, which have to agree.
    EXPECT_EQ(axis.dateTickUnit.granularity, c.granularity) << c.what;
    // The first entry has no predecessor to show a change of day, month or year against, so it is
    // flagged and left without a label.
    EXPECT_FALSE(axis.visible[0].showLabel) << c.what;
    EXPECT_TRUE(axis.visible[0].firstEntry) << c.what;
  }
}

TEST(ChartAxisDate, LabelsByGranularity) {
  // 12 hourly bars from 19:00 China time: midnight is labelled with its day.
  auto hourly = barsEvery(1699959600, 3600, 12);
  // Eleven hours from first to last bar give granularity 12, one hour more than the span that gets
  // 11 in the test above. Entry 5 is midnight of the 15th.
  ZRDateAxis h(hourly.get(), 0, 11);
  h.buildTickLabels(nullptr, RectF{0, 0, 800, 40});
  ASSERT_EQ(h.granularity, 12);
  EXPECT_STREQ(h.visible[5].label, "15\xE6\x97\xA5");
  EXPECT_STREQ(h.visible[1].label, "20:00");
  EXPECT_EQ(h.visible[5].tickLength, 5);

  // Daily bars from 2023-10-28 (China time) across the month boundary.
  const int32_t oct28 = 1698422400;  // 2023-10-28 00:00 China time
  // Entry 4 is 1 November, where the month replaces the day number.
  auto daily = barsEvery(oct28, 86400, 8);
  ZRDateAxis d(daily.get(), 0, 7);
  d.buildTickLabels(nullptr, RectF{0, 0, 800, 40});
  ASSERT_EQ(d.granularity, 16);
  EXPECT_STREQ(d.visible[1].label, "29");
  EXPECT_STREQ(d.visible[4].label, "11\xE6\x9C\x88");
  EXPECT_TRUE(d.visible[4].showLabel);

  // Weekly room: only month changes carry text.
  auto weekly = barsEvery(oct28, 86400, 41);
  ZRDateAxis w(weekly.get(), 0, 40);
  w.buildTickLabels(nullptr, RectF{0, 0, 300, 40});
  ASSERT_EQ(w.granularity, 17);
  // The loop starts at 1 because the first entry has no label. The 41 days reach 7 December, so
  // the months change at entries 4 and 34.
  for (int32_t i = 1; i < w.visibleCount; ++i) {
    const DateEntry& e = w.visible[static_cast<size_t>(i)];
    EXPECT_EQ(e.showLabel, e.monthChanged) << i;
    if (!e.monthChanged) {
      EXPECT_STREQ(e.label, "") << i;
    }
  }

  // Granularity 19 labels as 20 does: years.
  auto years = barsEvery(oct28, 86400, 1001);
  ZRDateAxis y(years.get(), 0, 1000);
  y.buildTickLabels(nullptr, RectF{0, 0, 300, 40});
  ASSERT_EQ(y.granularity, 19);
  int labelled = 0;
  for (const DateEntry& e : y.visible)
    if (e.showLabel) {
      ++labelled;
      EXPECT_TRUE(e.yearChanged);
      EXPECT_NE(std::string(e.label).find("\xE5\xB9\xB4"), std::string::npos);
    }
  EXPECT_EQ(labelled, 3) << "2024, 2025 and 2026 begin";
}

// A few bars of a day or longer are labelled with their dates, never with the hour their keys hold;
// minute bars of the same short span keep their clock labels.
TEST(ChartAxisDate, ShortSpansAreLabelledAsTheirPeriodAsks) {
  const int32_t oct28 = 1698422400;  // 2023-10-28 00:00 China time
  const int32_t day = 86400;
  struct PeriodCase {
    const char* what;
    int32_t period, start, step, n;
    float width;
    int32_t granularity;
    std::vector<std::string> labels;  // of the entries after the first; "" where none is shown
  };
  // The period overrides the span: four daily bars cover only three days, which would otherwise
  // bring clock labels. The week bars start on 16 October and follow on the 23rd, the 30th and 6
  // November, so only the last carries a month. The month bars step by 31 days from 1 October and
  // reach 4 March without skipping a month. Numbers below 10 are padded with a space.
  const PeriodCase cases[] = {
      {"5-minute bars of an hour", tillerbay::PERIOD_M5, oct28 + 9 * 3600, 300, 13, 800, 11,
       {"", "", "", "", "", " 9:30", "", "", "", "", "", "10:00"}},
      {"four day bars", tillerbay::PERIOD_DAY, oct28, day, 4, 800, 16, {"29", "30", "31"}},
      {"four day bars across a month", tillerbay::PERIOD_DAY, oct28 + 2 * day, day, 4, 800, 16,
       {"31", "11\xE6\x9C\x88", " 2"}},
      {"a day bar and the next", tillerbay::PERIOD_DAY, oct28, day, 2, 800, 16, {"29"}},
      {"four week bars", tillerbay::PERIOD_WEEK, oct28 - 12 * day, 7 * day, 4, 300, 17, {"", "", "11\xE6\x9C\x88"}},
      {"six month bars", tillerbay::PERIOD_MONTH, 1696089600, 31 * day, 6, 300, 18,
       {"11\xE6\x9C\x88", "12\xE6\x9C\x88", " 1\xE6\x9C\x88", " 2\xE6\x9C\x88", " 3\xE6\x9C\x88"}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> times(static_cast<size_t>(c.n));
    for (int32_t i = 0; i < c.n; ++i) times[static_cast<size_t>(i)] = c.start + i * c.step;
    ZROHLCDataSerial bars("t", c.period, c.n, times.data());
    ZRDateAxis axis(&bars, 0, c.n - 1);
    axis.buildTickLabels(nullptr, RectF{0, 0, c.width, 40});
    EXPECT_EQ(axis.granularity, c.granularity) << c.what;
    // This must stop the test on a mismatch, since the loop below indexes labels by entry.
    ASSERT_EQ(static_cast<size_t>(axis.visibleCount), c.labels.size() + 1) << c.what;
    EXPECT_FALSE(axis.visible[0].showLabel) << c.what;
    for (size_t i = 1; i < axis.visible.size(); ++i) {
      const DateEntry& e = axis.visible[i];
      // A hidden label counts as empty, so text left in an entry that is not shown does not
      // matter.
      EXPECT_EQ(e.showLabel ? std::string(e.label) : std::string(), c.labels[i - 1]) << c.what << " bar " << i;
    }
  }
}

// The marks are kept while the entries, window and room stay: a scroll, a zoom or a resize marks them
// again exactly as an axis that never marked them does.
TEST(ChartAxisDate, KeptLabelsFollowAScrollAZoomAndAResize) {
  const int32_t oct28 = 1698422400;
  auto daily = barsEvery(oct28, 86400, 400);
  // Compares the reused axis with a new one built for the same window and width, so marks left
  // from an earlier state show up as a difference. The ASSERT leaves only this lambda, before the
  // loop could index past the shorter list.
  const auto expectSame = [&](const ZRDateAxis& kept, int32_t first, int32_t last, float width, const char* step) {
    ZRDateAxis fresh(daily.get(), first, last);
    fresh.buildTickLabels(nullptr, RectF{0, 0, width, 40});
    ASSERT_EQ(kept.visibleCount, fresh.visibleCount) << step;
    EXPECT_EQ(kept.granularity, fresh.granularity) << step;
    for (int32_t i = 0; i < fresh.visibleCount; ++i) {
      const DateEntry& a = kept.visible[static_cast<size_t>(i)];
      const DateEntry& b = fresh.visible[static_cast<size_t>(i)];
      EXPECT_EQ(a.time, b.time) << step << " " << i;
      EXPECT_EQ(a.showLabel, b.showLabel) << step << " " << i;
      EXPECT_EQ(a.showTick, b.showTick) << step << " " << i;
      EXPECT_EQ(a.tickLength, b.tickLength) << step << " " << i;
      EXPECT_STREQ(a.label, b.label) << step << " " << i;
    }
  };
  ZRDateAxis axis(daily.get(), 0, 40);
  axis.buildTickLabels(nullptr, RectF{0, 0, 2500, 40});
  axis.buildTickLabels(nullptr, RectF{0, 0, 2500, 40});  // unchanged: kept
  expectSame(axis, 0, 40, 2500, "unchanged");
  // The scrolled window again holds 41 bars at the same width, so marks kept by count and width
  // alone would be stale. The entries change only at bindSeries, which must follow the new first
  // and last.
  axis.first = 30;  // a scroll
  axis.last = 70;
  axis.bindSeries(daily.get());
  axis.buildTickLabels(nullptr, RectF{0, 0, 2500, 40});
  expectSame(axis, 30, 70, 2500, "scroll");
  // Only the room changes here, so no rebinding is needed: 41 bars drop from about 61 px each to
  // about 7.
  axis.buildTickLabels(nullptr, RectF{0, 0, 300, 40});  // a resize from daily to weekly room
  expectSame(axis, 30, 70, 300, "resize");
  axis.first = 0;  // a zoom out to monthly room
  axis.last = 150;
  axis.bindSeries(daily.get());
  axis.buildTickLabels(nullptr, RectF{0, 0, 300, 40});
  expectSame(axis, 0, 150, 300, "zoom");
}

// No categories give NaN, and one sits in the middle. With several, the first and last lie half a
// slot inside the edges.
TEST(ChartAxisCategory, PositionsAndLabelledCategories) {
  ZRCategoryAxis axis;
  const RectF rect{0, 0, 100, 50};
  EXPECT_TRUE(std::isnan(axis.categoryToPixel(0, rect)));
  axis.categories = {"3000"};
  EXPECT_FLOAT_EQ(axis.categoryToPixel(0, rect), 50) << "one category sits at the centre";
  axis.categories = {"a", "b", "c", "d", "e"};
  // 5 categories + one blank slot: 100 / 6 px each, from 100/12 to 100 - 100/12.
  EXPECT_NEAR(axis.categoryToPixel(0, rect), 100.0 / 12, 1e-4);
  EXPECT_NEAR(axis.categoryToPixel(4, rect), 100 - 100.0 / 12, 1e-4);
  // The argument is the most labels there is room for. Both ends are kept and the rest are spread
  // between them; room for more labels than categories simply labels them all.
  EXPECT_EQ(axis.labelledCategories(2), (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(axis.labelledCategories(3), (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(axis.labelledCategories(10), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  axis.categories.assign(11, "x");
  // Four labels over indices 0 to 10 are 10/3 apart. The positions 3.33 and 6.67 are cut to 3 and
  // 6, and the last one stays exactly 10.
  EXPECT_EQ(axis.labelledCategories(4), (std::vector<int32_t>{0, 3, 6, 10}));
  axis.clear();
  EXPECT_TRUE(axis.categories.empty());
}

}  // namespace
