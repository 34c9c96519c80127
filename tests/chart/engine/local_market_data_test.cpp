// The local market-data service over a small sample written into the test's folder: two earlier days
// of minute bars and two tick days with night sessions, replayed from Monday 2026-12-14. The replay's
// position is published as the paper market-data adapter publishes it while it plays.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "broker/tick_map.h"
#include "app/md_http_client.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/local_market_data.h"
#include "core/china_time.h"
#include "os_test_dir.h"
#include "paperctp/sample_calendar.h"

namespace {

using tillerbay::LocalMarketData;
using tillerbay::SessionRules;

// With the holiday list emptied, tick day 1 is replayed on Tuesday 20261215, and the two history
// days fall on the trading days before Monday: Thursday the 10th and Friday the 11th.
constexpr int kFirstReplayDay = 20261214;  // a Monday
// Two replays, as two adapters that played the sample one after the other.
const char kReplay = 'a', kReplayAgain = 'b';

// China wall clock of December 2026.
std::int64_t dec(int day, int h, int m, int s = 0) { return makeTimeAtZone(2026, 12, day, h, m, s, 28800); }

// One replay line in short form. Only the last price varies by tick; tickLine derives the bid, ask
// and high from it, so a checked value shows which line it was read from.
struct Tick {
    const char* code;
    const char* time;
    int ms;
    double last;
    int volume;  // cumulative of the trading day
};

// A line of the 40-column replay format with the fields the service reads.
std::string tickLine(int sampleDay, const Tick& t) {
    // Columns not set below stay "0". The deeper bid and ask levels are among them, which the
    // snapshot test relies on when it expects a zero second level.
    std::vector<std::string> c(40, "0");
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", v);
        return std::string(b);
    };
    c[1] = t.code;
    c[3] = std::to_string(sampleDay);
    c[4] = t.time;
    c[5] = std::to_string(t.ms);
    c[6] = num(t.last);
    c[7] = std::to_string(t.volume);
    c[23] = num(t.last - 1);  // bid
    c[13] = num(t.last + 1);  // ask
    c[28] = "3";              // bid volume
    c[18] = "4";              // ask volume
    c[8] = num(3490);         // open
    // The high moves with the price while the open and low stay fixed: a last price of 3512 gives
    // 3532, so the snapshot's high reveals the tick it came from.
    c[9] = num(t.last + 20);  // high
    c[10] = num(3480);        // low
    c[33] = num(3850);        // upper limit
    c[34] = num(3150);        // lower limit
    c[35] = "121227";         // open interest
    c[39] = num(3500);        // previous settlement
    std::string line;
    // The comma goes before every column but the first, so the line has 39 commas and no trailing
    // one.
    for (std::size_t i = 0; i < c.size(); ++i) line += (i ? "," : "") + c[i];
    return line;
}

class LocalMarketDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The holiday list belongs to the process, not to the fixture. Emptied, it leaves weekends
        // as the only gaps, which all expected replay dates assume.
        paperCTP::setTradingHolidays({});
        folder = dir.path() / "paperctp";
        std::filesystem::create_directories(folder / "history_m1");
        // The manifest ties the sample to the replay calendar: 20240606 and 20240607 become
        // December 10 and 11, and 20240610 and 20240611 become December 14 and 15.
        write("sample.json",
              R"({"seed":1,"history_days":[20240606,20240607],"tick_days":[{"day":20240610,"file":"ticks_20240610.csv"},)"
              R"({"day":20240611,"file":"ticks_20240611.csv"}],"night_products":["rb","au"]})");
        // Thursday's day session, then Friday's trading day: its night (Thursday evening) before its day.
        write("history_m1/rb2905.csv",
              "20240606,09:00,3400,3405,3398,3402,100,1000\n"
              "20240606,14:59,3410,3412,3409,3411,50,1000\n"
              "20240607,21:00,3420,3425,3419,3424,30,1000\n"
              "20240607,09:00,3430,3431,3429,3430,40,1000\n");
        // Lines stand in trading-day order, so 21:00 precedes 09:00. The cumulative volumes of
        // rb2905 run 10, 15, 20, 26, 30 across both sessions; the bar volumes expected below are
        // differences of these.
        writeTicks(20240610, {{"rb2905", "21:00:05", 0, 3500, 10},
                              {"rb2905", "21:00:30", 500, 3502, 15},
                              {"rb2905", "09:00:05", 0, 3510, 20},
                              {"m2409", "09:00:06", 0, 3000, 7},
                              {"i2905", "09:00:08", 0, 800, 12},
                              {"rb2905", "09:00:10", 0, 3512, 26},
                              {"rb2905", "09:01:05", 0, 3508, 30}});
        // The cumulative volume restarts at 5 here, below the 30 that ended the day before. The
        // au2412 tick at 00:30 lies past midnight, within a night session that closes at 02:30.
        writeTicks(20240611, {{"rb2905", "21:00:05", 0, 3520, 5},
                              {"au2412", "00:30:00", 0, 560, 2},
                              {"rb2905", "09:00:05", 0, 3525, 9}});
        service = std::make_unique<LocalMarketData>(folder.string(), [](const std::string& code) {
            SessionRules r;
            r.dayClose = 1500;
            // rfind with position 0 is a prefix test, so au contracts close at 02:30 and every
            // other code in the sample at 23:00.
            r.nightClose = code.rfind("au", 0) == 0 ? 230 : 2300;
            return r;
        });
    }
    // Replay positions are process-wide and outlive the fixture. Both keys are cleared, whichever
    // the test used, so that the next test starts without a played position.
    void TearDown() override {
        paperCTP::clearReplayPosition(&kReplay);
        paperCTP::clearReplayPosition(&kReplayAgain);
    }

    void write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    void writeTicks(int day, std::vector<Tick> ticks) {
        std::ofstream out(folder / ("ticks_" + std::to_string(day) + ".csv"));
        for (const Tick& t : ticks) out << tickLine(day, t) << "\n";
    }
    // The replay (`replay`, as the adapter that plays it) on tick day `index`, its last played tick at
    // `lastTick` (+ ms).
    static void playedUpTo(int index, std::int64_t lastTick, int ms = 0, bool finished = false,
                           const void* replay = &kReplay) {
        paperCTP::ReplayPosition p;
        p.sampleDayIndex = index;
        p.sampleDayCount = 2;
        p.firstReplayDay = kFirstReplayDay;
        // The replay day follows from the index by trading days, not calendar days: index 0 gives
        // 20261214 and index 1 gives 20261215.
        p.replayDay = paperCTP::shiftTradingDays(kFirstReplayDay, index);
        p.lastTickSecondsUtc = lastTick;
        p.lastTickMs = ms;
        p.finished = finished;
        paperCTP::publishReplayPosition(replay, p);
        paperCTP::publishReplayTick(replay, lastTick, ms);
    }
    static std::vector<std::int64_t> timesOf(const KlineBarSeries& s) {
        std::vector<std::int64_t> t;
        for (const KlineBar& b : s.bars) t.push_back(b.time);
        return t;
    }

    // Members are destroyed in reverse order, so the service goes before the directory object
    // whose files it reads.
    OsTestDir dir;
    std::filesystem::path folder;
    std::unique_ptr<LocalMarketData> service;
};

TEST_F(LocalMarketDataTest, MinuteBarsJoinTheHistoryAndThePlayedTicksOnTheReplayCalendar) {
    // The replay stops at 09:00:10, so the rb2905 tick at 09:01:05 is still ahead and no 09:02 bar
    // may appear.
    playedUpTo(0, dec(14, 9, 0, 10));
    const auto bars = service->fetchKlineBars("rb2905", 6, 0, 4);
    ASSERT_TRUE(bars.has_value());
    EXPECT_EQ(bars->periodCode, 6);
    EXPECT_EQ(bars->zoneOffset, 28800);
    // Bars are keyed by their closing minute, as a chart keys its live ticks; the sample's Thursday and
    // Friday are replayed on the 10th and the 11th, Friday's night session on Thursday evening.
    EXPECT_EQ(timesOf(*bars), (std::vector<std::int64_t>{dec(10, 9, 1), dec(10, 15, 0), dec(10, 21, 1), dec(11, 9, 1),
                                                         dec(11, 21, 1), dec(14, 9, 1)}));
    const KlineBar& night = bars->bars[4];
    EXPECT_DOUBLE_EQ(night.open, 3500);
    EXPECT_DOUBLE_EQ(night.close, 3502);
    // The first tick of a trading day counts with its whole cumulative volume: 10 at 21:00:05 plus
    // 5 more at 21:00:30 make 15.
    EXPECT_EQ(night.volume, 15);
    const KlineBar& morning = bars->bars[5];
    EXPECT_DOUBLE_EQ(morning.open, 3510);
    EXPECT_DOUBLE_EQ(morning.high, 3512);
    // The count runs on from the night session: 20 - 15 for the first morning tick and 26 - 20 for
    // the second make 11.
    EXPECT_EQ(morning.volume, 11) << "the volume traded since the tick before";
    const KlineBar& history = bars->bars[0];
    EXPECT_DOUBLE_EQ(history.open, 3400);
    EXPECT_DOUBLE_EQ(history.high, 3405);
    EXPECT_DOUBLE_EQ(history.low, 3398);
    EXPECT_DOUBLE_EQ(history.close, 3402);
    EXPECT_EQ(history.volume, 100);
}

TEST_F(LocalMarketDataTest, TicksTheReplayHasNotPlayedAreNeverServed) {
    // One millisecond short of the 09:00:10 tick, so the limit is checked to the millisecond and
    // not just to the second.
    playedUpTo(0, dec(14, 9, 0, 9), 999);
    auto bars = service->fetchKlineBars("rb2905", 6, 0, 4);
    ASSERT_TRUE(bars.has_value());
    EXPECT_DOUBLE_EQ(bars->bars.back().close, 3510) << "09:00:10 is not played yet";
    EXPECT_FALSE(service->fetchKlineBars("au2412", 6, 0, 4).has_value()) << "au2412 trades only on the next day";

    // The same service is asked again after the position moved, so what it read for the first call
    // must not freeze the answer.
    playedUpTo(0, dec(14, 9, 1, 5));
    bars = service->fetchKlineBars("rb2905", 6, 0, 4);
    ASSERT_TRUE(bars.has_value());
    EXPECT_EQ(bars->bars.back().time, dec(14, 9, 2)) << "the read goes on as the replay plays";
    // The 09:01 bar closed at 3510 in the first read. The 09:00:10 tick, played since, has now
    // moved its close to 3512.
    EXPECT_DOUBLE_EQ(bars->bars[bars->size() - 2].close, 3512);

    // A replay started again from its first tick serves its history alone.
    paperCTP::clearReplayPosition(&kReplay);
    // The old position is cleared first, so the new replay, with no tick played, is the only one
    // published. The last bar left is then the history's Friday morning.
    playedUpTo(0, 0, 0, false, &kReplayAgain);
    bars = service->fetchKlineBars("rb2905", 6, 0, 4);
    ASSERT_TRUE(bars.has_value());
    EXPECT_EQ(bars->bars.back().time, dec(11, 9, 1));
}

TEST_F(LocalMarketDataTest, TheNightSessionComesBeforeTheDaySessionOfItsTradingDay) {
    // The finished flag opens both tick days in full, although the last tick time is 0.
    playedUpTo(1, 0, 0, true);
    // The begin is a calendar time: midnight on Monday cuts off the Friday 21:01 bar, although
    // that bar belongs to Monday's trading day.
    const auto bars = service->fetchKlineBars("rb2905", 6, dec(14, 0, 0), 4);
    ASSERT_TRUE(bars.has_value());
    EXPECT_EQ(timesOf(*bars), (std::vector<std::int64_t>{dec(14, 9, 1), dec(14, 9, 2), dec(14, 21, 1), dec(15, 9, 1)}));
    EXPECT_EQ(bars->bars[2].volume, 5) << "the new trading day's volume starts again";

    const auto au = service->fetchKlineBars("au2412", 6, 0, 4);
    ASSERT_TRUE(au.has_value());
    EXPECT_EQ(timesOf(*au), std::vector<std::int64_t>{dec(15, 0, 31)}) << "after midnight: the next calendar day";

    const auto days = service->fetchKlineBars("rb2905", 16, 0, 4);
    ASSERT_TRUE(days.has_value());
    EXPECT_EQ(timesOf(*days), (std::vector<std::int64_t>{dec(10, 0, 0), dec(11, 0, 0), dec(14, 0, 0), dec(15, 0, 0)}))
        << "a day bar is a trading day";
    EXPECT_DOUBLE_EQ(days->bars[1].open, 3420) << "Friday opens with its night session";
    EXPECT_DOUBLE_EQ(days->bars[1].close, 3430);
    // The night's 30 and the morning's 40 make 70. The night traded on Thursday evening, yet it
    // counts for Friday.
    EXPECT_EQ(days->bars[1].volume, 70);
}

TEST_F(LocalMarketDataTest, EachBaseSeriesAndTheLongerPeriodsMadeFromThem) {
    playedUpTo(1, 0, 0, true);
    const auto sec5 = service->fetchKlineBars("rb2905", 2, 0, 4);
    ASSERT_TRUE(sec5.has_value());
    EXPECT_EQ(sec5->periodCode, 2);
    // A tick on a boundary opens the next bar: 21:00:05 falls in the bar that closes at 21:00:10.
    EXPECT_EQ(sec5->bars.front().time, dec(11, 21, 0, 10)) << "5-second bars come from ticks alone";
    // The seven rb2905 ticks of the two days lie in seven different 5-second steps, so each makes
    // a bar of its own.
    EXPECT_EQ(sec5->size(), 7u);

    const auto sec10 = service->fetchKlineBars("rb2905", 3, 0, 4);
    ASSERT_TRUE(sec10.has_value());
    EXPECT_EQ(sec10->periodCode, 3);
    EXPECT_LE(sec10->size(), sec5->size());

    const auto min5 = service->fetchKlineBars("rb2905", 8, 0, 4);
    ASSERT_TRUE(min5.has_value());
    EXPECT_EQ(min5->periodCode, 8);
    // Times are UTC seconds, but the zone offset of 28800 is a multiple of 300, so whole five
    // minutes in China are whole five minutes here too.
    for (const KlineBar& b : min5->bars) EXPECT_EQ(b.time % 300, 0) << b.time;
    std::int64_t volume = 0;
    for (const KlineBar& b : min5->bars) volume += b.volume;
    // The four history bars give 220 lots. Each tick day adds its last cumulative volume, 30 and
    // 9, because its first tick counts from zero; the sum is 259.
    EXPECT_EQ(volume, 100 + 50 + 30 + 40 + 30 + 9) << "resampling keeps every traded lot";

    const auto weeks = service->fetchKlineBars("rb2905", 17, 0, 4);
    ASSERT_TRUE(weeks.has_value());
    // December 10 and 11 form one week, 14 and 15 the next. Friday evening's ticks count for
    // Monday and so belong to the second week.
    EXPECT_EQ(weeks->size(), 2u);

    for (int code : {0, 1, 5, 19, 21, -1})
        EXPECT_FALSE(service->fetchKlineBars("rb2905", code, 0, 4).has_value()) << "code " << code << " is not served";
    EXPECT_FALSE(service->fetchKlineBars("zz9999", 6, 0, 4).has_value());
    EXPECT_FALSE(service->fetchKlineBars("rb2905", 6, dec(16, 0, 0), 4).has_value()) << "nothing from the begin on";
}

TEST_F(LocalMarketDataTest, SnapshotsCarryTheDaysOpenHighLowAndLimits) {
    playedUpTo(0, dec(14, 9, 0, 10));
    std::vector<tillerbay::MarketSnapshotRecord> out;
    // The empty and the unknown code are skipped without failing the call, and the found contracts
    // keep the order of the request.
    ASSERT_TRUE(service->fetchMarketSnapshots({"rb2905", "", "zz9999", "m2409"}, out));
    ASSERT_EQ(out.size(), 2u) << "contracts without a played tick are left out";
    const auto& rb = out[0];
    EXPECT_STREQ(rb.code, "rb2905");
    EXPECT_DOUBLE_EQ(rb.lastPrice, 3512) << "the latest played tick, not the 09:01 one";
    EXPECT_DOUBLE_EQ(rb.open, 3490);
    EXPECT_DOUBLE_EQ(rb.high, 3532);
    EXPECT_DOUBLE_EQ(rb.low, 3480);
    EXPECT_DOUBLE_EQ(rb.upperLimitPrice, 3850);
    EXPECT_DOUBLE_EQ(rb.lowerLimitPrice, 3150);
    EXPECT_DOUBLE_EQ(rb.preSettlementPrice, 3500);
    EXPECT_DOUBLE_EQ(rb.bidPrice, 3511);
    EXPECT_DOUBLE_EQ(rb.askPrice, 3513);
    // A snapshot carries the day's cumulative volume as the tick states it, unlike a bar, which
    // holds the difference.
    EXPECT_EQ(rb.volume, 26);
    EXPECT_EQ(rb.timeOfDay, 9 * 3600 + 10);
    EXPECT_DOUBLE_EQ(rb.bidPrices2To5[0], 0) << "an empty level is no price";
    EXPECT_STREQ(out[1].code, "m2409");

    EXPECT_FALSE(service->fetchMarketSnapshots({}, out));
    EXPECT_FALSE(service->fetchMarketSnapshots({"zz9999"}, out));
    // The first call left two records in the vector, so a failed request must not leave old
    // snapshots behind.
    EXPECT_TRUE(out.empty());
}

TEST_F(LocalMarketDataTest, ANewerTickInTheTickMapGivesTheSnapshotItsPrices) {
    playedUpTo(0, dec(14, 9, 0, 10));
    // i2905 is this test's own: the tick maps are the process's (and an earlier back end's shut-down may
    // have stopped their publishing).
    const std::uint8_t stopped = tickPublishStopped.exchange(0);
    // The destructor puts the flag back even when a failed ASSERT leaves the test early.
    struct Restore {
        std::uint8_t value;
        ~Restore() { tickPublishStopped.store(value); }
    } restore{stopped};
    TickMap& map = frontendTickMaps[4];
    ASSERT_NE(register_contract(map, "i2905"), nullptr);
    QKTick tick{};
    std::snprintf(tick.instrumentId, sizeof tick.instrumentId, "i2905");
    tick.lastPrice = 830;
    tick.bidPrice1 = 829;
    tick.askPrice1 = 831;
    tick.volume = 40;
    // At 09:00:30 this tick is newer than the sample's last i2905 tick at 09:00:08, which is what
    // lets its prices replace the sample's.
    tick.receiveTimeSec = dec(14, 9, 0, 30);
    map.publish(tick);

    std::vector<tillerbay::MarketSnapshotRecord> out;
    ASSERT_TRUE(service->fetchMarketSnapshots({"i2905"}, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(out[0].lastPrice, 830);
    EXPECT_DOUBLE_EQ(out[0].askPrice, 831);
    EXPECT_EQ(out[0].volume, 40);
    EXPECT_DOUBLE_EQ(out[0].open, 3490) << "the day's open stays the sample's";
    // The sample's high is 800 + 20 = 820, so a last price of 830 lifts it.
    EXPECT_DOUBLE_EQ(out[0].high, 830) << "the newer price raises the high";
    EXPECT_DOUBLE_EQ(out[0].upperLimitPrice, 3850);
}

TEST_F(LocalMarketDataTest, BacktestTicksAreThePlayedBidsAndAsksByReplayTradingDay) {
    playedUpTo(1, dec(14, 21, 0, 5));
    BacktestTickSet set;
    ASSERT_TRUE(service->fetchBacktestTicks("rb2905", 0, 0, set));
    EXPECT_TRUE(set.ok);
    // Five ticks from Monday's trading day, played in full, and one from Tuesday's, whose night
    // session has just begun.
    ASSERT_EQ(set.ticks.size(), 6u);
    EXPECT_EQ(set.ticks[0].tradingDay, 20261214);
    EXPECT_EQ(set.ticks[0].time, 210005000);
    // The time packs hours, minutes, seconds and milliseconds into one number: 21:00:30 and 500 ms
    // become 210030500.
    EXPECT_EQ(set.ticks[1].time, 210030500);
    EXPECT_FLOAT_EQ(set.ticks[0].bid, 3499);
    EXPECT_FLOAT_EQ(set.ticks[0].ask, 3501);
    EXPECT_EQ(set.ticks[0].bidVolume, 3);
    EXPECT_EQ(set.ticks[0].askVolume, 4);
    EXPECT_EQ(set.ticks[5].tradingDay, 20261215) << "the next day's night tick, just played";

    // The bounds are replay trading days, not sample days, and both ends count. The set is filled
    // anew, so the six earlier ticks are gone.
    ASSERT_TRUE(service->fetchBacktestTicks("rb2905", 20261215, 20261215, set));
    EXPECT_EQ(set.ticks.size(), 1u);
    EXPECT_FALSE(service->fetchBacktestTicks("", 0, 0, set));
}

TEST_F(LocalMarketDataTest, TheInstalledServiceFillsTheDiskCacheThroughTheChartsRefresh) {
    playedUpTo(0, dec(14, 9, 1, 5));
    tillerbay::KlineDiskCache cache;
    cache.setRoot(dir.str());
    // Ownership passes to the shared pointer and the fixture's service is null from here on. The
    // earlier source is kept so that the end of the test can put it back.
    const auto previous = installMarketDataSource(std::shared_ptr<MarketDataSource>(service.release()));
    const KlineContractRef rb{"rb2905", 2, 4};
    // The cache holds a bar of each series already, so the refresh asks from it on (five minutes back).
    for (const auto& [period, time] : {std::pair{6, dec(10, 9, 1)}, std::pair{2, dec(11, 21, 0, 10)}}) {
        KlineBarSeries seed;
        seed.periodCode = period;
        // All prices are 1, far from the sample's, so a cached bar that was not replaced would
        // show at once.
        seed.bars.push_back(KlineBar{time, 1, 1, 1, 1, 1});
        cache.appendLastRecordToDisk(rb, period, seed);
    }
    refreshKlineCache(cache, rb, 6, false);
    const auto minutes = cache.loadSeries(rb, 6);
    ASSERT_TRUE(minutes.has_value());
    // The six bars known at 09:00:10 plus the 09:02 bar that the 09:01:05 tick opens.
    EXPECT_EQ(minutes->size(), 7u);
    EXPECT_EQ(minutes->bars.back().time, dec(14, 9, 2));
    EXPECT_DOUBLE_EQ(minutes->bars.front().open, 3400) << "the served bar replaced the cached one";
    // A 5-second chart of a future takes 5-second bars, stored as its own series.
    refreshKlineCache(cache, rb, 2, false);
    const auto seconds = cache.loadSeries(rb, 2);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_EQ(seconds->size(), 5u);
    installMarketDataSource(previous);
}

TEST(LocalMarketDataWithoutSample, AnswersNothing) {
    OsTestDir dir;
    // The folder is never created and no session rules are given; all three requests must still
    // answer false or empty.
    LocalMarketData service((dir.path() / "paperctp").string(), nullptr);
    std::vector<tillerbay::MarketSnapshotRecord> out;
    BacktestTickSet set;
    EXPECT_FALSE(service.fetchKlineBars("zz2905", 6, 0, 4).has_value());
    EXPECT_FALSE(service.fetchMarketSnapshots({"zz2905"}, out));
    EXPECT_FALSE(service.fetchBacktestTicks("zz2905", 0, 0, set));
}

TEST_F(LocalMarketDataTest, WithoutTheManifestTheFilesTheReplayPlaysAreTheDays) {
    // The service was built while the manifest existed, so this also expects that the manifest is
    // not held from construction.
    std::filesystem::remove(folder / "sample.json");
    playedUpTo(0, dec(14, 9, 0, 10));
    EXPECT_FALSE(service->fetchKlineBars("rb2905", 6, 0, 4).has_value()) << "no manifest and no replayed file";

    // A file chosen in the replay pane, outside the sample's folder: its played ticks are the bars.
    const std::filesystem::path chosen = dir.path() / "chosen.csv";
    std::filesystem::copy_file(folder / "ticks_20240610.csv", chosen);
    paperCTP::publishReplayFiles(&kReplay, {chosen.string()});
    playedUpTo(0, dec(14, 9, 0, 10));
    const auto bars = service->fetchKlineBars("rb2905", 6, 0, 4);
    ASSERT_TRUE(bars.has_value());
    EXPECT_EQ(timesOf(*bars), (std::vector<std::int64_t>{dec(11, 21, 1), dec(14, 9, 1)})) << "no earlier bars";
    EXPECT_DOUBLE_EQ(bars->bars.back().close, 3512);

    // The pane's file rewritten and the replay started again on it: read afresh, not where it stood.
    std::filesystem::remove(chosen);
    {
        std::ofstream out(chosen);
        out << tickLine(20240610, {"rb2905", "09:05:01", 0, 3600, 3}) << "\n";
    }
    // The path is the same as before, so only this new publication and the file's content tell the
    // service that its earlier reading is out of date.
    paperCTP::publishReplayFiles(&kReplay, {chosen.string()});
    playedUpTo(0, dec(14, 9, 5, 1));
    const auto again = service->fetchKlineBars("rb2905", 6, 0, 4);
    ASSERT_TRUE(again.has_value());
    // The new file holds a single tick at 09:05:01. Bars kept from the first reading would show up
    // here as extra times.
    EXPECT_EQ(timesOf(*again), std::vector<std::int64_t>{dec(14, 9, 6)});
    EXPECT_DOUBLE_EQ(again->bars.back().close, 3600);

    paperCTP::clearReplayPosition(&kReplay);
    EXPECT_TRUE(paperCTP::replayFiles().empty()) << "the files go with the replay";
}

TEST(SampleFirstReplayDay, ThePositionElseTheReplaysClockElseToday) {
    paperCTP::setTradingHolidays({});
    paperCTP::ReplayPosition published;
    published.firstReplayDay = 20261215;
    // The clock alone would give 20261214, so the 15th can only come from the published position.
    EXPECT_EQ(tillerbay::sampleFirstReplayDay(published, dec(14, 10, 0)), 20261215) << "the published position wins";
    const struct {
        std::int64_t clock;
        int day;
    } cases[] = {
        {dec(14, 10, 0), 20261214},   // Monday's day session
        {dec(11, 21, 30), 20261214},  // Friday evening: Monday's night session
        {dec(12, 11, 0), 20261214},   // Saturday: the next trading day
    };
    for (const auto& c : cases) EXPECT_EQ(tillerbay::sampleFirstReplayDay({}, c.clock), c.day) << c.clock;
    // With neither position nor clock the result depends on the date of the run, so the test
    // checks only that it is a trading day.
    EXPECT_TRUE(paperCTP::isTradingDay(tillerbay::sampleFirstReplayDay({}, 0))) << "no replay: today's trading day";
}

TEST(HistoryMinuteLine, ReadsTheSampleFormatAndRefusesOthers) {
    int day = 0, hhmm = 0;
    tillerbay::SampleMinuteBar bar;
    // The trailing carriage return, as left by getline on a file with Windows line ends, must not
    // spoil the last field.
    ASSERT_TRUE(tillerbay::parseHistoryMinuteLine("20240606,21:05,3400,3405,3398,3402,100,1000\r", day, hhmm, bar));
    EXPECT_EQ(day, 20240606);
    EXPECT_EQ(hhmm, 2105);
    EXPECT_EQ(bar.volume, 100);
    // In order: an empty line, seven fields, hour 25, a high of 3390 below the open of 3400, a
    // negative volume and a ninth field.
    for (const char* bad : {"", "20240606,21:05,3400,3405,3398,3402,100", "20240606,25:00,1,1,1,1,1,1",
                            "20240606,09:00,3400,3390,3398,3402,100,1000", "20240606,09:00,1,1,1,1,-5,1",
                            "20240606,09:00,1,1,1,1,1,1,extra"})
        EXPECT_FALSE(tillerbay::parseHistoryMinuteLine(bad, day, hhmm, bar)) << bad;
}

}  // namespace
