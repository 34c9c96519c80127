/*
 * Checks the trading-day arithmetic behind option expiries: day counts over 252, the half-day
 * floor, the previous trading day and the loading of the closures table. Apart from the loading
 * test, the cases take the shipped table as given, and it is shared by the whole process. The
 * loading test replaces that table, so it must load the shipped file again before it ends, or
 * later counts and the size check would depend on test order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/china_time.h"
#include "options/pricing/trading_days.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"

namespace {

using options::tradingYearFraction;
using options::yearFractionToExpiry;

std::int64_t chinaTime(int y, int mo, int d, int h, int mi) { return makeTimeAtZone(y, mo, d, h, mi, 0, kChinaZoneOffset); }

TEST(TradingDays, ShippedTableHoldsEveryClosure) {
    const auto table = options::marketHolidays();
    ASSERT_EQ(table.size(), 108u);
    EXPECT_EQ(table.front(), 20230101);
    EXPECT_EQ(table.back(), 20261007);
    EXPECT_TRUE(options::isMarketHoliday(20250131));
    EXPECT_FALSE(options::isMarketHoliday(20250127));
}

// The count leaves out the start date and includes the end date: from Friday 20250124 to Monday
// 20250127 is one day, the Monday. An end on or before the start gives 0.
TEST(TradingDays, CountsWeekdaysOutsideClosures) {
    struct Case {
        int from, to, days;
    } cases[] = {
        {20250124, 20250210, 5},  // Spring Festival 2025: 01-27, then 02-05 .. 02-07 and 02-10
        {20240208, 20240217, 0},  // inside the 2024 closure
        {20250125, 20250127, 1},  // a start on a weekend is excluded anyway
        {20250124, 20250127, 1},
        {20250128, 20250206, 2},  // a start on a closure likewise
        {20261008, 20261016, 6},  // past the last closure every weekday counts
        {20250210, 20250210, 0},  // not after the start
        {20250210, 20250207, 0},
        {20230102, 20230103, 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(tradingYearFraction(c.from, c.to), c.days / 252.0) << c.from << " -> " << c.to;
    }
}

TEST(TradingDays, ExpiryTimesMapToChinaDaysAndFloorAtHalfADay) {
    // Half a trading day, 0.5 / 252. It is the result when expiry is still ahead but no trading
    // day is counted, so only an expiry reached or passed gives 0.
    const double half = 1.0 / 504;
    struct Case {
        std::int64_t from, to;
        double expected;
    } cases[] = {
        {chinaTime(2025, 3, 3, 9, 0), chinaTime(2025, 3, 3, 15, 0), half},  // expires later the same day
        {chinaTime(2025, 3, 3, 15, 0), chinaTime(2025, 3, 3, 15, 0), 0.0},  // equal times
        {chinaTime(2025, 3, 4, 9, 0), chinaTime(2025, 3, 3, 15, 0), 0.0},   // expired
        {chinaTime(2024, 2, 8, 10, 0), chinaTime(2024, 2, 17, 15, 0), half},  // only closures between
        {chinaTime(2025, 3, 3, 9, 0), chinaTime(2025, 3, 7, 15, 0), 4 / 252.0},
        // 16:30 UTC is the next China day, 15:59 UTC still the same one.
        {makeTimeAtZone(2025, 3, 3, 16, 30, 0, 0), chinaTime(2025, 3, 4, 15, 0), half},
        {makeTimeAtZone(2025, 3, 3, 15, 59, 0, 0), chinaTime(2025, 3, 4, 15, 0), 1 / 252.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(yearFractionToExpiry(c.from, c.to), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(TradingDays, PreviousTradingDaySkipsWeekendsAndClosures) {
    EXPECT_EQ(options::previousTradingDay(20250310), 20250307);  // a Monday: the Friday before
    // The walk back from 02-05 passes 02-04 to 01-28 and stops at Monday 01-27, a trading day.
    EXPECT_EQ(options::previousTradingDay(20250205), 20250127);  // after the Spring Festival closure
    EXPECT_EQ(options::previousTradingDay(20250305), 20250304);
}

TEST(TradingDays, CountPastTheTableIsTraced) {
    platform::os::DebugCapture capture;
    // Only the trace matters here: the range ends after 20261007, the table's last date.
    tradingYearFraction(20270104, 20270108);
    EXPECT_TRUE(capture.contains("[HOLIDAYS]"));
    // Without this the first call's message would still be captured and fail the check below.
    capture.clear();
    tradingYearFraction(20260104, 20260108);
    EXPECT_FALSE(capture.contains("[HOLIDAYS]"));
}

TEST(TradingDays, BadClosuresFileIsRefusedAndKeepsTheTable) {
    // The process id keeps test processes running at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ks_options_holidays_" + std::to_string(platform::os::currentProcessId()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"20250101\n2025013\n", ":2: \"2025013\" is not a yyyymmdd date"},
        {"20250101\n20250230\n", ":2: \"20250230\" is not a yyyymmdd date"},
        {"# closures\n20250102\n20250101\n", ":3: \"20250101\" is not after the date before it"},
        {"20250101\nabcdefgh\n", ":2: \"abcdefgh\" is not a yyyymmdd date"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = dir / "bad.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load reads it.
        std::ofstream(path) << c.text;
        std::string error;
        EXPECT_FALSE(options::loadMarketHolidaysFile(path.string(), &error));
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        // Each bad file starts with a valid date, so this also shows that nothing is taken over
        // from a file refused part way.
        EXPECT_EQ(options::marketHolidays().size(), 108u);
    }
    std::string error;
    EXPECT_FALSE(options::loadMarketHolidaysFile((dir / "missing.txt").string(), &error));
    EXPECT_NE(error.find("does not open"), std::string::npos);
    // A good file replaces the table; the shipped one is put back for the other tests.
    std::ofstream(dir / "good.txt") << "# one closure\n\n20270105\r\n";
    ASSERT_TRUE(options::loadMarketHolidaysFile((dir / "good.txt").string(), &error));
    // Monday 01-04 to Friday 01-08 is five weekdays; the loaded closure on 01-05 leaves four.
    EXPECT_DOUBLE_EQ(tradingYearFraction(20270103, 20270108), 4 / 252.0);
    ASSERT_TRUE(options::loadMarketHolidaysFile(std::string(KS_SOURCE_DIR) + "/data/market_holidays.txt", &error));
    std::filesystem::remove_all(dir);
}

}  // namespace
