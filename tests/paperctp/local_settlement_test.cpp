// The settlement timer: the settlement time's form, the due rule, the first pass of the timer
// thread, and a process started with a malformed settlement time.
#include <chrono>
#include <thread>

#include "paperctp/local_settlement.h"
#include "paperctp/paper_config.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_trader_api.h"
#include "settlement_test_support.h"

using namespace paperCTP;
using namespace papertest;
using namespace settletest;

namespace {

TEST(SettlementTime, OnlyAWellFormedTimeOfDayIsAccepted) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"17:00:00", true}, {"00:00:00", true}, {"23:59:59", true}, {"9:00:00", false},
                        {"17:00:000", false}, {"24:00:00", false}, {"17:60:00", false}, {"17:00:61", false},
                        {"ab:cd:ef", false}, {"17-00-00", false}, {"", false},       {" 7:00:00", false}};
  for (const auto& c : cases) {
    int h = -1, m = -1, s = -1;
    EXPECT_EQ(parseSettlementTime(c.text, h, m, s), c.ok) << c.text;
  }
  int h, m, s;
  ASSERT_TRUE(parseSettlementTime("02:30:15", h, m, s));
  EXPECT_EQ(h * 10000 + m * 100 + s, 23015);
}

class LocalSettlementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPaperProcessState();
    writeInstrumentCsv();
    CPaperTraderApi::loadInstrumentTables();
    localRunningMode.store(REALTIME_MODE);
  }
  void TearDown() override {
    localRunningMode.store(BACKTEST_MODE);
    resetPaperProcessState();
  }
  WorkingFolder folder;
};

TEST_F(LocalSettlementTest, DueOnWeekdaysFromTheSettlementTimeUntilTheDayIsSettled) {
  LocalSettlement timer(LocalSettlement::Options{0, false});
  // This test program runs without a paperctp.config: the default settlement time.
  EXPECT_EQ(LocalSettlement::settlementTime(), "17:00:00");
  timer.setNextSettlementTime(LocalSettlement::settlementTimeOn("20240614"));  // a Friday
  const double friday = systemTimeToOleDate(2024, 6, 14, 0, 0, 0, 0);
  const double saturday = systemTimeToOleDate(2024, 6, 15, 17, 30, 0, 0);
  struct Case {
    double now;
    bool due;
    const char* why;
  };
  const Case cases[] = {
      {friday + 16.0 / 24, false, "before the time"},
      {friday + 17.0 / 24 - 2.0 / 86400000, true, "within 3 ms of the time"},
      {friday + 17.5 / 24, true, "after the time"},
      {saturday, false, "a Saturday"},
  };
  for (const auto& c : cases) EXPECT_EQ(timer.isSettlementDue(c.now), c.due) << c.why;

  // A statement of today's date (any account's) settles the day.
  SettlementData row;
  row.BrokerID = "1";
  row.InvestorID = "someone else";
  row.TradingDay = "20240614";
  put(makeSettlementDataReplace(row));
  EXPECT_FALSE(timer.isSettlementDue(friday + 17.5 / 24));
  EXPECT_TRUE(timer.isSettlementDue(systemTimeToOleDate(2024, 6, 17, 18, 0, 0, 0)));  // Monday, not settled

  localRunningMode.store(BACKTEST_MODE);  // back-testing never settles on the clock
  EXPECT_FALSE(timer.isSettlementDue(systemTimeToOleDate(2024, 6, 17, 18, 0, 0, 0)));
}

TEST_F(LocalSettlementTest, FirstPassSetsTheNextSettlementTimeAndTheThreadStopsAtOnce) {
  localRunningMode.store(BACKTEST_MODE);  // nothing is due, whatever the clock says
  setCurrentTradingDay("20240614");
  const auto started = std::chrono::steady_clock::now();
  {
    LocalSettlement timer(LocalSettlement::Options{0, true});
    for (int i = 0; i < 500 && timer.nextSettlementTime() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_DOUBLE_EQ(timer.nextSettlementTime(), systemTimeToOleDate(2024, 6, 14, 17, 0, 0, 0));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  EXPECT_TRUE(rowsOf("SettlementData").empty());
}

TEST_F(LocalSettlementTest, ProcessWithAMalformedSettlementTimeGoesOnWithTheDefault) {
  const std::pair<const char*, const char*> cases[] = {{"wrong_length", "settlement_time=9:00:00\n"},
                                                       {"not_a_time", "settlement_time=25:61:00\n"}};
  for (const auto& [name, config] : cases) {
    const auto dir = folder.path() / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "paperctp.config") << config;
    EXPECT_EQ(runChild(dir, "SettlementChild.DISABLED_ConfigDefault", "config"), 0) << readFile(dir / "child.log");
    const std::string log = readFile(dir / "child.log");
    EXPECT_NE(log.find("settlement_time"), std::string::npos) << log;
    EXPECT_NE(log.find("using 17:00:00"), std::string::npos) << log;
  }
}

// Started only by the test above, in a folder holding a malformed paperctp.config.
TEST(SettlementChild, DISABLED_ConfigDefault) {
  const char* task = std::getenv(kChildVariable);
  if (!task || std::string(task) != "config") GTEST_SKIP();
  EXPECT_EQ(getPaperCtpConfig().settlement_time, "17:00:00");
  EXPECT_EQ(LocalSettlement::settlementTime(), "17:00:00");
}

}  // namespace
