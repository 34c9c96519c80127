// The sample market's calendar: trading days around weekends and closures, the manifest, the dating
// of replayed days and of night sessions.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "paperctp/sample_calendar.h"
#include "paper_test_support.h"

using namespace paperCTP;

namespace {

class SampleCalendar : public ::testing::Test {
 protected:
  // 2025-05-01..05 and 2025-06-02 closed, as the shipped table has them.
  void SetUp() override { setTradingHolidays({20250501, 20250502, 20250503, 20250504, 20250505, 20250602}); }
  void TearDown() override { setTradingHolidays({}); }
  papertest::WorkingFolder folder;
};

TEST_F(SampleCalendar, TradingDaysSkipWeekendsAndClosures) {
  struct Case {
    int from, count, expected;
  };
  const Case cases[] = {
      {20250606, 1, 20250609},   // Friday to Monday
      {20250530, 1, 20250603},   // over the weekend and the closed Monday
      {20250603, -1, 20250530},
      {20250430, 1, 20250506},   // the May holiday
      {20250607, 1, 20250609},   // from a Saturday
      {20250607, -1, 20250606},
      {20250610, 0, 20250610},
      {20250610, -20, 20250512},  // the sample's twenty days of history
      {20250610, 2, 20250612},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.count));
    EXPECT_EQ(shiftTradingDays(c.from, c.count), c.expected);
    if (c.count == 1) {
      EXPECT_EQ(nextTradingDay(c.from), c.expected);
    }
    if (c.count == -1) {
      EXPECT_EQ(previousTradingDay(c.from), c.expected);
    }
    if (isTradingDay(c.from)) {
      EXPECT_EQ(tradingDaysBetween(c.from, c.expected), c.count);
    }
  }
  EXPECT_FALSE(isTradingDay(20250602));
  EXPECT_FALSE(isTradingDay(20250607));
  EXPECT_FALSE(isTradingDay(20250230));
  EXPECT_TRUE(isTradingDay(20250603));
  // From a closed day: the trading days after it up to the other day.
  EXPECT_EQ(tradingDaysBetween(20250602, 20250603), 1);
  EXPECT_EQ(tradingDaysBetween(20250603, 20250602), -1);
}

TEST_F(SampleCalendar, NightTimesLieOnTheEveningBeforeTheTradingDayAndBelongToIt) {
  struct Case {
    int tradingDay, hhmmss, expected;
  };
  const Case cases[] = {
      {20250610, 210000, 20250609},  // Tuesday's night is Monday evening
      {20250610, 235959, 20250609},
      {20250610, 3000, 20250610},    // past midnight: the calendar day after Monday
      {20250610, 90000, 20250610},
      {20250610, 150000, 20250610},
      {20250609, 210000, 20250606},  // Monday's night is Friday evening
      {20250609, 13000, 20250607},   // and after midnight it is Saturday
      {20250603, 210000, 20250530},  // after the closed Monday: the Friday before
      {20250603, 23000, 20250531},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tradingDay) + " " + std::to_string(c.hhmmss));
    EXPECT_EQ(actionDayOf(c.tradingDay, c.hhmmss), c.expected);
    EXPECT_EQ(tradingDayAt(chinaToUtcSeconds(c.expected, c.hhmmss)), c.tradingDay) << "and back";
  }
  // UTC seconds of China times: a night before the day session of its trading day.
  EXPECT_EQ(chinaToUtcSeconds(20250610, 90000), 1749517200);
  EXPECT_LT(chinaToUtcSeconds(actionDayOf(20250610, 210000), 210000), chinaToUtcSeconds(20250610, 90000));
}

TEST_F(SampleCalendar, TheManifestMapsSampleDaysOntoReplayedTradingDays) {
  {
    std::ofstream f("sample.json");
    f << R"({"seed": 7, "history_days": [20250529, 20250530, 20250603, 20250604],
             "tick_days": [{"day": 20250605, "file": "ticks_20250605.csv"}, {"day": 20250606, "file": "ticks_20250606.csv"}],
             "night_products": ["rb", "au"]})";
  }
  SampleManifest m;
  std::string error;
  ASSERT_TRUE(loadSampleManifest("sample.json", m, error)) << error;
  EXPECT_EQ(m.seed, 7);
  EXPECT_EQ(m.historyDays, (std::vector<int>{20250529, 20250530, 20250603, 20250604}));
  ASSERT_EQ(m.tickDays.size(), 2u);
  EXPECT_EQ(m.tickPath(1), "ticks_20250606.csv");
  EXPECT_EQ(m.tickPath(2), "");
  EXPECT_EQ(m.nightProducts, (std::vector<std::string>{"rb", "au"}));

  // Replayed from Friday 2025-06-06: the second tick day on Monday, the history before the Friday.
  const int first = 20250606;
  struct Case {
    int sample, replayed;
  };
  const Case cases[] = {{20250605, 20250606}, {20250606, 20250609}, {20250604, 20250605},
                        {20250603, 20250604}, {20250530, 20250603}, {20250529, 20250530}, {20250602, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    EXPECT_EQ(replayDayOf(m, c.sample, first), c.replayed);
    if (c.replayed != 0) {
      EXPECT_EQ(sampleDayOf(m, c.replayed, first), c.sample);
    }
  }
  EXPECT_EQ(sampleDayOf(m, 20250529, first), 0);
}

TEST_F(SampleCalendar, ABrokenManifestIsRefusedWithItsFault) {
  struct Case {
    const char* name;
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      {"NotJson", "{", "is not a JSON object"},
      {"NoTickDays", R"({"history_days": []})", "\"tick_days\" is missing or empty"},
      {"BadDate", R"({"tick_days": [{"day": 20251301, "file": "a.csv"}]})", "no yyyymmdd date"},
      {"OutOfOrder", R"({"tick_days": [{"day": 20250606, "file": "a.csv"}, {"day": 20250605, "file": "b.csv"}]})",
       "no yyyymmdd date after the one before"},
      {"HistoryAfterTicks", R"({"history_days": [20250610], "tick_days": [{"day": 20250606, "file": "a.csv"}]})",
       "after the one before"},
      {"FolderInName", R"({"tick_days": [{"day": 20250606, "file": "../a.csv"}]})", "no plain file name"},
      {"SeedText", R"({"seed": "x", "tick_days": [{"day": 20250606, "file": "a.csv"}]})", "\"seed\" is not an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream("bad.json") << c.text; }
    SampleManifest m;
    m.seed = 99;
    std::string error;
    EXPECT_FALSE(loadSampleManifest("bad.json", m, error));
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_EQ(m.seed, 99);  // untouched
  }
  SampleManifest m;
  std::string error;
  EXPECT_FALSE(loadSampleManifest("missing.json", m, error));
  EXPECT_NE(error.find("does not open"), std::string::npos);
}

TEST_F(SampleCalendar, AClosuresFileIsReadOrRefusedWhole) {
  { std::ofstream("closures.txt") << "# closures\n20250602\n\n20250101\n"; }
  std::string error;
  ASSERT_TRUE(loadTradingHolidaysFile("closures.txt", error)) << error;
  EXPECT_FALSE(isTradingDay(20250101));
  EXPECT_FALSE(isTradingDay(20250602));
  EXPECT_TRUE(isTradingDay(20250502));  // the table given before is replaced
  { std::ofstream("closures.txt") << "20250602\n2025-06-03\n"; }
  EXPECT_FALSE(loadTradingHolidaysFile("closures.txt", error));
  EXPECT_NE(error.find("closures.txt:2"), std::string::npos) << error;
  EXPECT_FALSE(isTradingDay(20250101));  // the table read before stays
}

TEST_F(SampleCalendar, ThePositionIsTheOwnersUntilItGoes) {
  int owner = 0, other = 0;
  EXPECT_EQ(replayPosition().sampleDayIndex, -1);
  ReplayPosition p;
  p.sampleDayIndex = 1;
  p.sampleDayCount = 3;
  p.replayDay = 20250610;
  publishReplayPosition(&owner, p);
  EXPECT_EQ(replayPosition().linesRead, -1) << "no line count given";
  publishReplayTick(&owner, 1749517200, 500, 12);
  publishReplayTick(&other, 1, 1, 99);  // not the one that plays
  ReplayPosition read = replayPosition();
  EXPECT_EQ(read.sampleDayIndex, 1);
  EXPECT_EQ(read.replayDay, 20250610);
  EXPECT_EQ(read.lastTickSecondsUtc, 1749517200);
  EXPECT_EQ(read.lastTickMs, 500);
  EXPECT_EQ(read.linesRead, 12);
  clearReplayPosition(&other);
  EXPECT_EQ(replayPosition().replayDay, 20250610);
  clearReplayPosition(&owner);
  EXPECT_EQ(replayPosition().replayDay, 0);
  EXPECT_EQ(replayPosition().lastTickSecondsUtc, 0);
  EXPECT_EQ(replayPosition().linesRead, -1);
}

}  // namespace
