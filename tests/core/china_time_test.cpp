#include "core/china_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <regex>

namespace {
// 2024-03-10 15:04:05 China time (a Sunday) = 07:04:05 UTC.
constexpr std::int32_t kSunday = 1710054245;
}  // namespace

TEST(ChinaTime, FormatsInChinaTimeWhateverTheMachineZone) {
    EXPECT_STREQ(formatDateTime(kSunday), "2024-03-10 15:04:05");
    EXPECT_STREQ(formatDate(kSunday), "2024-03-10");
    char buffer[11];
    EXPECT_STREQ(formatDateInto(kSunday, buffer), "2024-03-10");
    EXPECT_STREQ(formatMonthDayTime(kSunday), "03-10 15:04:05");
    EXPECT_STREQ(formatCompactDateTime(kSunday), "20240310150405");
    EXPECT_STREQ(formatDateYYYYMMDD(kSunday), "20240310");
    EXPECT_STREQ(formatTimeOfDay(kSunday), "15:04:05");
    // 16:00 UTC is already the next day in China.
    EXPECT_STREQ(formatDateTime(1710086400), "2024-03-11 00:00:00");
    EXPECT_STREQ(formatDateTime(0), "1970-01-01 08:00:00");
}

TEST(ChinaTime, NegativeInstantsFormatAsEmptyExceptTheEightDigitDate) {
    EXPECT_STREQ(formatDateTime(-1), "");
    EXPECT_STREQ(formatDate(-5), "");
    char buffer[11] = "x";
    EXPECT_STREQ(formatDateInto(-5, buffer), "");
    EXPECT_STREQ(formatMonthDayTime(-5), "");
    EXPECT_STREQ(formatCompactDateTime(-5), "");
    EXPECT_STREQ(formatTimeOfDay(-5), "");
    EXPECT_STREQ(formatDateYYYYMMDD(-5), "19700101");
}

TEST(ChinaTime, NoticeTimesPast2038StayWhole) {
    constexpr std::int64_t k2040 = 2'208'988'800;  // 2040-01-01 00:00:00 UTC
    EXPECT_STREQ(formatMonthDayTime(k2040 + 3'723), "01-01 09:02:03");
    EXPECT_STREQ(formatTimeOfDay(k2040 + 3'723), "09:02:03");
}

TEST(ChinaTime, ThreadBuffersBelongToEachFunction) {
    const char* a = formatDate(kSunday);
    const char* b = formatTimeOfDay(kSunday);
    EXPECT_STREQ(a, "2024-03-10");
    EXPECT_STREQ(b, "15:04:05");
}

TEST(ChinaTime, ParsesCompactAndIsoDates) {
    const std::int64_t march10 = 1710000000;  // 2024-03-10 00:00 China time
    EXPECT_EQ(parseCompactDate("20240310"), march10);
    EXPECT_EQ(parseCompactDate("202435"), parseCompactDate("20240305"));
    EXPECT_EQ(parseCompactDate(""), 0);
    EXPECT_EQ(parseCompactDate(nullptr), 0);
    EXPECT_EQ(parseCompactDate("2024031"), -28801);
    EXPECT_EQ(parseCompactDate("202403101"), -28801);
    EXPECT_EQ(parseIsoDateAtZone("2024-03-10", 28800), march10);
    EXPECT_EQ(parseIsoDateAtZone("2024/03/10 09:00", 0), march10 + 28800);
    EXPECT_EQ(parseIsoDateAtZone("2024-03-1", 28800), -1);
    EXPECT_EQ(parseIsoDateAtZone(nullptr, 28800), -1);
    EXPECT_EQ(makeTimeAtZone(2024, 3, 10, 0, 0, 0, 28800), march10);
    EXPECT_EQ(makeTimeAtZone(2023, 15, 10, 0, 0, 0, 28800), march10);  // month 15 of 2023
    EXPECT_EQ(makeTimeAtZone(1970, 1, 1, 0, 0, 0, 0), 0);
}

TEST(ChinaTime, AlignsToHoursWeeksAndNextClockTimes) {
    const std::int64_t t105959 = makeTimeAtZone(2024, 3, 11, 10, 59, 59, 28800);
    EXPECT_EQ(floorToHour(t105959, 28800), makeTimeAtZone(2024, 3, 11, 10, 0, 0, 28800));
    EXPECT_EQ(floorToHour(-40000, 28800), -1);

    // On a Sunday the week started six days earlier: Monday 2024-03-04, minus 28 days = 2024-02-05.
    EXPECT_EQ(fourWeeksBackMondayAt(kSunday, 28800), makeTimeAtZone(2024, 2, 5, 0, 0, 0, 28800));
    const std::int64_t monday = makeTimeAtZone(2024, 3, 11, 0, 0, 0, 28800);
    EXPECT_EQ(fourWeeksBackMondayAt(monday, 28800), makeTimeAtZone(2024, 2, 12, 0, 0, 0, 28800));
    EXPECT_EQ(fourWeeksBackMondayAt(monday, 0), makeTimeAtZone(2024, 2, 5, 0, 0, 0, 0));  // still Sunday in UTC

    const std::int64_t at0930 = makeTimeAtZone(2024, 3, 11, 9, 30, 0, 28800);
    EXPECT_EQ(nextOccurrenceOfHhmm(at0930, 930, 28800), at0930 + 86400);
    EXPECT_EQ(nextOccurrenceOfHhmm(at0930 - 1, 930, 28800), at0930);
    EXPECT_EQ(nextOccurrenceOfHhmm(at0930, 2359, 28800), makeTimeAtZone(2024, 3, 11, 23, 59, 0, 28800));
    for (int bad : {-1, 2400, 960, 2399}) EXPECT_EQ(nextOccurrenceOfHhmm(at0930, bad, 28800), 0) << bad;
}

TEST(ChinaTime, ClockReadingsAreTheInstant) {
    LocalTimeOfDay now{};
    EXPECT_EQ(getLocalTimeOfDay(&now), 0);
    const auto system = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    EXPECT_LE(std::llabs(now.seconds - system), 2);
    EXPECT_EQ(now.microseconds % 1000, 0);
    EXPECT_TRUE(std::regex_match(nowBeijingText(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
}
