/*
 * Checks the questions asked about trading hours: whether an exchange is in session, whether a
 * minute is a closing minute, whether a kind of product trades on a weekday, and whether a tick
 * falls outside its session. The time format changes between them: hours, minutes and seconds as
 * one number, the same without seconds, or epoch seconds with a zone offset. Mixing them up
 * compiles, as they are plain integers. Many rows stand in pairs on either side of a limit, so
 * they fix which ends are included.
 */
#include "core/trading_session.h"

#include <gtest/gtest.h>

namespace {

SessionTimes contract(int kind, const char* exchange, int dayOpen, int dayClose, int nightOpen, int nightClose) {
    SessionTimes s;
    s.kind = kind;
    // strncpy pads a shorter name with zeros but leaves the last byte as SessionTimes set it.
    std::strncpy(s.exchange, exchange, sizeof(s.exchange) - 1);
    s.dayOpen = dayOpen;
    s.dayClose = dayClose;
    s.nightOpen = nightOpen;
    s.nightClose = nightClose;
    return s;
}

// A record shaped like the instrument table's, to show the templates read it directly.
struct InstrumentLike {
    // The template reads these members by name, so they must be called as in SessionTimes.
    int kind;
    char exchange[9];
    int dayOpen, dayClose, nightOpen, nightClose;
};

}  // namespace

TEST(TradingSession, ExchangeSessionTimes) {
    // A night close below the night open means that the session runs past midnight, here from
    // 21:00 to 02:30.
    const SessionTimes shfe = contract(2, "SHFE", 900, 1500, 2100, 230);
    const SessionTimes shfe2300 = contract(2, "SHFE", 900, 1500, 2100, 2300);
    const SessionTimes cffex = contract(2, "CFFEX", 930, 1500, 0, 0);
    // Without any times the rows below still expect a day session from 09:00 to 15:15 and no night
    // session.
    const SessionTimes dayOnly = contract(2, "DCE", 0, 0, 0, 0);
    const SessionTimes sse = contract(1, "SSE", 930, 1500, 0, 0);
    struct Case {
        const SessionTimes* info;
        // Hours, minutes and seconds as one number without leading zeros: 13000 is 01:30:00 and
        // 24500 is 02:45:00.
        int t;
        // The end of the day is not treated alike: 15:00:00 still counts for SHFE but no longer
        // for CFFEX and SSE.
        bool in;
    } cases[] = {
        {&shfe, 13000, true},     {&shfe, 220000, true},     {&shfe, 24500, false},   {&shfe, 23000, true},
        {&shfe, 101500, false},   {&shfe, 103000, true},     {&shfe, 112959, true},   {&shfe, 113000, false},
        {&shfe, 133000, true},    {&shfe, 150000, true},     {&shfe, 150001, false},  {&shfe, 85959, false},
        {&shfe2300, 233000, false}, {&shfe2300, 230000, true}, {&shfe2300, 13000, false},
        {&cffex, 93000, true},    {&cffex, 113000, false},   {&cffex, 92959, false},  {&cffex, 130000, true},
        {&cffex, 150000, false},  {&cffex, 220000, false},
        {&dayOnly, 90000, true},  {&dayOnly, 151500, true},  {&dayOnly, 151501, false}, {&dayOnly, 210000, false},
        {&sse, 93000, true},      {&sse, 145959, true},      {&sse, 150000, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExchangeSessionTime(*c.info, c.t), c.in) << c.info->exchange << " " << c.t;

    InstrumentLike record{2, "SHFE", 900, 1500, 2100, 230};
    EXPECT_TRUE(isExchangeSessionTime(&record, 13000));
    // The cast gives the null a type from which the template can be deduced.
    EXPECT_FALSE(isExchangeSessionTime(static_cast<InstrumentLike*>(nullptr), 13000));
}

TEST(TradingSession, ClosingMinutes) {
    const SessionTimes shfe = contract(2, "SHFE", 900, 1500, 2100, 230);
    const SessionTimes cffex = contract(3, "CFFEX", 930, 1515, 0, 0);
    // A missing day close is read as 15:00, so 14:59 is its closing minute.
    const SessionTimes noClose = contract(2, "DCE", 900, 0, 0, 0);
    const SessionTimes stock = contract(1, "SSE", 930, 1500, 0, 0);
    const SessionTimes other = contract(7, "BINANCE", 0, 0, 0, 0);
    struct Case {
        const SessionTimes* info;
        // Usually the minute before a close: 229 for a night close of 230, 1514 for a day close of
        // 1515. The stock rows accept 1455 to 1499 instead, a plain number range whose end is not
        // a clock time.
        int hhmm;
        bool closing;
    } cases[] = {
        {&shfe, 914, true},   {&shfe, 1129, true},  {&shfe, 1459, true},  {&shfe, 2259, true},
        {&shfe, 229, true},   {&shfe, 1500, false}, {&shfe, 1014, false},
        {&cffex, 1129, true}, {&cffex, 1514, true}, {&cffex, 914, false}, {&cffex, 2259, false},
        {&noClose, 1459, true},
        {&stock, 1129, true}, {&stock, 1455, true}, {&stock, 1499, true}, {&stock, 1454, false}, {&stock, 1500, false},
        {&other, 1129, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isClosingMinuteAt(c.info, c.hhmm), c.closing) << c.info->exchange << " " << c.hhmm;
    EXPECT_FALSE(isClosingMinuteAt(static_cast<const SessionTimes*>(nullptr), 1129));
    EXPECT_FALSE(isSessionClosingMinute(static_cast<const SessionTimes*>(nullptr), 28800));
    const SessionTimes late = contract(2, "SHFE", 900, 1500, 2100, 100);
    // One minute before 01:00 is 00:59. Subtracting 1 from 100 would give 99, so the step back has
    // to borrow from the hour.
    EXPECT_TRUE(isClosingMinuteAt(&late, 59));
}

TEST(TradingSession, TradingHoursByKindAndWeekday) {
    struct Case {
        // Weekdays run from 0 for Sunday to 6 for Saturday. Early Saturday still belongs to
        // Friday's night session, so kind 0 trades at 01:00 on day 6 but not on day 1.
        int kind, weekday, hhmm;
        bool in;
    } cases[] = {
        {0, 6, 100, true},   {0, 1, 100, false},  {2, 1, 900, true},   {2, 1, 2359, true},  {2, 2, 230, true},
        {2, 2, 231, false},  {4, 5, 1515, true},  {4, 5, 1516, false}, {2, 6, 900, false}, {2, 0, 1000, false},
        {1, 3, 1130, true},  {1, 3, 1131, false},
        {3, 1, 930, true},   {3, 5, 1459, true},  {3, 3, 1130, false}, {3, 6, 1000, false}, {3, 0, 1000, false},
        {5, 1, 1000, false}, {7, 1, 1000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTradingHoursAt(c.kind, c.weekday, c.hhmm), c.in) << c.kind << " " << c.weekday << " " << c.hhmm;
    // Kinds without trading hours are never in them, whenever asked.
    EXPECT_FALSE(isTradingHoursNow(6));
}

TEST(TradingSession, TicksOutsideTheProductSessions) {
    // 2026-12-15 00:00:00 China time as UTC epoch seconds; the rows give China wall-clock times.
    constexpr std::int64_t kMidnight = 1797292800 - 8 * 3600;
    struct Case {
        int hhmm;
        bool cffex;
        int dayClose, nightClose;
        bool outside;
    };
    // The close minute counts in full: 15:00:30 is inside and 15:01:30 outside. Ticks are accepted
    // shortly before an open, from 20:55 for the night, 08:58 for the day and 09:25 for CFFEX. A
    // night close of 0 means no night session, and a day close of 0 is read as 15:00.
    const Case cases[] = {
        {1500, false, 1500, 2300, false}, {1501, false, 1500, 2300, true},  {2054, false, 1500, 2300, true},
        {2055, false, 1500, 2300, false}, {2055, false, 1500, 0, true},     {857, false, 1500, 0, true},
        {858, false, 1500, 0, false},     {924, true, 1500, 0, true},       {925, true, 1500, 0, false},
        {2301, false, 1500, 2300, true},  {2300, false, 1500, 2300, false}, {231, false, 1500, 230, true},
        {230, false, 1500, 230, false},   {1015, false, 0, 230, false},     {1501, false, 0, 0, true},
        {300, false, 1500, 0, true},      {1514, true, 1515, 0, false},
    };
    for (const Case& c : cases) {
        // Splits the number into hours and minutes and adds half a minute: 857 becomes 8 * 3600 +
        // 57 * 60 + 30 = 32250 seconds after midnight.
        const std::int64_t t = kMidnight + (c.hhmm / 100) * 3600 + (c.hhmm % 100) * 60 + 30;
        EXPECT_EQ(isOutsideTradingSession(t, c.cffex, c.dayClose, c.nightClose, 8 * 3600), c.outside) << c.hhmm;
    }
    // An offset of 0 reads the clock at UTC: 10:00 China time is 02:00 there, before the open.
    EXPECT_FALSE(isOutsideTradingSession(kMidnight + 10 * 3600, false, 1500, 0, 8 * 3600));
    EXPECT_TRUE(isOutsideTradingSession(kMidnight + 10 * 3600, false, 1500, 0, 0));
    // 18:00 China time is 10:00 at UTC, so with offset 0 the tick lies inside the day session.
    EXPECT_FALSE(isOutsideTradingSession(kMidnight + 18 * 3600, false, 1500, 0, 0));
}
