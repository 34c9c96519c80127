// The chart model's series: which series a period reads, the visible window kept inside the data,
// the bars loaded per period, combinations built from their legs, the shared spread download and
// the display series of a renko chart.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cmath>
#include <mutex>

#include "app/backtest_tick.h"
#include "app/backtest_tick_frame.h"
#include "app/frontend_tasks.h"
#include "app/http_client.h"
#include "app/https_test_server.h"
#include "backend/backend_bootstrap.h"
#include "chart/model/spread_series_cache.h"
#include "chart_model_fixture.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "support/poll_for.h"

namespace chart_model_test {
namespace {

using chart::model::SpreadSeriesCache;

// Series are compared by address, because several of them hold the same single bar and comparing
// contents could not tell them apart.
TEST(ChartModelSeries, PeriodLookupPicksTheSeriesOfTheLongerOrShorterPeriod) {
  ZRContractStatistics model(nullptr);
  model.displaySeries = minuteBars({1, 2});
  model.series5s = minuteBars({1}, 2);
  model.series15s = minuteBars({1}, 4);
  model.series1m = minuteBars({1}, 6);
  model.series5m = minuteBars({1}, 8);
  model.series15m = minuteBars({1}, 10);
  model.series30m = minuteBars({1}, 11);
  // The bricks exist in every case, so the rows with render type 0 also show that their mere
  // presence does not get them chosen.
  model.renkoBuilder.bricks = minuteBars({1}, 6);
  const ZROHLCDataSerial* display = model.displaySeries.get();
  // A minute or longer period has its own series only when it is longer than the chart's: chart 2
  // asking 6 gets series1m, chart 8 asking 6 the display series. Periods 2 and 4 get their seconds
  // series even from chart 6. Where no series fits, as for 16, the display series answers, or the
  // bricks when the render type is 2.
  struct Case {
    int32_t chart, asked, renderType;
    const ZROHLCDataSerial* expected;
  } cases[] = {
      {6, 6, 0, display},
      {6, 0, 0, display},
      {8, 6, 0, display},  // 6 is not longer than 8
      {2, 6, 0, model.series1m.get()},
      {2, 8, 0, model.series5m.get()},
      {2, 10, 0, model.series15m.get()},
      {2, 11, 0, model.series30m.get()},
      {6, 2, 0, model.series5s.get()},
      {6, 4, 0, model.series15s.get()},
      {6, 16, 0, display},
      {6, 16, 2, model.renkoBuilder.bricks.get()},
      {8, 3, 2, model.renkoBuilder.bricks.get()},
  };
  for (const Case& c : cases) {
    model.periodType = c.chart;
    model.chartRenderType = c.renderType;
    EXPECT_EQ(model.getSeriesForPeriod(c.asked), c.expected) << c.chart << " asks " << c.asked;
  }
}

// Begin and end count bars back from the newest, which is 0, so in 100 bars the oldest is 99. With
// the first 30 bars invalid, the oldest usable index is 30 and begin stops at 99 - 30 = 69. End
// lands at most at begin - 1, which is -1 when begin is 0; without bars both become 0.
TEST(ChartModelSeries, VisibleWindowIsKeptInsideTheBars) {
  struct Case {
    int32_t bars, firstValid, begin, end;
    int32_t wantBegin, wantEnd;
  } cases[] = {
      {100, 0, 180, 0, 99, 0},
      {100, 0, 180, 150, 99, 98},  // end after begin: one bar before it
      {100, 0, 0, 0, 0, -1},       // the window is the last bar only
      {100, 0, 50, 60, 50, 49},
      {100, 0, 1, 5, 1, 0},
      {100, 30, 180, 0, 69, 0},  // not before the first valid bar
      {100, 0, -5, -7, 0, -1},
      {0, 0, 180, 4, 0, 0},
  };
  for (const Case& c : cases) {
    // A new model for each case, because the clamp remembers the window that was asked for and
    // would carry it into the next row.
    ZRContractStatistics model(nullptr);
    std::vector<double> closes(static_cast<std::size_t>(c.bars), 10.0);
    // A NaN close marks a bar as not valid yet; these stand at the oldest end of the series.
    for (int32_t i = 0; i < c.firstValid; ++i) closes[static_cast<std::size_t>(i)] = std::nan("");
    model.displaySeries = minuteBars(closes);
    model.dataSerialBegin = c.begin;
    model.dataSerialEnd = c.end;
    model.clampVisibleWindow();
    EXPECT_EQ(model.dataSerialBegin, c.wantBegin) << c.bars << " bars, " << c.begin << ".." << c.end;
    EXPECT_EQ(model.dataSerialEnd, c.wantEnd) << c.bars << " bars, " << c.begin << ".." << c.end;
  }
}

// A chart whose first bars are its ticks' (the history still on its way) shows the history when it
// comes: the window the few bars cut short widens again to what was asked, and is saved as asked.
TEST(ChartModelSeries, AWindowCutShortByFewBarsWidensAgainWhenTheHistoryComes) {
  ZRContractStatistics model(nullptr);
  model.dataSerialBegin = 180;
  model.dataSerialEnd = 0;
  // With one bar the oldest offset is 0, so the clamp overwrites the 180 in dataSerialBegin. The
  // wish for 180 has to survive somewhere other than in that field.
  model.displaySeries = minuteBars({10.0});
  model.clampVisibleWindow();
  EXPECT_EQ(model.dataSerialBegin, 0) << "one bar: the window is that bar";
  model.displaySeries = minuteBars(std::vector<double>(300, 10.0));
  model.clampVisibleWindow();
  EXPECT_EQ(model.dataSerialBegin, 180) << "the 180 bars asked for, not the last bar alone";
  // The user's own zoom on the longer series stands, and is not widened later.
  model.dataSerialBegin = 40;
  // 40 already fits the 300 bars, so this clamp has nothing to cut, but it must take 40 as the new
  // wish. Otherwise the 400 bars that follow would bring the 180 back.
  model.clampVisibleWindow();
  model.displaySeries = minuteBars(std::vector<double>(400, 10.0));
  model.clampVisibleWindow();
  EXPECT_EQ(model.dataSerialBegin, 40);
}

// A positive count moves towards older bars, and both ends move by the same amount so the window
// keeps its width. From 20..3, -5 is cut to -3 because end may not pass 0, giving 17..0. From
// 180..0, 1000 is cut to 119 because begin stops at 300 - 1 = 299, giving 299..119.
TEST(ChartModelSeries, ScrollingStopsAtTheNewestAndTheOldestBar) {
  ZRContractStatistics model(nullptr);
  // Just the base series is set, so the limit on scrolling back comes from its bar count and not
  // from the display series.
  model.baseSeries = minuteBars(std::vector<double>(300, 5.0));
  struct Case {
    int32_t begin, end, n, wantBegin, wantEnd;
  } cases[] = {
      {20, 3, -5, 17, 0},
      {20, 0, -5, 20, 0},
      {180, 0, 1000, 299, 119},
      {299, 100, 1, 299, 100},
      {100, 10, 7, 107, 17},
  };
  for (const Case& c : cases) {
    model.dataSerialBegin = c.begin;
    model.dataSerialEnd = c.end;
    model.scrollBars(c.n);
    EXPECT_EQ(model.dataSerialBegin, c.wantBegin) << c.begin << " by " << c.n;
    EXPECT_EQ(model.dataSerialEnd, c.wantEnd) << c.begin << " by " << c.n;
  }
}

TEST_F(ChartModelTest, MinuteChartResamplesItsStudyPeriodsFromTheMinuteBars) {
  auto rb = future("rb2410");
  writeBars(*rb, 6, *minuteBars(std::vector<double>(40, 3500.0)));
  auto model = modelShowing(*rb, 6);
  ASSERT_TRUE(model->baseSeries && model->displaySeries && model->series1m);
  EXPECT_EQ(model->baseSeries->count(), 40);
  EXPECT_EQ(model->displaySeries->count(), 40);
  // The bars pointer refers to the display series itself, so it has to be set again whenever that
  // series is replaced.
  EXPECT_EQ(model->bars, model->displaySeries.get());
  ASSERT_TRUE(model->series5m && model->series15m && model->series30m && model->seriesDay);
  // The forty bars run from 09:01 to 09:40 and a bar's time is its end: 09:01 to 09:05 make one
  // five-minute bar, so there are 8. Grouping by start time would split them into 9. Fifteen
  // minutes gives 15 + 15 + 10, thirty gives 30 + 10, and the unfinished last group counts as a
  // bar.
  EXPECT_EQ(model->series5m->count(), 8);
  EXPECT_EQ(model->series15m->count(), 3);
  EXPECT_EQ(model->series30m->count(), 2);
  EXPECT_EQ(model->seriesDay->count(), 1);
  EXPECT_FALSE(model->series15s);
  // 180 bars back on 40 bars: the window opens at the first bar.
  EXPECT_EQ(model->dataSerialBegin, 39);
  // The offsets from the newest bar turn into indexes: 40 - 1 - 39 = 0 for the first visible bar
  // and 40 - 1 - 0 = 39 for the last.
  EXPECT_EQ(model->visibleFirst, 0);
  EXPECT_EQ(model->visibleLast, 39);
}

TEST_F(ChartModelTest, FifteenSecondChartReloadsItsFifteenSecondBarsAndAMinuteChartKeepsThem) {
  auto rb = future("rb2411");
  // Rounding down to a multiple of 15 and adding 5 puts the thirty bars at 5, 10, 15 and so on up
  // to 150 seconds after a boundary, three to each group. Starting on the boundary itself would
  // leave the first bar alone in a group and give 11.
  const int32_t start = (static_cast<int32_t>(nowSeconds()) - 3600) / 15 * 15 + 5;  // 10 whole 15-second bars
  // The bars are stored under period 2 while the chart below shows period 4, so its fifteen-second
  // bars have to be put together from five-second ones.
  writeBars(*rb, 2, *minuteBars(std::vector<double>(30, 3600.0), 2, start, 5));
  auto model = modelShowing(*rb, 4);
  ASSERT_TRUE(model->series15s);
  EXPECT_EQ(model->series15s->count(), 10);
  const ZROHLCDataSerial* kept = model->series15s.get();
  model->periodType = 6;
  std::lock_guard lock(model->seriesMutex);
  model->reloadSeries();
  // The same address means the reload left the object in place; an equal count would also pass if
  // the series had been built again.
  EXPECT_EQ(model->series15s.get(), kept);
}

TEST_F(ChartModelTest, SecondsChartKeepsOnlyTheBarsOfTheLastFourWeeks) {
  auto rb = future("rb2412");
  const int32_t now = static_cast<int32_t>(nowSeconds());
  auto bars = std::make_unique<ZROHLCDataSerial>("s5", 2, 4);
  // 40 days and one day lie well to either side of a cutoff about four weeks back, so two bars
  // remain whatever the weekday on which the test runs.
  const int32_t times[] = {now - 60 * 86400, now - 40 * 86400, now - 86400, now - 600};
  for (int32_t i = 0; i < 4; ++i) bars->setBar(i, times[i], 10, 11, 9, 10, 1);
  writeBars(*rb, 2, *bars);
  auto model = modelShowing(*rb, 2);
  ASSERT_TRUE(model->baseSeries);
  const int64_t cutoff = fourWeeksBackMonday(28800);
  ASSERT_EQ(model->baseSeries->count(), 2);
  EXPECT_GE(model->baseSeries->timeAt(0), cutoff);
  // The study series are not cut.
  ASSERT_TRUE(model->series5s);
  EXPECT_EQ(model->series5s->count(), 4);
}

// A combination of two legs known to the tables of exchange kind 1.
class ChartModelCombination : public ChartModelTest {
 protected:
  // Leg A is bought, one lot at multiplier 10; leg B is sold, two lots at multiplier 5. The price
  // modes decide where the chart's bars come from: with 0 and 0 or 1 and 0 the tests expect the
  // legs' stored bars, with 1 and 2 a spread download. Without secondKnown, cbB is missing from
  // the tables although the combination still names it.
  std::unique_ptr<ZRContract> combination(int32_t modeA, int32_t modeB, bool secondKnown = true) {
    add(1, "cbA", 2, 10);
    if (secondKnown) add(1, "cbB", 2, 5);
    auto combo = std::make_unique<ZRContract>("SP cbA&cbB", 2);
    combo->exchange_type = 1;
    combo->isMultiLeg = true;
    // Empties the leg list first, so that it holds exactly the two legs added below and legList[1]
    // is cbB.
    combo->clearLegs();
    std::snprintf(combo->contractName, sizeof combo->contractName, "spread");
    const struct {
      const char* code;
      int32_t direction, lots, mode;
    } legs[] = {{"cbA", 1, 1, modeA}, {"cbB", -1, 2, modeB}};
    for (const auto& l : legs) {
      auto leg = std::make_unique<tillerbay::ZRContractLeg>();
      std::snprintf(leg->contract, sizeof leg->contract, "%s", l.code);
      leg->contractType = 2;
      leg->direction = l.direction;
      leg->num = l.lots;
      leg->priceMode = l.mode;
      combo->addLeg(std::move(leg));
    }
    return combo;
  }
};

TEST_F(ChartModelCombination, LegsBarsMakeTheSpreadWeightedByMultiplierAndLots) {
  auto combo = combination(0, 0);
  ZRContract a("cbA", 2), b("cbB", 2);
  // The exchange kind is part of the key writeBars stores under, so it has to equal the kind the
  // legs are entered with in the tables.
  a.exchange_type = b.exchange_type = 1;
  writeBars(a, 6, *minuteBars({100, 102, 104}));
  auto legB = minuteBars({40, 41, 42});
  writeBars(b, 6, *legB);
  auto model = modelShowing(*combo, 6);
  ASSERT_TRUE(model->baseSeries);
  ASSERT_EQ(model->baseSeries->count(), 3);
  ASSERT_EQ(model->barSeriesList.size(), 2u);
  // close = a x 1 x 10/10 - b x 2 x 5/10; volume = a's + b's x 5/10 truncated.
  const double closes[] = {100 - 40, 102 - 41, 104 - 42};
  const int32_t volumes[] = {10 + 5, 11 + 5, 12 + 6};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(model->baseSeries->closes[i], closes[i]) << i;
    EXPECT_EQ(model->baseSeries->volumes[i], volumes[i]) << i;
  }
  // Loading also leaves each leg's latest close on the shown contract's leg; for cbB that is the
  // 42 of its last bar.
  EXPECT_DOUBLE_EQ(model->shownContract()->legList[1]->price, 42);
}

TEST_F(ChartModelCombination, MixedPriceModesTakeTheLegsBarsAndAnUnknownLegGivesNoBars) {
  ZRContract a("cbA", 2), b("cbB", 2);
  a.exchange_type = b.exchange_type = 1;
  writeBars(a, 6, *minuteBars({100, 102}));
  writeBars(b, 6, *minuteBars({40, 41}));
  // Leg A by its bid, leg B by the last price (a spread maker's legs): the chart keeps its bars.
  auto mixed = combination(1, 0);
  const auto shown = modelShowing(*mixed, 6);
  ASSERT_TRUE(shown->baseSeries);
  ASSERT_EQ(shown->baseSeries->count(), 2);
  EXPECT_DOUBLE_EQ(shown->baseSeries->closes[1], 102 - 41);
  EXPECT_FALSE(shown->isDownloading);
  // The combination above has already entered cbB, so the tables must be emptied for secondKnown =
  // false to mean anything. Both legs' bars stay on disk, so it is the missing table entry that
  // leaves the chart without bars.
  tillerbay::resetFrontendContractTables();
  auto unknown = combination(0, 0, false);
  EXPECT_FALSE(modelShowing(*unknown, 6)->baseSeries);
}

TEST_F(ChartModelCombination, SpreadOfTwoChartsIsDownloadedOnceAndAFailureIsRetriedAfterAMinute) {
  std::atomic<int64_t> clock{1'700'000'000};
  SpreadSeriesCache::instance().setClock([&] { return clock.load(); });
  std::mutex gate;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> fetches{0};
  // The fetcher runs on a thread of its own and waits at the gate, which keeps the download
  // running until both charts have asked for it. Without the gate it could fail before the second
  // chart asks, and that chart would find no download to join.
  SpreadSeriesCache::instance().setTickFetcher([&](const std::string&, BacktestTickSet&) {
    ++fetches;
    std::unique_lock lock(gate);
    opened.wait(lock, [&] { return open; });
    return false;  // the service has no ticks
  });
  auto combo = combination(1, 2);
  auto first = modelShowing(*combo, 6);
  auto second = modelShowing(*combo, 6);
  EXPECT_TRUE(first->isDownloading);
  EXPECT_TRUE(second->isDownloading);
  EXPECT_FALSE(first->baseSeries);
  EXPECT_FALSE(first->displaySeries);
  EXPECT_EQ(SpreadSeriesCache::instance().downloadsStarted(), 1);
  {
    std::lock_guard lock(gate);
    open = true;
  }
  opened.notify_all();
  // A failed download shows as neither downloading nor holding a series. Asking again while the
  // clock stands still starts no new download, so polling leaves the counts below unchanged.
  const auto downloadEnded = [&] {
    auto retry = SpreadSeriesCache::instance().seriesFor(chart::model::spreadRequestOf(*combo), 6);
    return !retry.downloading && !retry.series;
  };
  ASSERT_TRUE(pollFor(downloadEnded));
  EXPECT_EQ(fetches.load(), 1);  // the first leg failed: the second is not asked

  // The clock moves only here, so the failure is dated 1,700,000,000: at 59 seconds a new chart
  // starts nothing, at exactly 60 it starts the second download.
  clock += 59;
  modelShowing(*combo, 6);
  EXPECT_EQ(SpreadSeriesCache::instance().downloadsStarted(), 1);
  clock += 1;
  // The gate has stayed open since the first round, so the retry's fetch fails without waiting.
  modelShowing(*combo, 6);
  EXPECT_EQ(SpreadSeriesCache::instance().downloadsStarted(), 2);
  // The retry has ended (and left the fetcher) before the gate goes.
  ASSERT_TRUE(pollFor(downloadEnded));
  EXPECT_EQ(fetches.load(), 2);
}

TEST_F(ChartModelCombination, DownloadedSpreadIsServedToEveryChartFromTheCache) {
  std::atomic<int> fetches{0};
  SpreadSeriesCache::instance().setTickFetcher([&](const std::string& code, BacktestTickSet& set) {
    ++fetches;
    const float base = code == "cbA" ? 100.0f : 40.0f;
    // The time is written as clock digits with milliseconds, hence a minute adds 100000 and not
    // 60000. For k = 13 it is 90001000 + 100000 + 5000 = 90106000, or 09:01:06.
    for (int k = 0; k < 24; ++k)  // two minutes of five-second ticks from 09:00:01
      set.ticks.push_back(BacktestTick{20240506, 90001000 + (k / 12) * 100000 + (k % 12) * 5000, base, base + 1, 1, 1});
    set.ok = true;
    return true;
  });
  auto combo = combination(1, 2);
  auto first = modelShowing(*combo, 2);
  EXPECT_TRUE(first->isDownloading);
  // The download fills the cache and not the model that asked for it, so new models are made
  // afterwards to see the series.
  ASSERT_TRUE(pollFor([&] { return SpreadSeriesCache::instance().seriesFor(chart::model::spreadRequestOf(*combo), 2).series != nullptr; }));
  EXPECT_EQ(fetches.load(), 2);
  auto fiveSeconds = modelShowing(*combo, 2);
  auto minute = modelShowing(*combo, 6);
  ASSERT_TRUE(fiveSeconds->baseSeries);
  ASSERT_TRUE(minute->baseSeries);
  // Both periods come from one set of ticks: the fetch count stays at two, one for each leg,
  // although the second chart asks for minutes.
  EXPECT_GT(fiveSeconds->baseSeries->count(), minute->baseSeries->count());
  EXPECT_GE(minute->baseSeries->count(), 1);
  EXPECT_EQ(SpreadSeriesCache::instance().downloadsStarted(), 1);
  EXPECT_EQ(fetches.load(), 2);
}

// A pane whose model tells a real window when a download ends; the window counts what it was told.
class WindowPane : public TestPane {
 public:
  class Window : public platform::ui::Window {
   public:
    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override {
      // Counts the message and still passes it on, so the window otherwise behaves as usual.
      if (m == chart::model::kSpreadDownloadEnded) ++downloadsEnded;
      return defWindowProc(m, w, l);
    }
    int downloadsEnded = 0;
  };
  WindowPane() {
    // The static makes the class register once for the process, although a test creates two of
    // these panes.
    static const bool registered = platform::ui::RegisterClass(platform::ui::WNDCLASS{"KsChartModelPane", 0, nullptr, nullptr});
    (void)registered;
    window_.create("KsChartModelPane", u"chart", platform::ui::WS_POPUP, 0, platform::ui::RECT{0, 0, 100, 100}, nullptr);
  }
  ~WindowPane() override { window_.destroyWindow(); }
  platform::ui::HWND window() const override { return window_.hwnd(); }
  int downloadsEnded() const { return window_.downloadsEnded; }

 private:
  Window window_;
};

TEST_F(ChartModelCombination, SpreadOfTwoChartsComesFromTheDataServiceOnceAndAFailureIsRetriedAfterAMinute) {
  platform::ui::testing::StartOffscreen();
  test_http::HttpsTestServer server(dir.str());
  setHttpCaFile(server.caFile());
  // The hosts are a setting of the whole process, so the old ones are kept here and put back at
  // the end.
  const WebServiceHosts hosts = webServiceHosts();
  setWebServiceHosts({"https://api.invalid", "", server.base()});
  std::atomic<bool> serviceDown{true};
  server.route("/api/v1/btk/tick", [&](const test_http::Request& r) {
    if (serviceDown) return test_http::Reply::text(503, "busy");
    // The ampersand after the code makes the match cover the whole parameter value, so a longer
    // code beginning with cbA would not count as leg A.
    const float base = r.target.find("contract=cbA&") != std::string::npos ? 100.0f : 40.0f;
    std::vector<BacktestTick> ticks;
    for (int k = 0; k < 24; ++k)  // two minutes of five-second ticks from 09:00:01
      ticks.push_back(BacktestTick{20240506, 90001000 + (k / 12) * 100000 + (k % 12) * 5000, base, base + 1, 1, 1});
    return test_http::Reply::text(200, test_http::tickFrame(ticks, 24), "application/octet-stream");
  });
  std::atomic<int64_t> clock{1'700'000'000};
  SpreadSeriesCache::instance().setClock([&] { return clock.load(); });
  // Declared before the models, so the windows are still there when the models that point to their
  // panes are destroyed.
  WindowPane firstPane, secondPane;
  ASSERT_NE(firstPane.window(), nullptr);
  auto combo = combination(1, 2);
  // Unlike modelShowing this takes the pane to use and stops after the reload: the test reads the
  // base series, for which no formulas or calculation are needed.
  const auto showing = [&](WindowPane& owner) {
    auto model = std::make_unique<ZRContractStatistics>(&owner);
    model->periodType = 6;
    model->setShownContract(combo.get());
    std::lock_guard lock(model->seriesMutex);
    model->reloadSeries();
    return model;
  };
  // What the pane does with 3127: reload the chart and clear the flag.
  const auto reload = [](ZRContractStatistics& model) {
    std::lock_guard lock(model.seriesMutex);
    // The flag is cleared before the reload because the reload sets it again when a download is
    // running or starts; clearing it afterwards would lose that.
    model.isDownloading = false;
    model.reloadSeries();
  };
  const auto askedFor = [&](const char* code) {
    int n = 0;
    for (const test_http::Request& r : server.requests()) n += r.target.find(std::string("contract=") + code + "&") != std::string::npos;
    return n;
  };

  // The service is down: the first leg's download fails and the first chart's window is told.
  auto first = showing(firstPane);
  auto second = showing(secondPane);
  EXPECT_TRUE(first->isDownloading);
  EXPECT_TRUE(second->isDownloading);
  // The end of the download arrives as a window message, so the test has to pump messages while it
  // waits, here for up to 30 seconds.
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return firstPane.downloadsEnded() == 1; }, 30000));
  EXPECT_EQ(SpreadSeriesCache::instance().downloadsStarted(), 1);
  EXPECT_EQ(askedFor("cbA"), 1);
  EXPECT_EQ(askedFor("cbB"), 0);  // the first leg failed: the second is not asked
  reload(*first);
  EXPECT_FALSE(first->baseSeries);
  EXPECT_FALSE(first->isDownloading) << "no new download within the minute";

  // The service is back; 59 seconds on nothing is asked, 60 seconds on the download runs again.
  serviceDown = false;
  // The service answers again by now, so it is the minute since the failure that holds the
  // download back, not another failed request.
  clock += 59;
  reload(*first);
  EXPECT_FALSE(first->isDownloading);
  clock += 1;
  reload(*first);
  EXPECT_TRUE(first->isDownloading);
  // The second chart joins the download the first has just started, which is why the count of
  // started downloads stays at 2.
  reload(*second);
  EXPECT_TRUE(second->isDownloading);
  EXPECT_EQ(SpreadSeriesCache::instance().downloadsStarted(), 2);
  ASSERT_TRUE(platform::ui::testing::PumpUntil([&] { return firstPane.downloadsEnded() == 2; }, 30000));
  EXPECT_EQ(secondPane.downloadsEnded(), 0) << "only the chart that started the download is told";
  // cbA was asked once in the failed round and once in the good one, cbB in the good one alone;
  // together these are the 3 requests counted at the end.
  EXPECT_EQ(askedFor("cbA"), 2);
  EXPECT_EQ(askedFor("cbB"), 1);

  // Both charts show the same spread from the one download.
  reload(*first);
  reload(*second);
  for (ZRContractStatistics* model : {first.get(), second.get()}) {
    ASSERT_TRUE(model->baseSeries);
    EXPECT_GE(model->baseSeries->count(), 1);
    EXPECT_FALSE(model->isDownloading);
  }
  EXPECT_EQ(first->baseSeries->count(), second->baseSeries->count());
  EXPECT_DOUBLE_EQ(first->baseSeries->closes[0], second->baseSeries->closes[0]);
  EXPECT_EQ(server.requestCount(), 3u);
  setWebServiceHosts(hosts);
  setHttpCaFile({});
  server.stop();
  // The task threads that fetched end here, and with them the TLS library's state of each thread.
  qk_frontend_tasks::stopAll();
  qk_frontend_tasks::resetForTest();
}

TEST_F(ChartModelTest, RenkoChartShowsBricksOrItsSourceBars) {
  auto rb = future("rb2501", 10, 1);
  std::vector<double> closes;
  // The closes climb by 2 a bar from 3500 to 3558. That is less than the renkoTick of 5 set below,
  // so the bricks are expected to be fewer than the 30 bars.
  for (int i = 0; i < 30; ++i) closes.push_back(3500 + i * 2);
  writeBars(*rb, 6, *minuteBars(closes));
  auto model = modelShowing(*rb, 6);
  // The model was loaded and calculated as an ordinary bar chart; after the switch a recalculation
  // alone makes the bricks from the bars already in memory.
  model->chartRenderType = 2;
  model->renkoTick = 5;
  std::lock_guard lock(model->seriesMutex);
  model->calculateAll(false);
  ASSERT_TRUE(model->renkoBuilder.bricks);
  ASSERT_TRUE(model->displaySeries);
  EXPECT_EQ(model->displaySeries->count(), model->renkoBuilder.bricks->count());
  EXPECT_GT(model->displaySeries->count(), 1);
  EXPECT_LT(model->displaySeries->count(), 30);
  // The window was fitted to 30 bars before, so it has to be fitted again to the shorter brick
  // series or its indexes would run past the end.
  EXPECT_GE(model->visibleFirst, 0);
  EXPECT_LE(model->visibleLast, model->displaySeries->count() - 1);

  // The render type stays 2, so this flag by itself swaps the display series from the bricks back
  // to the 30 source bars.
  model->isShowRenkoOriginKLine = true;
  model->calculateAll(false);
  EXPECT_EQ(model->displaySeries->count(), 30);
  EXPECT_STREQ(model->displaySeries->name, "originK");
}

}  // namespace
}  // namespace chart_model_test
